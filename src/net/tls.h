// The TLS layer under the TCP client: one session at a time, bound to one socket. Sends,
// receives, the readiness test and the close of that socket go through the session.
#pragma once
#include <string>

namespace net {

// Makes a TLS client session on the connected socket, checks the server's certificate
// against the system's trust store and hostName, and binds the session to the socket.
// False, with nothing bound, when the handshake or any check fails; the caller then treats
// the connection as failed. A session bound before is ended first.
bool TlsBindSession(int sock, const std::string& hostName);
// True when a session is bound to sock.
bool TlsBoundTo(int sock);

// Bytes written, or -1.
int TlsSend(const void* data, int length);
// Bytes read (up to size), 0 or below when nothing came, or -1.
int TlsReceive(void* buffer, int size);
// True when the session holds decrypted bytes not read yet.
bool TlsPending();
// Ends and frees the session and clears the binding.
void TlsClose();

// True when the library is (or becomes) ready for use.
bool TlsLoad();
void TlsUnload();

}  // namespace net
