/*
 * Runs a speech-dispatcher process on configuration files written into a given directory. The
 * constructor writes those files and redirects SPEECHD_ADDRESS, but the process begins only with
 * Start, which polls the socket until a connection succeeds. Stop and Kill differ only in the
 * signal they pass to End, and the destructor goes through Stop before it restores the
 * environment. The generic modules append each text to a file through a shell command, and the
 * reading methods return those files.
 */
#include "speech/speech_server.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "support/e2e_support.h"

namespace engine_testing {
namespace {

void WriteText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A socket file can exist with nobody behind it, so only a successful connect counts. The
// connection is closed again at once.
bool Accepts(const std::string& socketPath) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address starts zeroed and the copy stops one byte short, so the path keeps its terminating
  // zero.
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

}  // namespace

PrivateSpeechServer::PrivateSpeechServer(const std::string& directory, const std::string& defaultModule)
    : directory_(directory), socket_(directory + "/speechd.sock"), texts_(directory + "/texts") {
  WriteText(directory_ + "/conf/speechd.conf",
            "LogLevel 3\n"
            "AudioOutputMethod \"alsa\"\n"
            "AudioALSADevice \"null\"\n"
            "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n"
            "AddModule \"registro\" \"sd_generic\" \"registro.conf\"\n"
            "AddModule \"registro-utf8\" \"sd_generic\" \"registro-utf8.conf\"\n"
            "DefaultModule " + defaultModule + "\n"
            "DefaultLanguage \"pt-BR\"\n");
  WriteText(directory_ + "/conf/modules/espeak-ng.conf", "");
  // Four backslashes here are two in the written file, because the configuration has a quoting
  // level of its own before the shell sees the command. The ">>" keeps earlier texts, also those
  // from before a restart.
  WriteText(directory_ + "/conf/modules/registro.conf",
            "GenericExecuteSynth \"printf '%s\\\\n' \\'$DATA\\' >> " + texts_ + "\"\n"
            "GenericLanguage \"pt-BR\" \"pt-BR\" \"iso-8859-1\"\n"
            "AddVoice \"pt-BR\" \"MALE1\" \"registro\"\n"
            "AddVoice \"en\" \"MALE2\" \"ingles\"\n"
            "AddVoice \"pt-PT\" \"FEMALE1\" \"lusitana\"\n"
            "AddVoice \"pt-BR\" \"FEMALE2\" \"carioca\"\n");
  // The output goes to a second file, so texts in the two encodings never mix. Each of the three
  // language codes is mapped to UTF-8.
  WriteText(directory_ + "/conf/modules/registro-utf8.conf",
            "GenericExecuteSynth \"printf '%s\\\\n' \\'$DATA\\' >> " + texts_ + "-utf8\"\n"
            "GenericLanguage \"pt-BR\" \"pt-BR\" \"utf-8\"\n"
            "GenericLanguage \"pt-br\" \"pt-br\" \"utf-8\"\n"
            "GenericLanguage \"pt\" \"pt\" \"utf-8\"\n"
            "AddVoice \"pt-BR\" \"MALE1\" \"registro-utf8\"\n");
  std::filesystem::create_directories(directory_ + "/log");
  // The old value is copied before setenv, which may invalidate the pointer from getenv. The flag
  // tells a variable that was set but empty from one that was absent.
  if (const char* old = std::getenv("SPEECHD_ADDRESS")) {
    hadAddress_ = true;
    oldAddress_ = old;
  }
  ::setenv("SPEECHD_ADDRESS", Address().c_str(), 1);
}

// Each object puts back the address it found, so servers that overlap must be destroyed in reverse
// order of construction.
PrivateSpeechServer::~PrivateSpeechServer() {
  Stop();
  if (hadAddress_) {
    ::setenv("SPEECHD_ADDRESS", oldAddress_.c_str(), 1);
  } else {
    ::unsetenv("SPEECHD_ADDRESS");
  }
}

bool PrivateSpeechServer::Start() {
  // "-s" keeps the server in the foreground, so pid_ is the process that End must signal. "-t 0"
  // stops it from leaving while no client is connected.
  pid_ = e2e::Spawn({"speech-dispatcher", "-s", "-t", "0", "-c", "unix_socket", "-S", socket_, "-C",
                     directory_ + "/conf", "-L", directory_ + "/log", "-P", directory_ + "/pid"},
                    {}, directory_ + "/output");
  if (pid_ <= 0) return false;
  // When the wait fails pid_ stays set, so Running() is still true and the destructor still ends
  // the process.
  return e2e::WaitUntil([&] { return Accepts(socket_); }, 20);
}

// Without the check, a second Stop or the destructor after Kill would call kill with -1, which
// signals every process the user may signal.
void PrivateSpeechServer::End(int signal) {
  if (pid_ <= 0) return;
  ::kill(pid_, signal);
  e2e::WaitForExit(pid_, 10);
  pid_ = -1;
  // A server that was killed leaves its socket behind; nobody listens there any more.
  std::error_code unused;
  // The overload with an error code does not throw on failure, which matters because End also runs
  // from the destructor.
  std::filesystem::remove(socket_, unused);
}

void PrivateSpeechServer::Stop() { End(SIGTERM); }
void PrivateSpeechServer::Kill() { End(SIGKILL); }

std::string PrivateSpeechServer::RecordedTexts() const { return e2e::ReadFile(texts_); }
std::string PrivateSpeechServer::RecordedUtf8Texts() const { return e2e::ReadFile(texts_ + "-utf8"); }
std::string PrivateSpeechServer::Output() const { return e2e::ReadFile(directory_ + "/output"); }

}  // namespace engine_testing
