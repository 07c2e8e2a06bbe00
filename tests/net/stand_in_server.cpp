/*
 * Runs a Python HTTP server as a child process and reads back what it was asked. The constructor
 * creates an empty log file, starts the script with that path and waits until it prints its port
 * on standard output. Base builds addresses from that port; Requests parses the log anew at each
 * call, and ClearLog empties it. The destructor ends the child and removes the log.
 */
#include "net/stand_in_server.h"

#include <nlohmann/json.hpp>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "net/http.h"

extern char** environ;

namespace testserver {
namespace {

std::string ScriptPath() { return std::string(KALIMO_TESTS_DIR) + "/net/stand_in_server.py"; }

}  // namespace

std::string LoggedRequest::Header(const std::string& name) const {
  auto lower = [](std::string s) {
    // The cast matters because tolower is undefined for negative values other than EOF, which a
    // signed char can hold.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  for (const auto& [key, value] : headers) {
    if (lower(key) == lower(name)) return value;
  }
  return "";
}

std::vector<std::pair<std::string, std::string>> FormFields(const std::string& encoded) {
  std::vector<std::pair<std::string, std::string>> fields;
  std::size_t start = 0;
  // The last field sets start one past the size, which ends the loop: for "a=1&b", of size 5,
  // start takes 0, 4 and then 6.
  while (start <= encoded.size() && !encoded.empty()) {
    std::size_t end = encoded.find('&', start);
    if (end == std::string::npos) end = encoded.size();
    const std::string pair = encoded.substr(start, end - start);
    const std::size_t equals = pair.find('=');
    // Empty pieces are dropped and a name without '=' gets an empty value, so "a=1&&b" gives (a,
    // 1) and (b, empty). Splitting comes before decoding, so an encoded '&' or '=' stays inside
    // its field.
    if (!pair.empty()) {
      fields.emplace_back(net::UrlDecode(pair.substr(0, equals)),
                          equals == std::string::npos ? "" : net::UrlDecode(pair.substr(equals + 1)));
    }
    start = end + 1;
  }
  return fields;
}

StandInServer::StandInServer(const std::string& fixtureDirectory, const TlsIdentity* identity)
    : secure_(identity != nullptr) {
  // mkstemp writes the chosen name into this array, so it must be writable and not a literal.
  char pattern[] = "/tmp/tavirel-stand-in-XXXXXX";
  const int logFd = mkstemp(pattern);
  if (logFd < 0) throw std::runtime_error("mkstemp");
  close(logFd);
  logFile_ = pattern;

  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> args = {"python3", ScriptPath(), "--root", fixtureDirectory, "--log", logFile_};
  if (identity != nullptr) {
    args.insert(args.end(), {"--cert", identity->certificateChainFile, "--key", identity->privateKeyFile});
  }
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which must not change or go away before the spawn.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The write end becomes the child's standard output, where the script prints its port.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  const int spawned = posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end must be closed, or the read below would wait for ever if
  // the child ended without printing a line.
  close(pipeFds[1]);
  if (spawned != 0) {
    close(pipeFds[0]);
    throw std::runtime_error("python3 did not start");
  }
  std::string line;
  char c;
  while (read(pipeFds[0], &c, 1) == 1 && c != '\n') line += c;
  close(pipeFds[0]);
  // atoi gives 0 for an empty line or one that is no number, and that is taken as a failed start.
  port_ = static_cast<uint16_t>(std::atoi(line.c_str()));
  if (port_ == 0) throw std::runtime_error("the stand-in server gave no port");
}

StandInServer::~StandInServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // Waiting reaps the child and makes sure it has ended before its log is removed.
    waitpid(pid_, nullptr, 0);
  }
  std::remove(logFile_.c_str());
}

std::string StandInServer::Base() const {
  // Over TLS the host is a name, since the certificate is checked against it; plain requests use
  // the address directly.
  return (secure_ ? "https://localhost:" : "http://127.0.0.1:") + std::to_string(port_);
}

std::vector<LoggedRequest> StandInServer::Requests() const {
  std::vector<LoggedRequest> requests;
  std::ifstream log(logFile_);
  std::string line;
  while (std::getline(log, line)) {
    // Parsing without exceptions gives a discarded value for a line that is not complete JSON, and
    // such a line is skipped.
    const nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
    if (entry.is_discarded()) continue;
    LoggedRequest request;
    request.method = entry.value("method", "");
    request.target = entry.value("target", "");
    request.path = entry.value("path", "");
    request.query = entry.value("query", "");
    request.body = entry.value("body", "");
    // Headers are logged as pairs and not as an object, so their order and repeated names are
    // kept.
    for (const auto& header : entry["headers"]) {
      request.headers.emplace_back(header[0].get<std::string>(), header[1].get<std::string>());
    }
    requests.push_back(std::move(request));
  }
  return requests;
}

// Opening with trunc empties the file, and the temporary stream closes it again at once.
void StandInServer::ClearLog() const { std::ofstream(logFile_, std::ios::trunc); }

}  // namespace testserver
