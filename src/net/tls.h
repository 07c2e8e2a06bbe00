// The TLS layer under the TCP client: one session at a time, bound to one socket. Sends,
// receives, the readiness test and the close of that socket go through the session.
#pragma once
#include <string>

#include "net/tcp.h"

namespace net {

// How a handshake ended: the session bound, or nothing bound because the server failed the
// handshake or the checks, the user gave the wait up, or the server said nothing in time.
enum class TlsBinding { kBound, kRefused, kCancelled, kNoAnswer };

// Makes a TLS client session on the connected socket, checks the server's certificate
// against the system's trust store and hostName, and binds the session to the socket.
// Anything but kBound leaves nothing bound; the caller then treats the connection as failed.
// The handshake waits as a connect does (Esc, the waiting sound, wait.limitSeconds; without
// a limit, 30 s without progress). A session bound before is ended first.
TlsBinding TlsBindSession(int sock, const std::string& hostName, const TcpConnectWait& wait = {});
// True when a session is bound to sock.
bool TlsBoundTo(int sock);

// Bytes written, or -1.
int TlsSend(const void* data, int length);
// Bytes read (up to size), 0 or below when nothing came, or -1.
int TlsReceive(void* buffer, int size);
// True when the session holds decrypted bytes not read yet.
bool TlsPending();
// True when a receive would not wait: decrypted bytes are there, or the session has ended or
// failed (the receive then tells it). False while the record that came is still incomplete, so
// that a server that stalls inside a record is waited for as a silent one is.
bool TlsReadable();
// Ends and frees the session and clears the binding.
void TlsClose();

// True when the library is (or becomes) ready for use.
bool TlsLoad();
void TlsUnload();

}  // namespace net
