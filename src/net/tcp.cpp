/*
 * Opens IPv4 TCP connections and reads and writes lines on them, choosing the TLS session or the
 * bare socket at each send and receive. TcpConnect resolves the host and connects while a pump
 * function serves the console, and keeps the reason for a failure for TcpLastFailure. A reader
 * then refills its buffer by TcpReaderFill, and the line and byte functions consume it through
 * position and filled. The poll time-out, the last failure and the connect under way are shared by
 * all connections.
 */
#include "net/tcp.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>

#include "console/keyboard.h"
#include "console/text.h"
#include "net/http.h"
#include "net/tls.h"
#include "platform/net_socket.h"
#include "settings/ini.h"
#include "settings/numbers.h"

namespace net {
namespace {

using Clock = std::chrono::steady_clock;

struct TcpState {
  int pollTimeout = kDefaultPollTimeout;  // microseconds, one for all connections
  TcpFailure lastFailure;
  // Kept here because the pump handed to the connect takes no arguments and has to find its pace
  // somewhere.
  WaitPace connecting;  // of the connect under way
};
TcpState State;

// Answers true whatever happens, so the name look-up and the receives that use it consult neither
// the cancel test nor the limit.
bool PumpConsole() {
  console::PumpMessages();
  return true;
}

// The connect's pump: the console served, the user's Esc and the limit looked at, the wait heard.
bool PumpConnect() { return KeepWaiting(State.connecting); }

// Returns -1 so that TcpConnect can record the cause and fail in one statement.
int Failed(TcpFailureKind kind, std::string cause) {
  State.lastFailure = TcpFailure{kind, std::move(cause)};
  return -1;
}

void ReadPollTimeoutSetting() {
  // The default goes in first, so a setting that was removed or spoiled does not leave the
  // previous value in force.
  State.pollTimeout = kDefaultPollTimeout;
  // Only a whole number (optional sign, nothing else) replaces the default.
  const settings::IniInteger setting = settings::IniIntegerValue(settings::ReadIniValue("KALIMO", "TIMEOUT_REDE"));
  if (setting.valid) State.pollTimeout = setting.value;
}

}  // namespace

int PollTimeout() { return State.pollTimeout; }

// With a limit of 10, the deadline is started + 10 s and the first sound is due at started + 1 s.
// The pace keeps the address of wait, which must therefore outlive it.
WaitPace StartWaitPace(const TcpConnectWait& wait, Clock::time_point started) {
  return WaitPace{&wait,
                  wait.limitSeconds > 0 ? started + std::chrono::seconds(wait.limitSeconds) : Clock::time_point::max(),
                  started + std::chrono::milliseconds(kFirstWaitingSoundMs), false};
}

bool KeepWaiting(WaitPace& pace) {
  console::PumpMessages();
  // A pace without a wait has no cancel test, sound or limit, so it never ends the waiting.
  if (pace.wait == nullptr) return true;
  if (pace.wait->cancelled && pace.wait->cancelled()) {
    pace.cancelled = true;
    return false;
  }
  const Clock::time_point now = Clock::now();
  if (pace.wait->waitingSound && now >= pace.nextSound) {
    pace.wait->waitingSound();
    pace.nextSound = Clock::now() + std::chrono::milliseconds(kWaitingSoundEveryMs);
  }
  // cancelled stays false when only the deadline has passed; callers tell the two endings apart by
  // it.
  return now < pace.deadline;
}

bool NetAvailable() { return platform::SocketLibraryStart(); }

void NetDone() {
  TlsUnload();
  platform::SocketLibraryStop();
}

int TcpConnect(const std::string& host, uint16_t port, const TcpConnectWait& wait) {
  // Cleared at the start, so after a successful connect TcpLastFailure reports kNone.
  State.lastFailure = TcpFailure{};
  // Taken before the name look-up, so the look-up uses up part of the limit: with 10 s allowed and
  // 4 s spent on the name, the connect has 6 s left.
  const Clock::time_point started = Clock::now();
  // A longer name is refused rather than cut, which could reach a different host.
  if (host.size() > kMaxHostLength) return Failed(TcpFailureKind::kNoAnswer, "host name too long");
  const int sock = platform::SocketOpenTcp4();
  if (sock < 0) return Failed(TcpFailureKind::kNoAnswer, std::string("socket: ") + std::strerror(errno));
  if (!platform::SocketBindAnyLocal(sock)) {
    // Saved because closing the socket may change errno before the message is built.
    const int error = errno;
    platform::SocketClose(sock);
    return Failed(TcpFailureKind::kNoAnswer, std::string("bind: ") + std::strerror(error));
  }
  const bool dotted = !host.empty() && console::IsAsciiDigit(host[0]);
  const uint32_t address = dotted ? platform::ParseDottedIpv4(host) : platform::LookUpHostIpv4(host, PumpConsole);
  if (address == 0) {
    platform::SocketClose(sock);
    // A name without an address points to the network; a malformed numeric address does not, so it
    // counts as kNoAnswer.
    return Failed(dotted ? TcpFailureKind::kNoAnswer : TcpFailureKind::kNoNetwork, "no address for " + host);
  }
  State.connecting = StartWaitPace(wait, started);
  const bool connected = platform::SocketConnectIpv4(sock, address, port, PumpConnect);
  // Read at once, before any later call can overwrite it.
  const int error = errno;
  const bool cancelled = State.connecting.cancelled;
  // Drops the pointer to the caller's wait, which may be a temporary that ends with this call.
  State.connecting = WaitPace{};
  if (!connected) {
    platform::SocketClose(sock);
    if (cancelled) return Failed(TcpFailureKind::kCancelled, "connect to " + host + ": cancelled by the user");
    // The user's cancel was handled above, so what remains of ECANCELED is reported as the limit
    // running out.
    if (error == ECANCELED) {
      return Failed(TcpFailureKind::kNoAnswer,
                    "connect to " + host + ": no answer in " + std::to_string(wait.limitSeconds) + " s");
    }
    const bool noRoute = error == ENETUNREACH || error == EHOSTUNREACH || error == ENETDOWN;
    return Failed(noRoute ? TcpFailureKind::kNoNetwork : TcpFailureKind::kNoAnswer,
                  "connect to " + host + ": " + std::strerror(error));
  }
  // Read again after each successful connect; the new value applies to connections already open
  // too.
  ReadPollTimeoutSetting();
  return sock;
}

TcpFailure TcpLastFailure() { return State.lastFailure; }

void TcpClose(int sock) {
  // The session goes first so its closing alert can still reach the peer.
  if (TlsBoundTo(sock)) TlsClose();
  if (sock >= 0) platform::SocketClose(sock);
}

bool TcpSendLine(int sock, const std::string& text) {
  std::string line = text;
  line += "\r\n";
  const long sent = TlsBoundTo(sock) ? TlsSend(line.data(), static_cast<int>(line.size()))
                                     : platform::SocketSend(sock, line.data(), line.size());
  return sent > 0;
}

// The new reader has filled at 0, so its first read goes to the socket. Use one reader per socket,
// since bytes buffered in one are not seen by another.
TcpReader* TcpReaderOpen(int sock) {
  auto* reader = new TcpReader;
  reader->socket = sock;
  return reader;
}

void TcpReaderFree(TcpReader* reader) { delete reader; }

bool TcpReaderReadyWait(TcpReader* reader) {
  if (reader == nullptr) return false;
  if (reader->position < reader->filled) return true;
  // Bytes the TLS session has already taken off the socket would not show in a poll, so it is
  // asked first.
  if (TlsBoundTo(reader->socket) && TlsPending()) return true;
  // A rejected poll counts as ready so the receive that follows reports the failure.
  const platform::PollResult result = platform::SocketPollReadable(reader->socket, State.pollTimeout);
  console::KeyPressed();  // keeps the console's messages flowing; the answer is not wanted
  return result != platform::PollResult::kTimeout && (!TlsBoundTo(reader->socket) || TlsReadable());
}

bool TcpReaderReadyWithin(TcpReader* reader, int milliseconds) {
  if (reader == nullptr) return false;
  if (reader->position < reader->filled) return true;
  if (TlsBoundTo(reader->socket) && TlsPending()) return true;
  // The poll counts in microseconds: 250 ms become 250000.
  return platform::SocketPollReadable(reader->socket, milliseconds * 1000L) != platform::PollResult::kTimeout &&
         (!TlsBoundTo(reader->socket) || TlsReadable());
}

// Overwrites the buffer from its start, so call it only when position has reached filled, or
// unread bytes are lost. After a failed receive filled is 0 or below, and the reader counts as
// empty.
bool TcpReaderFill(TcpReader* reader) {
  reader->position = 0;
  if (TlsBoundTo(reader->socket)) {
    reader->filled = TlsReceive(reader->buffer, kReaderBufferSize);
  } else {
    reader->filled = static_cast<int32_t>(
        platform::SocketReceive(reader->socket, reader->buffer, kReaderBufferSize, PumpConsole));
  }
  return reader->filled > 0;
}

std::size_t TcpReaderTakeBuffered(TcpReader* reader, std::string& text, std::size_t max) {
  if (reader == nullptr || reader->position >= reader->filled) return 0;
  // With position 100, filled 300 and max 50, 50 bytes are taken and position becomes 150.
  const std::size_t run = std::min(static_cast<std::size_t>(reader->filled - reader->position), max);
  text.append(reinterpret_cast<const char*>(reader->buffer + reader->position), run);
  reader->position += static_cast<int32_t>(run);
  return run;
}

// Each pass takes one byte through TcpReaderGetChar, which refills if needed, and then the rest of
// the line from the buffer. The line feed itself is left for the next pass, so the end of line and
// its CR are handled in one place.
bool TcpReaderReadLine(TcpReader* reader, std::string& text, int limit, std::size_t maxLength) {
  text.clear();
  long long idle = 0;
  for (;;) {
    if (TcpReaderReady(reader)) {
      uint8_t byte;
      // Ready but without a byte means the stream ended or failed; a last line without LF is thus
      // left in text with a false result.
      if (!TcpReaderGetChar(reader, byte)) return false;
      if (byte == '\n') {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        return true;
      }
      // Tested after the line feed, so a line of exactly maxLength bytes still succeeds. A CR
      // before the LF counts towards the bound: "abc" with CR LF needs a maxLength of 4.
      if (maxLength != 0 && text.size() >= maxLength) {
        --reader->position;  // the byte stays for the next read
        return false;
      }
      text += static_cast<char>(byte);
      // Take the rest of the buffered line in one piece.
      const uint8_t* start = reader->buffer + reader->position;
      std::size_t available = static_cast<std::size_t>(reader->filled - reader->position);
      // Keeps the bulk copy within the bound: with maxLength 10 and one byte in text, at most 9
      // more are taken.
      if (maxLength != 0) available = std::min(available, maxLength - std::min(maxLength, text.size()));
      const void* lineFeed = std::memchr(start, '\n', available);
      const std::size_t run = lineFeed ? static_cast<const uint8_t*>(lineFeed) - start : available;
      text.append(reinterpret_cast<const char*>(start), run);
      reader->position += static_cast<int32_t>(run);
    } else {
      console::Delay(100);
      ++idle;
      // Ten pauses make a second: a limit of 5 gives up at the 51st. The time spent polling is not
      // counted.
      if (limit != 0 && idle > static_cast<long long>(limit) * 10) return false;
    }
  }
}

}  // namespace net
