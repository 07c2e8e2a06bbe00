// A scripted HTTP-like server on 127.0.0.1 for tests and benchmarks: it records the exact
// bytes of each request (up to the empty line that ends the header) and answers each
// connection with the next scripted answer, plain or over TLS.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testserver {

struct Answer {
  std::string bytes;               // sent after the request was read, then the connection closes
  bool closeAtOnce = false;        // close right after accepting, reading and sending nothing
  int holdOpenMilliseconds = 0;    // after sending, keep the connection open this long
  bool sendBeforeReading = false;  // send (in the clear) at once, then read the request
  bool besideTheSession = false;   // bytes written to the socket itself, past the TLS session
};

struct TlsIdentity {
  std::string certificateChainFile;  // PEM, server certificate first
  std::string privateKeyFile;
};

class LocalServer {
 public:
  // Listens on 127.0.0.1 at a free port; with identity, speaks TLS as that server.
  explicit LocalServer(const TlsIdentity* identity = nullptr);
  ~LocalServer();
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  uint16_t Port() const { return port_; }
  // Answers are used in order, one per connection; with none left the connection is
  // closed after its request was read.
  void Queue(Answer answer);
  void QueueBytes(std::string bytes) { Queue(Answer{std::move(bytes)}); }
  // The request bytes of every connection so far, in order (empty for a failed handshake).
  std::vector<std::string> Requests();
  int Connections();
  // Waits (up to 10 s) until `count` connections have been handled completely.
  bool WaitForConnections(int count);
  // When the last byte of the latest answer was handed to the connection.
  std::chrono::steady_clock::time_point LastAnswerSent() const {
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(lastSent_.load()));
  }

 private:
  void Run();
  void Serve(int connection);

  int listener_ = -1;
  uint16_t port_ = 0;
  void* tlsContext_ = nullptr;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::deque<Answer> answers_;
  std::vector<std::string> requests_;
  std::atomic<int> handled_{0};
  std::atomic<std::chrono::steady_clock::rep> lastSent_{0};
  std::thread thread_;
};

// A port on 127.0.0.1 where nothing listens (bound, then released).
uint16_t UnusedPort();

}  // namespace testserver
