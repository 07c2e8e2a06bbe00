/*
 * Accepts connections on a loopback port in a background thread and plays back queued answers, one
 * connection at a time. The constructor prepares the listener and the optional TLS context before
 * starting the thread; Run accepts and Serve takes the next answer, records the request and writes
 * the reply. Test threads share the answer queue and the request list with it under lock_, while
 * the stop flag, the connection count and the time of the last send are atomics. The destructor
 * stops and joins the thread before it releases what the thread uses.
 */
#include "net/local_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace testserver {
namespace {

// Binds with port 0, left by the zeroed address, so the system picks a free port; getsockname then
// reads back which one. The caller owns the returned socket and must close it.
int ListenOnLoopback(uint16_t& port) {
  const int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (sock < 0) throw std::runtime_error("socket");
  const int yes = 1;
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(sock, 16) != 0) {
    close(sock);
    throw std::runtime_error("bind/listen on 127.0.0.1");
  }
  socklen_t length = sizeof address;
  getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return sock;
}

// Reads and writes either plain or through the TLS session.
struct Channel {
  // Owns neither the socket nor the session; a null ssl selects the plain path.
  int sock;
  SSL* ssl;
  long Read(char* buffer, int size) { return ssl ? SSL_read(ssl, buffer, size) : recv(sock, buffer, size, 0); }
  bool WriteAll(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      // A write may take fewer bytes than offered, so the loop goes on from what was accepted. At
      // most 65536 are offered at a time: 150000 bytes go as 65536, 65536 and 18928 if each write
      // is taken whole.
      const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size() - done, 1 << 16));
      const long sent = ssl ? SSL_write(ssl, bytes.data() + done, chunk)
                            : send(sock, bytes.data() + done, chunk, MSG_NOSIGNAL);
      if (sent <= 0) return false;
      done += static_cast<std::size_t>(sent);
    }
    return true;
  }
};

}  // namespace

LocalServer::LocalServer(const TlsIdentity* identity) {
  listener_ = ListenOnLoopback(port_);
  if (identity != nullptr) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (context == nullptr ||
        SSL_CTX_use_certificate_chain_file(context, identity->certificateChainFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, identity->privateKeyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
      SSL_CTX_free(context);
      // A constructor that throws gets no destructor call, so the listener is closed here.
      close(listener_);
      throw std::runtime_error("test TLS identity");
    }
    tlsContext_ = context;
  }
  // Started last, because Run reads the listener and the TLS context without a lock.
  thread_ = std::thread([this] { Run(); });
}

LocalServer::~LocalServer() {
  stop_ = true;
  thread_.join();
  close(listener_);
  SSL_CTX_free(static_cast<SSL_CTX*>(tlsContext_));
}

void LocalServer::Queue(Answer answer) {
  std::lock_guard<std::mutex> guard(lock_);
  answers_.push_back(std::move(answer));
}

std::vector<std::string> LocalServer::Requests() {
  std::lock_guard<std::mutex> guard(lock_);
  return requests_;
}

int LocalServer::Connections() { return handled_; }

bool LocalServer::WaitForConnections(int count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (handled_ < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void LocalServer::Run() {
  while (!stop_) {
    pollfd entry{listener_, POLLIN, 0};
    // The 20 ms limit brings the loop back to look at stop_ even when nobody connects.
    if (poll(&entry, 1, 20) <= 0) continue;
    const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    Serve(connection);
    close(connection);
    // Counted after the close, so once WaitForConnections returns true those requests are recorded
    // and their sockets closed.
    ++handled_;
  }
}

void LocalServer::Serve(int connection) {
  // With nothing queued the default answer stays: the request is read, no bytes are sent and the
  // connection closes.
  Answer answer;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!answers_.empty()) {
      answer = std::move(answers_.front());
      answers_.pop_front();
    }
  }
  if (answer.closeAtOnce) {
    std::lock_guard<std::mutex> guard(lock_);
    // An empty entry keeps the list in step with the connections, so the index of a request is
    // that of its connection.
    requests_.emplace_back();
    return;
  }
  // A client that stops half-way must not hold the server for ever.
  timeval limit{10, 0};
  setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);

  // This path skips the TLS handshake even when there is a context, so the client meets clear
  // bytes where it may expect a handshake.
  if (answer.sendBeforeReading) Channel{connection, nullptr}.WriteAll(answer.bytes);
  SSL* ssl = nullptr;
  if (tlsContext_ != nullptr && !answer.sendBeforeReading) {
    ssl = SSL_new(static_cast<SSL_CTX*>(tlsContext_));
    SSL_set_fd(ssl, connection);
    if (SSL_accept(ssl) != 1) {
      SSL_free(ssl);
      std::lock_guard<std::mutex> guard(lock_);
      requests_.emplace_back();
      return;
    }
  }
  Channel channel{connection, ssl};
  std::string request;
  char buffer[4096];
  // The whole text is searched after each read, so an empty line split between two reads is still
  // found. A closed connection or the 10 second limit ends the loop, and what came so far is
  // recorded.
  while (request.find("\r\n\r\n") == std::string::npos) {
    const long got = channel.Read(buffer, sizeof buffer);
    if (got <= 0) break;
    request.append(buffer, static_cast<std::size_t>(got));
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    requests_.push_back(request);
  }
  if (answer.besideTheSession) {
    Channel{connection, nullptr}.WriteAll(answer.bytes);
  } else if (!answer.sendBeforeReading) {
    channel.WriteAll(answer.bytes);
  }
  // Kept as a plain tick count so that it fits in an atomic; LastAnswerSent turns it back into a
  // time point.
  lastSent_ = std::chrono::steady_clock::now().time_since_epoch().count();
  // Held open until the time is up or the server is ended, whichever comes first.
  const auto holdUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(answer.holdOpenMilliseconds);
  // Sleeping in short steps lets the destructor end a long hold within about 20 ms.
  while (!stop_ && std::chrono::steady_clock::now() < holdUntil) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (ssl != nullptr) {
    SSL_shutdown(ssl);
    SSL_free(ssl);
  }
}

uint16_t UnusedPort() {
  uint16_t port = 0;
  const int sock = ListenOnLoopback(port);
  close(sock);
  return port;
}

}  // namespace testserver
