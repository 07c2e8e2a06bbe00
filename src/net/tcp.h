// A small TCP client for text protocols: connect, send a line at a time, and read the
// answer through a buffered reader with polling and time-limited line reads. Every wait
// keeps the console's messages flowing. A socket with a TLS session bound to it (tls.h)
// sends and receives through that session.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace net {

constexpr int kReaderBufferSize = 4096;
constexpr int kDefaultPollTimeout = 20000;  // microseconds
constexpr std::size_t kMaxHostLength = 128;

// One reader per connection, owned by whoever opened it.
struct TcpReader {
  int32_t socket = -1;
  uint8_t buffer[kReaderBufferSize];
  int32_t position = kReaderBufferSize;  // next unread byte
  int32_t filled = 0;                    // valid bytes; 0 or below after a failed receive
};

// Why the latest TcpConnect failed: no address for the name or no route to it (the
// network), or the host refused or never answered (the server); cause is for the log.
enum class TcpFailureKind { kNone, kNoNetwork, kNoAnswer, kCancelled };
struct TcpFailure {
  TcpFailureKind kind = TcpFailureKind::kNone;
  std::string cause;
};

bool NetAvailable();
void NetDone();

// How long a connect may wait, and who may end it sooner.
struct TcpConnectWait {
  std::function<bool()> cancelled;     // asked between slices; true gives the connect up
  std::function<void()> waitingSound;  // played while the wait lasts, as net::HttpWait's
  int limitSeconds = 0;                // 0: the system's own connect time-out
};

// A wait under way with a TcpConnectWait: the connect's, and the TLS handshake's after it.
struct WaitPace {
  const TcpConnectWait* wait = nullptr;
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  std::chrono::steady_clock::time_point nextSound = std::chrono::steady_clock::time_point::max();
  bool cancelled = false;  // the user gave the wait up
};
// A pace from started: the waiting sound after the first second, the limit of the wait's
// limitSeconds (none when 0).
WaitPace StartWaitPace(const TcpConnectWait& wait, std::chrono::steady_clock::time_point started);
// Serves the console's messages, plays the waiting sound when it is due and looks at Esc and
// the limit; false when the wait is to end (cancelled tells which).
bool KeepWaiting(WaitPace& pace);

// Host name or dotted IPv4 address (a text beginning with a digit is never looked up by
// name), at most 128 characters. The socket, or -1.
int TcpConnect(const std::string& host, uint16_t port, const TcpConnectWait& wait = {});
TcpFailure TcpLastFailure();
void TcpClose(int sock);
// Sends text + CR LF in one send; true when more than 0 bytes went out.
bool TcpSendLine(int sock, const std::string& text);

TcpReader* TcpReaderOpen(int sock);
// Frees the reader; the socket stays open.
void TcpReaderFree(TcpReader* reader);

// Waits at most the poll time-out for data (buffered data answers at once).
bool TcpReaderReadyWait(TcpReader* reader);
// Waits at most the given time for data, however long the poll time-out is; the console's
// messages are not served here.
bool TcpReaderReadyWithin(TcpReader* reader, int milliseconds);
// One receive into the empty buffer; false when nothing came.
bool TcpReaderFill(TcpReader* reader);

// True when a byte can be taken without waiting.
inline bool TcpReaderReady(TcpReader* reader) {
  if (reader != nullptr && reader->position < reader->filled) return true;
  return TcpReaderReadyWait(reader);
}

// Takes one byte, receiving when the buffer is used up (which waits for data, the end of
// the stream or an error). False and byte 0 when nothing could be taken.
inline bool TcpReaderGetChar(TcpReader* reader, uint8_t& byte) {
  byte = 0;
  if (reader == nullptr) return false;
  if (reader->position >= reader->filled && !TcpReaderFill(reader)) return false;
  byte = reader->buffer[reader->position++];
  return true;
}

// Appends the bytes already buffered, at most max of them, to text without receiving;
// returns how many. The same as taking them one by one with TcpReaderGetChar.
std::size_t TcpReaderTakeBuffered(TcpReader* reader, std::string& text, std::size_t max);

// Reads one line ending in LF (a CR before it is dropped). limit: seconds of idle waiting
// (pauses of 100 ms, not reset by arriving bytes), 0 for none. False, with the partial
// text, when the stream ends or the limit passes, and when the line is longer than
// maxLength bytes (0: no bound); the text then holds its first maxLength bytes.
bool TcpReaderReadLine(TcpReader* reader, std::string& text, int limit, std::size_t maxLength = 0);

// The poll time-out in microseconds, as set by the latest successful TcpConnect.
int PollTimeout();

}  // namespace net
