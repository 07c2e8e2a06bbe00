// The operating system's TCP sockets (IPv4), as the line client needs them. Waits that can
// last (name lookup, connect, receive) call the given pump between short slices so the
// console keeps serving its messages.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Called between the slices of a wait; false gives the wait up.
using PumpFunction = bool (*)();

// Prepares the process for sockets (a peer that closes early must not end the process).
bool SocketLibraryStart();
void SocketLibraryStop();

// A new IPv4 stream socket, or -1.
int SocketOpenTcp4();
// Binds to any local address and any local port.
bool SocketBindAnyLocal(int sock);
// A dotted IPv4 address (any form the C library reads), in network byte order; 0 when
// the text is not one.
uint32_t ParseDottedIpv4(const std::string& text);
// The first IPv4 address the resolver gives for host, in network byte order; 0 on failure.
uint32_t LookUpHostIpv4(const std::string& host, PumpFunction pump);
// Connects to address (network byte order) and port (host byte order). Waits as long as
// the system's own connect time-out allows, or until the pump gives the wait up (errno is
// then ECANCELED).
// On failure errno tells why (ECONNREFUSED, ETIMEDOUT, ENETUNREACH, ...).
bool SocketConnectIpv4(int sock, uint32_t address, uint16_t port, PumpFunction pump);
void SocketClose(int sock);
// Switches the socket between blocking and non-blocking use.
bool SocketSetNonBlocking(int sock, bool nonBlocking);

// One send call, no retry. Bytes sent, or -1.
long SocketSend(int sock, const void* data, std::size_t length);
// One receive of up to size bytes; waits for data, the end of the stream or an error.
// Bytes read, 0 at the end of the stream, -1 on error.
long SocketReceive(int sock, void* buffer, std::size_t size, PumpFunction pump);

enum class PollResult { kTimeout, kReadable, kRejected };
// Waits at most timeoutMicroseconds (negative counts as 0) for the socket to become
// readable; a socket closed by the peer is readable. kRejected when the system refuses the
// poll (as for the socket -1).
PollResult SocketPollReadable(int sock, long timeoutMicroseconds);
// As SocketPollReadable, for writability.
PollResult SocketPollWritable(int sock, long timeoutMicroseconds);

}  // namespace platform
