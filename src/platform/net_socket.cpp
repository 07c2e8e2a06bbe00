/*
 * Wraps blocking IPv4 stream sockets so that long waits can be cut into 50 ms slices with a pump
 * call between them. With a null pump, lookup, connect and receive simply block. With one, connect
 * and receive poll through PollFor and give up when the pump returns false, while the lookup pumps
 * on until the resolver has finished. Failures come back as 0, -1 or false; the reason for a
 * failed connect stays in errno, so nothing may overwrite it on the way out.
 */
#include "platform/net_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace platform {
namespace {

// Slice of every wait that pumps in between: short enough for a responsive console.
constexpr int kPumpSliceMs = 50;

// Splits the time into seconds and nanoseconds: 1250000 microseconds become 1 s and 250000000 ns,
// and one pump slice becomes 0 s and 50000000 ns.
PollResult PollFor(int sock, short events, long timeoutMicroseconds) {
  if (sock < 0) return PollResult::kRejected;
  if (timeoutMicroseconds < 0) timeoutMicroseconds = 0;
  pollfd entry{sock, events, 0};
  timespec wait{};
  wait.tv_sec = timeoutMicroseconds / 1000000;
  wait.tv_nsec = (timeoutMicroseconds % 1000000) * 1000;
  const int ready = ppoll(&entry, 1, &wait, nullptr);
  // A signal counts as an elapsed slice, so a pumping caller pumps and polls again instead of
  // failing.
  if (ready < 0) return errno == EINTR ? PollResult::kTimeout : PollResult::kRejected;
  if (ready == 0) return PollResult::kTimeout;
  if (entry.revents & POLLNVAL) return PollResult::kRejected;
  return PollResult::kReadable;  // the event asked for, or the end/error that ends the wait
}

}  // namespace

bool SocketLibraryStart() {
  // A write to a connection the peer has closed must fail with an error, not end the process.
  signal(SIGPIPE, SIG_IGN);
  return true;
}

void SocketLibraryStop() {}

int SocketOpenTcp4() {
  const int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  return sock >= 0 ? sock : -1;
}

bool SocketBindAnyLocal(int sock) {
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  local.sin_port = 0;
  return bind(sock, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
}

uint32_t ParseDottedIpv4(const std::string& text) {
  in_addr address{};
  if (inet_aton(text.c_str(), &address) == 0) return 0;
  return address.s_addr;
}

uint32_t LookUpHostIpv4(const std::string& host, PumpFunction pump) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* answer = nullptr;
  if (pump == nullptr) {
    if (getaddrinfo(host.c_str(), nullptr, &hints, &answer) != 0) return 0;
  } else {
    // The lookup runs in the resolver's own helper; this thread keeps pumping meanwhile.
    gaicb request{};
    request.ar_name = host.c_str();
    request.ar_request = &hints;
    gaicb* requests[1] = {&request};
    if (getaddrinfo_a(GAI_NOWAIT, requests, 1, nullptr) != 0) return 0;
    // The request, its hints and the host name are used by the resolver while it works, and two of
    // them live in this stack frame. The loop therefore leaves only once the request is no longer
    // in progress, and the pump's result does not end it.
    for (;;) {
      const timespec slice{0, kPumpSliceMs * 1000000L};
      gai_suspend(requests, 1, &slice);
      const int status = gai_error(&request);
      if (status != EAI_INPROGRESS) {
        if (status != 0) return 0;
        answer = request.ar_result;
        break;
      }
      pump();  // the resolver's own time-outs end the lookup
    }
  }
  uint32_t address = 0;
  for (const addrinfo* entry = answer; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_family == AF_INET && entry->ai_addr != nullptr) {
      address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
      break;
    }
  }
  freeaddrinfo(answer);
  return address;
}

bool SocketConnectIpv4(int sock, uint32_t address, uint16_t port, PumpFunction pump) {
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_addr.s_addr = address;
  remote.sin_port = htons(port);
  if (pump == nullptr) {
    int result;
    do {
      result = connect(sock, reinterpret_cast<const sockaddr*>(&remote), sizeof remote);
    } while (result != 0 && errno == EINTR);
    return result == 0;
  }
  // Connect without blocking the thread; the system's connect time-out still decides when
  // an unanswered attempt fails.
  if (!SocketSetNonBlocking(sock, true)) return false;
  bool connected = connect(sock, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) == 0;
  // In both cases the attempt goes on in the kernel, so its end is awaited rather than connect
  // called again.
  if (!connected && (errno == EINPROGRESS || errno == EINTR)) {
    for (;;) {
      const PollResult state = PollFor(sock, POLLOUT, kPumpSliceMs * 1000L);
      if (state == PollResult::kRejected) break;
      if (state == PollResult::kReadable) {
        int error = 0;
        socklen_t length = sizeof error;
        // Writable only means that the attempt has ended; SO_ERROR tells how. A refused connection
        // is writable too, with ECONNREFUSED here.
        connected = getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        if (!connected && error != 0) errno = error;  // the caller tells why
        break;
      }
      if (!pump()) {
        errno = ECANCELED;
        break;
      }
    }
  }
  // The switch back to blocking mode makes system calls that may change errno, so the connect's
  // reason is kept across it. The socket is left blocking on success and on failure, and stays
  // open for the caller to close.
  const int error = errno;
  const bool blocking = SocketSetNonBlocking(sock, false);
  errno = error;
  return blocking && connected;
}

void SocketClose(int sock) {
  if (sock >= 0) close(sock);
}

bool SocketSetNonBlocking(int sock, bool nonBlocking) {
  const int flags = fcntl(sock, F_GETFL);
  if (flags < 0) return false;
  const int wanted = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  return wanted == flags || fcntl(sock, F_SETFL, wanted) == 0;
}

// May send fewer bytes than asked, so the caller goes on from the returned count. Only a call
// interrupted by a signal is repeated, since it has sent nothing.
long SocketSend(int sock, const void* data, std::size_t length) {
  if (sock < 0) return -1;
  ssize_t sent;
  do {
    sent = send(sock, data, length, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return static_cast<long>(sent);
}

long SocketReceive(int sock, void* buffer, std::size_t size, PumpFunction pump) {
  if (sock < 0) return -1;
  if (pump != nullptr) {
    // Only a time-out keeps the loop going. A refused poll also falls through to recv, which then
    // sets errno; a pump that gives up returns -1 without reading.
    while (PollFor(sock, POLLIN, kPumpSliceMs * 1000L) == PollResult::kTimeout) {
      if (!pump()) return -1;
    }
  }
  ssize_t received;
  do {
    received = recv(sock, buffer, size, 0);
  } while (received < 0 && errno == EINTR);
  return static_cast<long>(received);
}

PollResult SocketPollReadable(int sock, long timeoutMicroseconds) {
  return PollFor(sock, POLLIN, timeoutMicroseconds);
}

PollResult SocketPollWritable(int sock, long timeoutMicroseconds) {
  return PollFor(sock, POLLOUT, timeoutMicroseconds);
}

}  // namespace platform
