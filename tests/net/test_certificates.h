// A test certificate authority and server identities made with the openssl command in a
// fresh temporary directory, for TLS tests against the local server.
#pragma once
#include <string>

#include "net/local_server.h"

namespace testserver {

struct TestCertificates {
  std::string directory;
  std::string trustedCaFile;        // the authority the client is told to trust
  TlsIdentity localhost;            // signed by it, for localhost and 127.0.0.1
  TlsIdentity otherName;            // signed by it, for other.example only
  TlsIdentity untrusted;            // for localhost and 127.0.0.1, signed by another authority
};

// Makes the files once per process; throws when the openssl command fails.
const TestCertificates& MakeTestCertificates();

// Points OpenSSL's default trust store (the system's, as the client loads it) at the test
// authority only. Must run before the first TLS session of the process.
void TrustOnlyTestAuthority(const TestCertificates& certificates);

}  // namespace testserver
