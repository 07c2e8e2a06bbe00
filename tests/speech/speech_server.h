// A speech-dispatcher server of the test's own: its configuration, socket and logs in a
// scratch directory, the espeak-ng output module with sound to ALSA's null device (so it works
// without a sound card), and a module "registro" that writes every text it is given to a file
// (its voices: registro and carioca for pt-BR, lusitana for pt-PT, ingles for en), and a module
// "registro-utf8" that writes them as UTF-8.
// While it runs, SPEECHD_ADDRESS points this process (and the programs it starts) at it.
#pragma once
#include <sys/types.h>

#include <string>

namespace engine_testing {

class PrivateSpeechServer {
 public:
  // defaultModule: "espeak-ng" or "registro".
  explicit PrivateSpeechServer(const std::string& directory, const std::string& defaultModule = "espeak-ng");
  ~PrivateSpeechServer();
  PrivateSpeechServer(const PrivateSpeechServer&) = delete;
  PrivateSpeechServer& operator=(const PrivateSpeechServer&) = delete;

  // Starts the server and waits until it takes connections; false when it did not.
  bool Start();
  // Ends it as a user would (SIGTERM), or at once (SIGKILL: the server dies).
  void Stop();
  void Kill();
  bool Running() const { return pid_ > 0; }

  // "unix_socket:" + the socket's path.
  std::string Address() const { return "unix_socket:" + socket_; }
  // What module "registro" was given, one text a line, in ISO-8859-1 as the module recodes it.
  std::string RecordedTexts() const;
  // What module "registro-utf8" was given, one text a line, in UTF-8.
  std::string RecordedUtf8Texts() const;
  // The server's own output (start-up errors).
  std::string Output() const;

 private:
  void End(int signal);

  std::string directory_;
  std::string socket_;
  std::string texts_;
  pid_t pid_ = -1;
  std::string oldAddress_;
  bool hadAddress_ = false;
};

}  // namespace engine_testing
