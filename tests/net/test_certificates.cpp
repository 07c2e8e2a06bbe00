/*
 * Shells out to the openssl command to make two certificate authorities and three server
 * identities in a fresh directory under /tmp. The first call to MakeTestCertificates makes the
 * files, later calls return the same object, and a static destructor removes the directory when
 * the process exits normally. TrustOnlyTestAuthority then uses those paths to replace OpenSSL's
 * default trust locations through the environment.
 */
#include "net/test_certificates.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace testserver {
namespace {

void Run(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
    throw std::runtime_error("openssl failed: " + command);
  }
}

// Without -nodes openssl would ask for a passphrase to encrypt the key.
const char* kKeyOptions = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";

// dir must end in a slash, as name is appended to it directly.
void MakeAuthority(const std::string& dir, const std::string& name) {
  Run("openssl req -x509 " + std::string(kKeyOptions) + " -days 2 -subj /CN=" + name + " -keyout " + dir + name +
      ".key -out " + dir + name + ".pem -addext basicConstraints=critical,CA:TRUE" +
      " -addext keyUsage=critical,keyCertSign,cRLSign");
}

// The authority's .pem and .key must already be in dir. The extensions come from the .ext file at
// signing, not from the request.
TlsIdentity MakeServer(const std::string& dir, const std::string& name, const std::string& authority,
                       const std::string& altNames) {
  const std::string base = dir + name;
  std::ofstream(base + ".ext") << "basicConstraints=CA:FALSE\nsubjectAltName=" << altNames
                               << "\nextendedKeyUsage=serverAuth\n";
  Run("openssl req " + std::string(kKeyOptions) + " -subj /CN=" + name + " -keyout " + base + ".key -out " + base +
      ".csr");
  Run("openssl x509 -req -days 2 -in " + base + ".csr -CA " + dir + authority + ".pem -CAkey " + dir + authority +
      ".key -set_serial 0x" + std::to_string(std::rand() % 100000 + 1000) + " -extfile " + base + ".ext -out " +
      base + ".pem");
  return TlsIdentity{base + ".pem", base + ".key"};
}

TestCertificates Make() {
  char pattern[] = "/tmp/tavirel-tls-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
  TestCertificates made;
  made.directory = pattern;
  const std::string dir = made.directory + "/";
  MakeAuthority(dir, "trusted-ca");
  MakeAuthority(dir, "rogue-ca");
  made.trustedCaFile = dir + "trusted-ca.pem";
  made.localhost = MakeServer(dir, "localhost", "trusted-ca", "DNS:localhost,IP:127.0.0.1");
  made.otherName = MakeServer(dir, "other", "trusted-ca", "DNS:other.example");
  // Same names as the localhost identity, so only the signing authority can make a client refuse
  // it.
  made.untrusted = MakeServer(dir, "rogue", "rogue-ca", "DNS:localhost,IP:127.0.0.1");
  std::filesystem::create_directory(dir + "empty-dir");
  return made;
}

struct Cleanup {
  std::string directory;
  ~Cleanup() {
    // The error_code overload reports failures here instead of throwing out of the destructor.
    std::error_code ignored;
    if (!directory.empty()) std::filesystem::remove_all(directory, ignored);
  }
};

}  // namespace

const TestCertificates& MakeTestCertificates() {
  // If Make throws, the static stays uninitialised and the next call tries again.
  static const TestCertificates made = Make();
  static const Cleanup cleanup{made.directory};
  return made;
}

void TrustOnlyTestAuthority(const TestCertificates& certificates) {
  setenv("SSL_CERT_FILE", certificates.trustedCaFile.c_str(), 1);
  // An empty directory stands in for the default one, whose authorities would otherwise still be
  // found.
  setenv("SSL_CERT_DIR", (certificates.directory + "/empty-dir").c_str(), 1);
}

}  // namespace testserver
