// OpenSSL 3 (linked at build time): one client context that verifies the peer's
// certificate against the system's trust store, and the session calls the TLS layer uses.
// Result and error codes are OpenSSL's own.
#pragma once
#include <string>

namespace platform {

struct TlsSessionHandle;  // an OpenSSL session

// Codes of TlsSessionError (OpenSSL's SSL_ERROR_* numbers).
enum TlsErrorCode : int {
  kTlsErrorNone = 0,
  kTlsErrorSsl = 1,
  kTlsErrorWantRead = 2,
  kTlsErrorWantWrite = 3,
  kTlsErrorSyscall = 5,
  kTlsErrorZeroReturn = 6,
};

// Initialises the library and makes the verifying client context. False when either fails.
bool TlsLibraryStart();
// Frees the context.
void TlsLibraryStop();

// A client session over the connected socket that will accept only a certificate chain
// ending at a trusted authority and naming hostName (a DNS name, or an IPv4 address when
// the text begins with a digit). Nothing is sent yet. nullptr on failure.
TlsSessionHandle* TlsSessionNew(int sock, const std::string& hostName);
// One step of the handshake: 1 when it is complete, otherwise see TlsSessionError.
int TlsSessionConnect(TlsSessionHandle* session);
// True when the handshake finished with a peer certificate that passed every check.
bool TlsSessionVerified(TlsSessionHandle* session);
int TlsSessionRead(TlsSessionHandle* session, void* buffer, int size);
// As TlsSessionRead, but the bytes stay for the next read.
int TlsSessionPeek(TlsSessionHandle* session, void* buffer, int size);
int TlsSessionWrite(TlsSessionHandle* session, const void* data, int length);
// The TlsErrorCode for the result of the last call on the session.
int TlsSessionError(TlsSessionHandle* session, int result);
// Decrypted bytes waiting in the session.
int TlsSessionPending(TlsSessionHandle* session);
int TlsSessionShutdown(TlsSessionHandle* session);
void TlsSessionFree(TlsSessionHandle* session);

}  // namespace platform
