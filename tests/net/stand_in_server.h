// The Python stand-in server (stand_in_server.py) as a test sees it: started on 127.0.0.1
// with a fixture directory of the test's own, plain or over TLS, and the requests it logged.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "net/local_server.h"

namespace testserver {

struct LoggedRequest {
  std::string method;
  std::string target;  // as on the request line
  std::string path;
  std::string query;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The value of the named header (first match, any case), or "".
  std::string Header(const std::string& name) const;
};

class StandInServer {
 public:
  // Serves files from fixtureDirectory (see the script); throws when it does not start.
  explicit StandInServer(const std::string& fixtureDirectory, const TlsIdentity* identity = nullptr);
  ~StandInServer();
  StandInServer(const StandInServer&) = delete;
  StandInServer& operator=(const StandInServer&) = delete;

  uint16_t Port() const { return port_; }
  // "http://127.0.0.1:PORT" (or https://localhost:PORT over TLS), without a final slash.
  std::string Base() const;
  std::vector<LoggedRequest> Requests() const;
  void ClearLog() const;

 private:
  pid_t pid_ = -1;
  uint16_t port_ = 0;
  bool secure_ = false;
  std::string logFile_;
};

// Splits "a=1&b=2" into its decoded fields, in order (plus signs as blanks).
std::vector<std::pair<std::string, std::string>> FormFields(const std::string& encoded);

}  // namespace testserver
