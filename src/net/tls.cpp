/*
 * Runs one TLS session over an already connected socket. TlsBindSession carries the handshake
 * through and fills the shared Binding; from then on sends, receives and readiness tests use that
 * session until TlsClose clears it. The socket is non-blocking, so a call that cannot proceed
 * reports which direction it waits for, and the code polls the socket for up to 100 ms before
 * going on. Entry points that need the library go through TlsLoad, which starts it on first use.
 */
#include "net/tls.h"

#include <chrono>
#include <mutex>
#include <string>

#include "console/console.h"
#include "console/keyboard.h"
#include "platform/net_socket.h"
#include "platform/tls_openssl.h"

namespace net {
namespace {

// A handshake without a limit of its own that makes no progress for this long fails the
// connection.
constexpr int kHandshakeLimitSeconds = 30;
constexpr long kPauseMicroseconds = 100000;

// The session pointer is set just before active, and both are cleared together in TlsClose. During
// a handshake only socket is filled in, so the send and receive calls still refuse to work.
struct SessionBinding {
  bool active = false;
  int socket = 0;
  platform::TlsSessionHandle* session = nullptr;
};
SessionBinding Binding;

struct LibraryState {
  std::mutex lock;
  bool loaded = false;
};
LibraryState Library;

// The 100 ms pause of a session that waits for its peer; it ends early once the socket
// is ready, so a record that arrives in pieces costs no more than its transfer.
void PollSocket(bool forWriting) {
  if (forWriting) {
    platform::SocketPollWritable(Binding.socket, kPauseMicroseconds);
  } else {
    platform::SocketPollReadable(Binding.socket, kPauseMicroseconds);
  }
}

// Used once a session is bound: pumping console messages after each poll keeps the console served
// while a transfer waits.
void PauseForSocket(bool forWriting) {
  PollSocket(forWriting);
  console::PumpMessages();
}

void FreeSession(platform::TlsSessionHandle* session) {
  if (session != nullptr) platform::TlsSessionFree(session);
}

}  // namespace

// The lock makes the test and the start one step, so two threads cannot both start the library. A
// failed start leaves loaded false, and the next call tries again.
bool TlsLoad() {
  std::lock_guard<std::mutex> guard(Library.lock);
  if (Library.loaded) return true;
  Library.loaded = platform::TlsLibraryStart();
  return Library.loaded;
}

void TlsUnload() {
  std::lock_guard<std::mutex> guard(Library.lock);
  if (Library.loaded) platform::TlsLibraryStop();
  Library.loaded = false;
}

bool TlsBoundTo(int sock) { return Binding.active && Binding.socket == sock; }

TlsBinding TlsBindSession(int sock, const std::string& hostName, const TcpConnectWait& wait) {
  if (Binding.active) TlsClose();
  if (sock < 0 || !TlsLoad()) return TlsBinding::kRefused;
  // The session waits for its peer in short pauses instead of blocking the thread.
  if (!platform::SocketSetNonBlocking(sock, true)) return TlsBinding::kRefused;
  platform::TlsSessionHandle* session = platform::TlsSessionNew(sock, hostName);
  if (session == nullptr) return TlsBinding::kRefused;

  // The caller's wait is const, so the default limit goes into a copy: a limitSeconds of 0 becomes
  // 30, while 5 stays 5.
  TcpConnectWait limited = wait;
  if (limited.limitSeconds <= 0) limited.limitSeconds = kHandshakeLimitSeconds;
  WaitPace pace = StartWaitPace(limited, std::chrono::steady_clock::now());
  Binding.socket = sock;  // for the pauses; not active until the checks pass
  TlsBinding ending = TlsBinding::kRefused;
  for (;;) {
    const int result = platform::TlsSessionConnect(session);
    if (result == 1) {
      // A completed handshake is not enough to bind; the session must also pass the verification
      // check, otherwise it ends as kRefused.
      ending = platform::TlsSessionVerified(session) ? TlsBinding::kBound : TlsBinding::kRefused;
      break;
    }
    const int error = platform::TlsSessionError(session, result);
    // Only the two want codes mean that the handshake can go on. Any other error leaves the loop
    // with ending still at kRefused.
    if (error != platform::kTlsErrorWantRead && error != platform::kTlsErrorWantWrite) break;
    PollSocket(error == platform::kTlsErrorWantWrite);
    if (!KeepWaiting(pace)) {
      ending = pace.cancelled ? TlsBinding::kCancelled : TlsBinding::kNoAnswer;
      break;
    }
  }
  // Every failure leaves through here: the session is freed, the socket number set for the pauses
  // is cleared, and the socket goes back to blocking mode. The socket itself stays open for the
  // caller.
  if (ending != TlsBinding::kBound) {
    FreeSession(session);
    Binding.socket = 0;
    platform::SocketSetNonBlocking(sock, false);
    return ending;
  }
  Binding.session = session;
  Binding.active = true;
  return TlsBinding::kBound;
}

int TlsSend(const void* data, int length) {
  if (!Binding.active || !TlsLoad()) return -1;
  for (;;) {
    // After a want-write the loop repeats the call with the same data and length, as OpenSSL
    // expects of a retried write.
    const int written = platform::TlsSessionWrite(Binding.session, data, length);
    switch (platform::TlsSessionError(Binding.session, written)) {
      case platform::kTlsErrorNone:
        return written;
      case platform::kTlsErrorWantWrite:
        PauseForSocket(true);
        continue;
      case platform::kTlsErrorWantRead:
        PauseForSocket(false);
        return written;
      default:
        return -1;
    }
  }
}

int TlsReceive(void* buffer, int size) {
  if (!Binding.active || !TlsLoad()) return -1;
  for (;;) {
    const int received = platform::TlsSessionRead(Binding.session, buffer, size);
    // The error is derived from the result of the read just made, so no other call on the session
    // may come between the two.
    const int error = platform::TlsSessionError(Binding.session, received);
    switch (error) {
      case platform::kTlsErrorNone:
        return received;
      case platform::kTlsErrorWantRead:
        PauseForSocket(false);
        continue;
      case platform::kTlsErrorWantWrite:
        PauseForSocket(true);
        return received;
      case platform::kTlsErrorSyscall:
      // An orderly end by the peer and a socket failure both end the receive quietly with -1;
      // other errors are also written to the console.
      case platform::kTlsErrorZeroReturn:
        return -1;
      default:
        console::WriteLn("Erro SSL: " + std::to_string(error));
        return -1;
    }
  }
}

bool TlsPending() {
  if (!Binding.active || !TlsLoad()) return false;
  return platform::TlsSessionPending(Binding.session) != 0;
}

bool TlsReadable() {
  if (!Binding.active || !TlsLoad()) return true;
  char byte = 0;
  // Peeking makes the session process a record that has arrived but leaves the byte in place for
  // the next TlsReceive.
  const int peeked = platform::TlsSessionPeek(Binding.session, &byte, 1);
  if (peeked > 0) return true;
  const int error = platform::TlsSessionError(Binding.session, peeked);
  // An ended or failed session counts as readable, so the caller goes on to a receive and learns
  // of it there instead of waiting.
  return error != platform::kTlsErrorWantRead && error != platform::kTlsErrorWantWrite;
}

// Can be called with nothing bound: the null test skips the shutdown, and the fields are simply
// cleared again. The shutdown needs a live session, so it comes before the free.
void TlsClose() {
  if (Binding.session != nullptr) {
    platform::TlsSessionShutdown(Binding.session);
    FreeSession(Binding.session);
  }
  Binding.session = nullptr;
  Binding.socket = 0;
  Binding.active = false;
}

}  // namespace net
