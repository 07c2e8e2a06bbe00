/*
 * Wraps OpenSSL client sessions behind an opaque handle, over a socket the caller has already
 * connected. TlsLibraryStart makes one shared context holding the protocol floor and the
 * verification settings, and TlsSessionNew builds sessions from it, so the start must come first.
 * A caller then repeats TlsSessionConnect until it returns 1, checks TlsSessionVerified and
 * exchanges data. Results of zero or less go to TlsSessionError for their meaning.
 */
#include "platform/tls_openssl.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "platform/net_socket.h"

namespace platform {
namespace {

struct TlsLibraryState {
  SSL_CTX* context = nullptr;
};
TlsLibraryState Library;

SSL* AsSsl(TlsSessionHandle* session) { return reinterpret_cast<SSL*>(session); }

}  // namespace

bool TlsLibraryStart() {
  if (Library.context != nullptr) return true;
  SocketLibraryStart();  // OpenSSL writes to the socket itself: no broken-pipe signal
  if (OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr) != 1) {
    return false;
  }
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  if (context == nullptr) return false;
  if (SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) != 1 ||
      SSL_CTX_set_default_verify_paths(context) != 1) {
    SSL_CTX_free(context);
    return false;
  }
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  // Stored only once fully configured, so a failed start leaves null and can be tried again.
  Library.context = context;
  return true;
}

void TlsLibraryStop() {
  SSL_CTX_free(Library.context);
  Library.context = nullptr;
}

TlsSessionHandle* TlsSessionNew(int sock, const std::string& hostName) {
  if (Library.context == nullptr || sock < 0 || hostName.empty()) return nullptr;
  ERR_clear_error();
  SSL* ssl = SSL_new(Library.context);
  if (ssl == nullptr) return nullptr;
  bool ready = SSL_set_fd(ssl, sock) == 1;
  if (ready) {
    if (hostName[0] >= '0' && hostName[0] <= '9') {
      // Connected by address: the certificate must carry that address.
      ready = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), hostName.c_str()) == 1;
    } else {
      // The first call sets the name the certificate must match, the second sends it to the server
      // (SNI), which carries DNS names only.
      ready = SSL_set1_host(ssl, hostName.c_str()) == 1 && SSL_set_tlsext_host_name(ssl, hostName.c_str()) == 1;
    }
  }
  if (!ready) {
    SSL_free(ssl);
    return nullptr;
  }
  return reinterpret_cast<TlsSessionHandle*>(ssl);
}

int TlsSessionConnect(TlsSessionHandle* session) {
  // SSL_get_error also looks at the thread's error queue, so a stale entry would make a later
  // result look like kTlsErrorSsl.
  ERR_clear_error();
  return SSL_connect(AsSsl(session));
}

bool TlsSessionVerified(TlsSessionHandle* session) {
  SSL* ssl = AsSsl(session);
  // OpenSSL reports X509_V_OK when the peer sent no certificate too, hence the separate test for
  // one.
  return SSL_is_init_finished(ssl) == 1 && SSL_get0_peer_certificate(ssl) != nullptr &&
         SSL_get_verify_result(ssl) == X509_V_OK;
}

int TlsSessionRead(TlsSessionHandle* session, void* buffer, int size) {
  ERR_clear_error();
  return SSL_read(AsSsl(session), buffer, size);
}

int TlsSessionPeek(TlsSessionHandle* session, void* buffer, int size) {
  ERR_clear_error();
  return SSL_peek(AsSsl(session), buffer, size);
}

int TlsSessionWrite(TlsSessionHandle* session, const void* data, int length) {
  ERR_clear_error();
  return SSL_write(AsSsl(session), data, length);
}

int TlsSessionError(TlsSessionHandle* session, int result) { return SSL_get_error(AsSsl(session), result); }

int TlsSessionPending(TlsSessionHandle* session) { return SSL_pending(AsSsl(session)); }

int TlsSessionShutdown(TlsSessionHandle* session) {
  ERR_clear_error();
  return SSL_shutdown(AsSsl(session));
}

// The socket stays open: SSL_set_fd does not take ownership of it.
void TlsSessionFree(TlsSessionHandle* session) { SSL_free(AsSsl(session)); }

}  // namespace platform
