// The HTTP client against the stand-in server on 127.0.0.1: what goes out, redirects,
// compressed and chunked answers, the body bound, time limits, proxies, verified TLS, and
// window messages handled while a server is silent.
#include "net/http.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cctype>
#include <string>
#include <thread>
#include <tuple>

#include "net/local_server.h"
#include "net/stand_in_server.h"
#include "net/test_certificates.h"
#include "platform/headless_backend.h"
#include "platform/messages.h"

namespace {

// GoogleTest calls SetUp of a global environment once, before the first test of the program, so
// the headless backend is in place before any fetch here starts to wait.
class HeadlessConsole : public testing::Environment {
 public:
  void SetUp() override { platform::UseHeadlessBackend(); }
};
// Runs during static initialization, before the tests are started. GoogleTest takes ownership of
// the object, so it must not be deleted here; the constant exists just to make the call happen.
const testing::Environment* const headlessConsole = testing::AddGlobalTestEnvironment(new HeadlessConsole);

// The tests of this suite share one server process through server_, so a test must not leave
// behind state that changes the answers of the next. Requests logged by earlier tests are dropped
// in SetUp.
class HttpTest : public testing::Test {
 protected:
  // Runs once, before the suite's first test and so before its first fetch. The proxy test sets
  // http_proxy and no_proxy itself later and removes them again.
  static void SetUpTestSuite() {
    // Proxies of the machine running the tests must not reach the local server.
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy", "no_proxy",
                             "NO_PROXY"}) {
      unsetenv(name);
    }
    server_ = new testserver::StandInServer(std::filesystem::temp_directory_path().string());
  }
  static void TearDownTestSuite() {
    // The destructor ends the server process and removes its log file; without it the child would
    // outlive the suite.
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override { server_->ClearLog(); }

  // The path is appended directly to the base address, which ends in the port number, so it must
  // begin with a slash. The timeout is in seconds and maxBody in bytes; both go into the request
  // unchanged.
  static net::HttpResponse Get(const std::string& path, int timeout = 10, std::size_t maxBody = net::kHttpDefaultMaxBody) {
    net::HttpRequest request;
    request.url = server_->Base() + path;
    request.timeout_seconds = timeout;
    request.max_body = maxBody;
    return net::HttpFetch(request);
  }

  static testserver::StandInServer* server_;
};
testserver::StandInServer* HttpTest::server_ = nullptr;

TEST_F(HttpTest, GetSendsTheProgramsHeadersAndAcceptsCompression) {
  net::HttpRequest request;
  request.url = server_->Base() + "/echo?q=caf%C3%A9";
  // The value of X-Bad holds a CR LF followed by what looks like a header of its own. Written out
  // as it is, the server would read X-Injected as a separate header, so the test looks for both
  // names.
  request.headers = {{"X-Subscription-Token", "segredo"}, {"Accept", "application/json"},
                     {"X-Bad", "a\r\nX-Injected: 1"}};
  const net::HttpResponse response = net::HttpFetch(request);
  // ASSERT leaves the test here on failure; parsing the body of a failed fetch as JSON would throw
  // and hide the real error text.
  ASSERT_EQ(response.error, net::HttpError::kNone) << response.error_text;
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.content_type, "application/json");
  const auto echo = nlohmann::json::parse(response.body);
  EXPECT_EQ(echo["method"], "GET");
  EXPECT_EQ(echo["target"], "/echo?q=caf%C3%A9");
  EXPECT_EQ(echo["headers"]["x-subscription-token"], "segredo");
  EXPECT_EQ(echo["headers"]["accept"], "application/json");
  EXPECT_FALSE(echo["headers"].contains("x-bad"));  // a header with a line break is not sent
  EXPECT_FALSE(echo["headers"].contains("x-injected"));
  EXPECT_NE(echo["headers"]["accept-encoding"].get<std::string>().find("gzip"), std::string::npos);
  // rfind with position 0 can match at the very start alone, so this is a prefix test: 0 when the
  // agent begins with the text, npos otherwise. What follows the prefix is left open.
  EXPECT_EQ(echo["headers"]["user-agent"].get<std::string>().rfind("Tavirel/1.0", 0), 0u);
}

TEST_F(HttpTest, PostSendsTheBodyAsItIs) {
  net::HttpRequest request;
  request.url = server_->Base() + "/echo";
  request.method = "POST";
  // The body is already percent-encoded. A client that encoded it again would turn a%20b into
  // a%2520b, and the comparison below would fail.
  request.body = "q=a%20b&kl=br-pt";
  request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
  const net::HttpResponse response = net::HttpFetch(request);
  ASSERT_EQ(response.error, net::HttpError::kNone) << response.error_text;
  const auto echo = nlohmann::json::parse(response.body);
  EXPECT_EQ(echo["method"], "POST");
  EXPECT_EQ(echo["body"], "q=a%20b&kl=br-pt");
  EXPECT_EQ(echo["headers"]["content-type"], "application/x-www-form-urlencoded");
}

TEST_F(HttpTest, AnswersOfEveryShape) {
  // bodyStart is compared as a prefix, so an empty one accepts whatever body comes. When a
  // redirect is refused, the expected status is still the 302 that carried it, next to the error
  // that says why it was not followed.
  const struct {
    const char* path;
    net::HttpError error;
    long status;
    std::string bodyStart;
  } cases[] = {
      {"/redirect/5", net::HttpError::kNone, 200, "fim"},         // five redirects are followed
      {"/redirect/6", net::HttpError::kProtocol, 302, ""},        // the sixth is not
      {"/redirect-to?url=ftp://127.0.0.1/x", net::HttpError::kBadUrl, 302, ""},
      {"/redirect-to?url=file:///etc/passwd", net::HttpError::kBadUrl, 302, ""},
      {"/gzip", net::HttpError::kNone, 200, "comprimido: a\xC3\xA7\xC3\xA3o"},
      {"/chunked", net::HttpError::kNone, 200, "em partes ok"},
      {"/status/429", net::HttpError::kNone, 429, ""},            // a status is not a failure
      {"/status/404", net::HttpError::kNone, 404, ""},
  };
  for (const auto& c : cases) {
    const net::HttpResponse response = Get(c.path);
    EXPECT_EQ(response.error, c.error) << c.path << ": " << response.error_text;
    EXPECT_EQ(response.status, c.status) << c.path;
    // substr from 0 is valid even on an empty body and yields what there is, so a short body shows
    // up as a mismatch and not as an exception.
    EXPECT_EQ(response.body.substr(0, c.bodyStart.size()), c.bodyStart) << c.path;
  }
  // The number in the path counts down with each hop, so /redirect/2 ends at /redirect/0, and
  // effective_url must name that last address and not the one asked for.
  EXPECT_EQ(Get("/redirect/2").effective_url, server_->Base() + "/redirect/0");
  // The text is 18 bytes long, since the two accented letters take two bytes each in UTF-8, and it
  // is repeated 50 times: 900 bytes after decompression.
  EXPECT_EQ(Get("/gzip").body.size(), std::string("comprimido: a\xC3\xA7\xC3\xA3o").size() * 50);
}

TEST_F(HttpTest, BodyIsBounded) {
  // The bound is inclusive: 1000 bytes pass a bound of 1000, and 1001 fail. On failure the part
  // already received is not handed out.
  EXPECT_EQ(Get("/huge?bytes=1000", 10, 1000).body.size(), 1000u);
  const net::HttpResponse over = Get("/huge?bytes=1001", 10, 1000);
  EXPECT_EQ(over.error, net::HttpError::kTooLarge);
  EXPECT_TRUE(over.body.empty());
  // The program's own bound: 8 MiB, one byte more fails.
  EXPECT_EQ(Get("/huge?bytes=8388608").body.size(), net::kHttpDefaultMaxBody);
  EXPECT_EQ(Get("/huge?bytes=8388609").error, net::HttpError::kTooLarge);

  // A larger bound for a body of a certain kind, known by its first bytes: asked once, when
  // the body passes max_body; other bodies keep theirs.
  int asked = 0;
  // Builds a request whose callback counts its calls in asked. The counter is captured by
  // reference so the test sees it; bound and startsWith are copied, because the callback outlives
  // this call and its parameters.
  auto larger = [&](std::size_t bound, char startsWith) {
    net::HttpRequest request;
    request.max_body = 1000;
    request.larger_body = [&asked, bound, startsWith](std::string_view, std::string_view start) -> std::size_t {
      ++asked;
      // The empty check must come first, as front() on an empty view is undefined. Returning 0
      // grants nothing more, so the bound of 1000 stays in force.
      return !start.empty() && start.front() == startsWith ? bound : 0;
    };
    return request;
  };
  // The first two cases try both sides of the raised bound: 200000 bytes fit in 300000, 300001 do
  // not. In the third the body does not begin with '%', so the callback returns 0 and 1001 bytes
  // exceed the original 1000.
  for (const auto& [bytes, bound, startsWith, error] :
       {std::tuple{200000, 300000u, 'x', net::HttpError::kNone}, std::tuple{300001, 300000u, 'x', net::HttpError::kTooLarge},
        std::tuple{1001, 300000u, '%', net::HttpError::kTooLarge}}) {
    net::HttpRequest request = larger(bound, startsWith);
    request.url = server_->Base() + "/huge?bytes=" + std::to_string(bytes);
    // One counter serves all three cases, so it is reset before each fetch. It must end at exactly
    // 1, even for a body far larger than max_body that arrives in many pieces.
    asked = 0;
    const net::HttpResponse response = net::HttpFetch(request);
    EXPECT_EQ(response.error, error) << bytes;
    EXPECT_EQ(asked, 1) << bytes;
    if (error == net::HttpError::kNone) {
      EXPECT_EQ(response.body.size(), static_cast<std::size_t>(bytes));
    }
  }
}

TEST_F(HttpTest, FailuresAreReportedNotThrown) {
  // The server takes 5 seconds and the client gives up after 1, so the error must be the time
  // limit and not an empty answer.
  EXPECT_EQ(Get("/slow?seconds=5", 1).error, net::HttpError::kTimeout);
  net::HttpRequest request;
  // Nothing listens on this port, so the connection is refused at once and is told apart from a
  // timeout.
  request.url = "http://127.0.0.1:" + std::to_string(testserver::UnusedPort()) + "/";
  EXPECT_EQ(net::HttpFetch(request).error, net::HttpError::kConnect);
  // Another scheme, an empty address, a missing scheme, and a line break that would otherwise
  // carry a header line into the request.
  for (const char* url : {"ftp://127.0.0.1/", "", "127.0.0.1/echo", "http://127.0.0.1/\r\nX: y"}) {
    request.url = url;
    EXPECT_EQ(net::HttpFetch(request).error, net::HttpError::kBadUrl) << url;
  }
}

TEST_F(HttpTest, ProxyFromTheRequestOrTheEnvironment) {
  net::HttpRequest request;
  // Names under .invalid are reserved and do not resolve, so an answer can come only through the
  // proxy, which receives the full address as its target.
  request.url = "http://busca.invalid/echo?x=1";
  request.proxy = server_->Base();
  net::HttpResponse response = net::HttpFetch(request);
  ASSERT_EQ(response.error, net::HttpError::kNone) << response.error_text;
  EXPECT_EQ(response.body, "via proxy http://busca.invalid/echo?x=1");

  // With no proxy in the request, the one in the environment must be used; the same answer as
  // before shows that it was.
  request.proxy.clear();
  setenv("http_proxy", server_->Base().c_str(), 1);
  response = net::HttpFetch(request);
  EXPECT_EQ(response.body, "via proxy http://busca.invalid/echo?x=1");
  setenv("no_proxy", "busca.invalid", 1);
  response = net::HttpFetch(request);
  EXPECT_NE(response.error, net::HttpError::kNone);  // asked directly, and the name is unknown
  // The environment belongs to the whole process, so both variables are removed or later tests
  // would be sent through this proxy.
  unsetenv("http_proxy");
  unsetenv("no_proxy");
}

TEST(HttpCookies, TheSessionsCookiesGoOnlyWithTheRequestsThatAskForThem) {
  // The process id keeps test programs running at the same time out of each other's fixture
  // directory.
  const std::string dir = std::filesystem::temp_directory_path().string() + "/http-cookies-" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  // Each temporary stream is closed at the end of its statement, so both files are complete before
  // the server starts and the login asks for them.
  std::ofstream(dir + "/entrar.first") << "ok";
  std::ofstream(dir + "/entrar.first.headers") << "Set-Cookie: sessao=xyz; Path=/";
  testserver::StandInServer server(dir);
  // Returns the Cookie header as the server saw it, or an empty string when none was sent.
  const auto cookieSent = [&](bool cookies) {
    net::HttpRequest request;
    request.url = server.Base() + "/echo";
    request.cookies = cookies;
    const auto echoed = nlohmann::json::parse(net::HttpFetch(request).body);
    return echoed["headers"].value("cookie", std::string());
  };
  // The order of these checks matters, because kept cookies last from one fetch to the next: first
  // nothing is kept, then the login stores the cookie, then it is sent or withheld depending on
  // the flag.
  EXPECT_EQ(cookieSent(true), "") << "none kept yet";
  net::HttpRequest login;
  login.url = server.Base() + "/entrar";
  login.cookies = true;
  EXPECT_EQ(net::HttpFetch(login).status, 200);
  EXPECT_EQ(cookieSent(true), "sessao=xyz");
  EXPECT_EQ(cookieSent(false), "") << "a request that does not ask for the session's cookies";
  std::filesystem::remove_all(dir);
}

TEST(PercentEncode, KeepsTheCharactersAsked) {
  // The space is not among the kept characters and becomes %20. Because '%' is kept, the %20
  // already present stays as it is and does not become %2520.
  EXPECT_EQ(net::PercentEncode("/a b/c?d=1#e%20", "/?=#%"), "/a%20b/c?d=1#e%20");
  // The explicit lengths are needed because a string built from a plain literal would end at the
  // NUL byte.
  EXPECT_EQ(net::PercentEncode(std::string("a\0b", 3), std::string("\0", 1)), "a%00b") << "a NUL byte is never kept";
}

TEST(UrlEncode, OnlyUnreservedBytesStay) {
  // A space becomes %20 and not '+', and a real '+' becomes %2B, so the two stay distinct. The
  // accented letter is encoded as its two UTF-8 bytes.
  EXPECT_EQ(net::UrlEncode("site:br caf\xC3\xA9 a+b x_y.z~-1"), "site%3Abr%20caf%C3%A9%20a%2Bb%20x_y.z~-1");
  EXPECT_EQ(net::UrlEncode(std::string("\0&=?/%", 6)), "%00%26%3D%3F%2F%25");
}

TEST(UrlEncode, EveryByte) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  const std::string encoded = net::UrlEncode(all);
  std::string expected;
  for (int byte = 0; byte < 256; ++byte) {
    // isalnum depends on the locale; in the C locale, which a program starts in, it accepts just
    // the ASCII letters and digits, so bytes from 128 up are expected encoded.
    if (std::isalnum(byte) || byte == '-' || byte == '.' || byte == '_' || byte == '~') {
      expected += static_cast<char>(byte);
    } else {
      static const char* hex = "0123456789ABCDEF";
      // The high four bits give the first digit and the low four the second: 0xE9 gives hex[14]
      // and hex[9], so %E9. Using the int keeps the index positive where char is signed.
      expected += {'%', hex[byte >> 4], hex[byte & 15]};
    }
  }
  EXPECT_EQ(encoded, expected);
}

class HttpsTest : public testing::Test {
 protected:
  // The test authority must be the one trusted before the first HTTPS fetch of the suite.
  static void SetUpTestSuite() { testserver::TrustOnlyTestAuthority(testserver::MakeTestCertificates()); }
  static const testserver::TestCertificates& Certificates() { return testserver::MakeTestCertificates(); }
};

TEST_F(HttpsTest, OnlyAVerifiedServerIsAnswered) {
  const struct {
    const char* name;
    const testserver::TlsIdentity& identity;
    net::HttpError error;
  } cases[] = {
      {"trusted", Certificates().localhost, net::HttpError::kNone},
      {"wrong host name", Certificates().otherName, net::HttpError::kTls},
      {"untrusted authority", Certificates().untrusted, net::HttpError::kTls},
  };
  for (const auto& c : cases) {
    // The identity is fixed when the server starts, so each case gets its own. Its base address
    // names localhost, the name the certificate is checked against.
    testserver::StandInServer server(std::filesystem::temp_directory_path().string(), &c.identity);
    net::HttpRequest request;
    request.url = server.Base() + "/echo";
    const net::HttpResponse response = net::HttpFetch(request);
    EXPECT_EQ(response.error, c.error) << c.name << ": " << response.error_text;
    // The two sides are both booleans: a body must be present exactly when there was no error.
    EXPECT_EQ(response.body.empty(), c.error != net::HttpError::kNone) << c.name;
    if (c.error != net::HttpError::kNone) {
      EXPECT_TRUE(server.Requests().empty()) << c.name;  // nothing was asked of it
    }
  }
}

// A silent server and a window message meanwhile: the wait hands it to the console, which
// ends the program at once (0 after a close, 255 after a quit request).
TEST(HttpWaitDeathTest, WaitsHandTheWindowsMessagesOn) {
  // The server runs in this process's child, started once; the death test forks so that the
  // program under test shares it (a re-run program would start a server of its own).
  GTEST_FLAG_SET(death_test_style, "fast");
  platform::UseHeadlessBackend();
  testserver::StandInServer server(std::filesystem::temp_directory_path().string());
  for (const auto& [message, exitCode] : {std::pair{platform::kMsgClose, 0}, std::pair{platform::kMsgQuit, 255}}) {
    // The statement runs in a forked child, and the parent compares its exit code. The empty
    // pattern accepts whatever the child writes to standard error.
    EXPECT_EXIT(
        {
          std::thread([m = message] {
            // The delay lets the fetch begin waiting before the message is posted, and is far
            // shorter than the 20 seconds of silence. The thread is detached because the process
            // is expected to exit while the fetch is still under way.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            platform::PostMessage(platform::Message{m, 0, 0});
          }).detach();
          net::HttpRequest request;
          request.url = server.Base() + "/slow?seconds=20";
          net::HttpFetch(request);
          std::exit(99);  // the request ended before the message was handled
        },
        testing::ExitedWithCode(exitCode), "");
  }
}

}  // namespace
