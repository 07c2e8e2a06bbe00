// The TLS layer: a verified session bound to a connected socket carries the line client's
// traffic; a certificate that fails the checks leaves nothing bound.
#include "net/tls.h"

#include <gtest/gtest.h>

#include <string>

#include "net/local_server.h"
#include "platform/headless_backend.h"
#include "net/tcp.h"
#include "net/test_certificates.h"

namespace {

// Waits pump the console's messages; the tests run it without a screen.
class HeadlessConsole : public testing::Environment {
 public:
  void SetUp() override { platform::UseHeadlessBackend(); }
};
const testing::Environment* const headlessConsole = testing::AddGlobalTestEnvironment(new HeadlessConsole);

class TlsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    testserver::TrustOnlyTestAuthority(testserver::MakeTestCertificates());
    net::NetAvailable();
  }
  static const testserver::TestCertificates& Certificates() { return testserver::MakeTestCertificates(); }

  // Connects to the server, binds a session for hostName; the socket or -1 (closed).
  static int ConnectSecure(const testserver::LocalServer& server, const std::string& hostName) {
    const int sock = net::TcpConnect("127.0.0.1", server.Port());
    if (sock < 0) return -1;
    if (net::TlsBindSession(sock, hostName) != net::TlsBinding::kBound) {
      EXPECT_FALSE(net::TlsBoundTo(sock));
      net::TcpClose(sock);
      return -1;
    }
    return sock;
  }
};

TEST_F(TlsTest, VerifiedSessionCarriesLinesBothWays) {
  testserver::LocalServer server(&Certificates().localhost);
  // Larger than one TLS record, to take several receives and the pending test.
  const std::string body(70000, 'b');
  server.QueueBytes("HTTP/1.0 200 OK\r\n\r\n" + body);
  server.QueueBytes("second");

  for (const char* hostName : {"localhost", "127.0.0.1"}) {
    const int sock = ConnectSecure(server, hostName);
    ASSERT_GE(sock, 0) << hostName;
    EXPECT_TRUE(net::TlsBoundTo(sock));
    EXPECT_TRUE(net::TcpSendLine(sock, "GET / HTTP/1.0"));
    EXPECT_TRUE(net::TcpSendLine(sock, ""));
    net::TcpReader* reader = net::TcpReaderOpen(sock);
    std::string received;
    uint8_t byte;
    while (true) {
      if (!net::TcpReaderReady(reader)) continue;
      if (!net::TcpReaderGetChar(reader, byte)) break;
      received += static_cast<char>(byte);
    }
    net::TcpReaderFree(reader);
    net::TcpClose(sock);
    EXPECT_FALSE(net::TlsBoundTo(sock));
    if (std::string(hostName) == "localhost") {
      EXPECT_EQ(received, "HTTP/1.0 200 OK\r\n\r\n" + body);
    } else {
      EXPECT_EQ(received, "second");
    }
  }
  ASSERT_TRUE(server.WaitForConnections(2));
  EXPECT_EQ(server.Requests().at(0), "GET / HTTP/1.0\r\n\r\n");
  EXPECT_EQ(server.Requests().at(1), "GET / HTTP/1.0\r\n\r\n");
}

TEST_F(TlsTest, CertificateThatFailsTheChecksBindsNothing) {
  const struct {
    const char* name;
    const testserver::TlsIdentity& identity;
    const char* hostName;
  } cases[] = {
      {"name not in the certificate", Certificates().otherName, "localhost"},
      {"address not in the certificate", Certificates().otherName, "127.0.0.1"},
      {"authority not trusted", Certificates().untrusted, "localhost"},
      {"certificate for another host", Certificates().localhost, "other.example"},
  };
  for (const auto& c : cases) {
    testserver::LocalServer server(&c.identity);
    server.QueueBytes("secret");
    EXPECT_EQ(ConnectSecure(server, c.hostName), -1) << c.name;
    EXPECT_FALSE(net::TlsPending());
    ASSERT_TRUE(server.WaitForConnections(1));
    EXPECT_EQ(server.Requests().at(0), "") << c.name;  // no request got through
  }
}

TEST_F(TlsTest, PlainServerFailsTheHandshake) {
  testserver::LocalServer server;  // answers in the clear, without waiting for a request
  testserver::Answer plain{"HTTP/1.0 200 OK\r\n\r\nresponse({})"};
  plain.sendBeforeReading = true;
  server.Queue(plain);
  EXPECT_EQ(ConnectSecure(server, "localhost"), -1);
}

TEST_F(TlsTest, UnboundLayerGivesNeutralValues) {
  char buffer[16];
  EXPECT_FALSE(net::TlsPending());
  EXPECT_EQ(net::TlsSend("x", 1), -1);
  EXPECT_EQ(net::TlsReceive(buffer, sizeof buffer), -1);
  EXPECT_FALSE(net::TlsBoundTo(0));
  net::TlsClose();  // nothing to close
  EXPECT_EQ(net::TlsBindSession(-1, "localhost"), net::TlsBinding::kRefused);
}

}  // namespace
