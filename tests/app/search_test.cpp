// The search request and the result list against a scripted server on 127.0.0.1: the
// exact request bytes, the page loop, the answer's wrapper and JSON, refusals and failures,
// plain and over TLS.
#include "app/search.h"
#include "app/search_line_client.h"
#include "app/result_strings.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "console/keyboard.h"
#include "net/local_server.h"
#include "net/http.h"
#include "net/tcp.h"
#include "net/test_certificates.h"
#include "platform/audio.h"
#include "platform/audio_capture.h"
#include "platform/backend.h"
#include "platform/headless_backend.h"
#include "platform/messages.h"
#include "settings/ini.h"
#include "sound/wave_header.h"
#include "speech/speak.h"
#include "speech/state.h"
#include "app/played_sounds.h"

namespace {

const std::string kHeader = "HTTP/1.0 200 OK\r\nContent-Type: text/javascript; charset=utf-8\r\n\r\n";

// One result object of the service's answer.
std::string ResultJson(const std::string& title, const std::string& content, const std::string& url) {
  return "{\"GsearchResultClass\":\"GwebSearch\",\"url\":\"" + url + "\",\"title\":\"" + title +
         "\",\"content\":\"" + content + "\"}";
}

// The JSON text of a page with results numbered first .. first + count - 1.
std::string PageJson(int count, int first = 1) {
  std::string results;
  for (int n = first; n < first + count; ++n) {
    if (!results.empty()) results += ",";
    const std::string number = std::to_string(n);
    results += ResultJson("T" + number, "C" + number, "http://r" + number + ".br/");
  }
  return "{\"responseData\": {\"results\":[" + results +
         "],\"cursor\":{}}, \"responseDetails\": null, \"responseStatus\": 200}";
}

std::string Answer(const std::string& json, const std::string& after = ")") {
  return kHeader + "response(" + json + after;
}

std::string ExpectedRequest(const std::string& host, int start, const std::string& q) {
  return "GET /uds/GwebSearch?callback=response&rsz=large&v=1.0&start=" + std::to_string(start) + "&hl=pt-BR&q=" + q +
         " HTTP/1.0\r\nHost: " + host + "\r\nUser-Agent: Tavirel v1.0\r\nAccept-Language: pt-br\r\nUA-CPU: x86\r\n\r\n";
}

// A small 8-bit recording, so that a spoken message is heard without a synthesizer.
void WriteRecording(const std::string& path) {
  std::vector<uint8_t> image(44 + 200, 100);
  sound::MakeWaveHeader(image.data(), 200, 11025, 1, 8);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                              static_cast<std::streamsize>(image.size()));
}

class SearchTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::UseHeadlessBackend();
    platform::UseCaptureAudio();
    platform::CaptureClear();
    char pattern[] = "/tmp/tavirel-search-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    home_ = pattern;
    std::filesystem::create_directories(home_ + "/kalimo");
    std::filesystem::create_directories(home_ + "/som");
    setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
    setenv("XDG_STATE_HOME", (home_ + "/state").c_str(), 1);
    settings::SetIniDefaultsFile("");
    speech::MessageDir = home_ + "/som/";
    WriteRecording(home_ + "/som/QBRECUSA.wav");
    net::NetAvailable();
    // The beep as the sound device receives it, to count beeps in what a search played.
    speech::PlayBeep();
    beep_ = platform::CapturedBytes();
    ASSERT_FALSE(beep_.empty());
    platform::CaptureClear();
  }
  void TearDown() override {
    settings::ResetIniDefaultsFile();
    std::filesystem::remove_all(home_);
  }

  void UseServer(const std::string& host, uint16_t port, const std::string& more = "") {
    std::ofstream(home_ + "/kalimo/KALIMO.INI")
        << "[TAVIREL]\nSERVIDOR=" << host << "\nPORTA=" << port << "\n" << more;
  }
  void UseServer(const testserver::LocalServer& server) { UseServer("127.0.0.1", server.Port()); }

  std::string ReadLog() const {
    std::ifstream file(home_ + "/state/kalimo/tavirel.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  // Esc, pressed 1.5 s into a search that waits, gives it up at once and is taken from the keys.
  static void ExpectEscGivesTheWaitUp(const std::string& what) {
    std::thread([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      platform::HeadlessPress(platform::vk::kEscape, 0, 27);
    }).detach();
    app::ResultList results;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(app::FetchResults("rio", 2, results), app::SearchOutcome::kCancelled) << what;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4)) << what;
    EXPECT_FALSE(console::KeyPressed()) << what;  // it must not answer the next question
    EXPECT_TRUE(results.empty()) << what;
  }

  // Left alone, the wait ends after the idle limit (5 s here) with the sentence every service uses.
  static void ExpectTheIdleLimitEndsTheWait(const std::string& what) {
    console::ClrScr();
    app::ResultList results;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(app::FetchResults("rio", 2, results), app::SearchOutcome::kFailed) << what;
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, std::chrono::milliseconds(4900)) << what;
    EXPECT_LT(waited, std::chrono::seconds(15)) << what;  // not the server's 30 s, nor the system's minutes
    EXPECT_TRUE(ScreenShows("N\xE3o consegui me conectar ao Google: o servidor n\xE3o respondeu.")) << what;
    EXPECT_TRUE(results.empty()) << what;
  }

  int BeepsPlayed() const { return CountOccurrences(platform::CapturedBytes(), beep_); }

  static bool ScreenShows(const std::string& text) {
    for (int row = 1; row <= 25; ++row) {
      if (platform::HeadlessRow(row).find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::string home_;
  std::vector<uint8_t> beep_;
};

TEST_F(SearchTest, RequestLinesByteForByte) {
  testserver::LocalServer server;
  UseServer(server);
  server.QueueBytes(Answer(PageJson(0)));
  const app::PageOutcome page = app::FetchOriginalPage(app::ReadSearchServer(), "caf\xE9", 8, {}, 30);
  EXPECT_EQ(page.verdict, app::PageVerdict::kResults);
  EXPECT_TRUE(page.results.empty());
  ASSERT_TRUE(server.WaitForConnections(1));
  EXPECT_EQ(server.Requests().at(0),
            "GET /uds/GwebSearch?callback=response&rsz=large&v=1.0&start=8&hl=pt-BR&q=caf%C3%A9 HTTP/1.0\r\n"
            "Host: 127.0.0.1\r\nUser-Agent: Tavirel v1.0\r\nAccept-Language: pt-br\r\nUA-CPU: x86\r\n\r\n");
}

TEST_F(SearchTest, QueryEncodings) {
  const struct {
    std::string query;  // Windows-1252
    std::string q;
  } cases[] = {
      {"a b", "a%20b"},
      {"a\xE7\xE3o", "a%C3%A7%C3%A3o"},
      {"a+b", "a%2Bb"},
      {"site:br caf\xE9", "site%3Abr%20caf%C3%A9"},
      {"x_y.z~-1", "x_y.z~-1"},
      {"\x80&=?/%", "%E2%82%AC%26%3D%3F%2F%25"},
  };
  testserver::LocalServer server;
  UseServer(server);
  int connections = 0;
  for (const auto& c : cases) {
    server.QueueBytes(Answer(PageJson(1)));
    app::ResultList results;
    app::FetchResults(c.query, 1, results);
    EXPECT_EQ(results.size(), 1u);
    ASSERT_TRUE(server.WaitForConnections(++connections));
    EXPECT_EQ(server.Requests().back(), ExpectedRequest("127.0.0.1", 0, c.q)) << c.q;
  }
}

struct PageLoopCase {
  const char* name;
  int level;
  std::vector<int> pageSizes;  // what the server has for each request
  std::vector<int> starts;     // start offsets expected in the requests
  int results;
};

void PrintTo(const PageLoopCase& c, std::ostream* os) { *os << c.name; }

class PageLoop : public SearchTest, public testing::WithParamInterface<PageLoopCase> {};

TEST_P(PageLoop, RequestsAndResults) {
  const PageLoopCase& c = GetParam();
  testserver::LocalServer server;
  UseServer(server);
  int first = 1;
  for (int size : c.pageSizes) {
    server.QueueBytes(Answer(PageJson(size, first)));
    first += size;
  }
  app::ResultList results;
  app::FetchResults("rio", c.level, results);
  const std::vector<std::string> shown = ResultStrings(results);
  ASSERT_EQ(shown.size(), static_cast<std::size_t>(3 * c.results));
  for (int k = 1; k <= c.results; ++k) {
    EXPECT_EQ(shown[3 * k - 3], "T" + std::to_string(k));
    EXPECT_EQ(shown[3 * k - 2], "C" + std::to_string(k));
    EXPECT_EQ(shown[3 * k - 1], "http://r" + std::to_string(k) + ".br/");
  }
  ASSERT_TRUE(server.WaitForConnections(static_cast<int>(c.starts.size())));
  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), c.starts.size());
  for (std::size_t i = 0; i < c.starts.size(); ++i) {
    EXPECT_EQ(requests[i], ExpectedRequest("127.0.0.1", c.starts[i], "rio"));
  }
  EXPECT_EQ(BeepsPlayed(), static_cast<int>(c.starts.size()));  // one beep after every page
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageLoop,
    testing::Values(PageLoopCase{"FullThenShort", 2, {8, 3}, {0, 8}, 11},
                    PageLoopCase{"ShortFirstPageStops", 2, {5, 8}, {0}, 5},
                    PageLoopCase{"LevelOneAsksOnce", 1, {8, 8}, {0}, 8},
                    PageLoopCase{"LevelFourFull", 4, {8, 8, 8, 8, 8}, {0, 8, 16, 24}, 32},
                    PageLoopCase{"EmptySecondPage", 3, {8, 0, 8}, {0, 8}, 8}),
    [](const testing::TestParamInfo<PageLoopCase>& info) { return std::string(info.param.name); });

TEST_F(SearchTest, LevelBelowOneFetchesNothing) {
  testserver::LocalServer server;
  UseServer(server);
  app::ResultList results;
  app::FetchResults("rio", 0, results);
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(server.Connections(), 0);
  EXPECT_EQ(BeepsPlayed(), 0);
}

TEST_F(SearchTest, RefusalIsAnnounced) {
  testserver::LocalServer server;
  UseServer(server);
  server.QueueBytes(Answer(
      "{\"responseData\": null, \"responseDetails\": \"Suspected Terms of Service Abuse\", \"responseStatus\": 403}"));
  app::ResultList results;
  // Its refusal is the service's answer: the search is done and found nothing, which the
  // dialogue then says.
  EXPECT_EQ(app::FetchResults("rio", 2, results), app::SearchOutcome::kDone);
  EXPECT_TRUE(results.empty());
  EXPECT_TRUE(ScreenShows("A google recusou seu pedido."));
  ASSERT_TRUE(server.WaitForConnections(1));  // counted once the server has finished with it
  EXPECT_EQ(server.Connections(), 1);
  EXPECT_EQ(BeepsPlayed(), 1);
}

// Answers that give no results, each with one request and one beep.
TEST_F(SearchTest, UnusableAnswersGiveNoResults) {
  const struct {
    const char* name;
    std::string answer;
  } cases[] = {
      {"something after the object", Answer(PageJson(3), ", 200)")},
      {"closes before the wrapper", kHeader + "response"},
      {"no wrapper at all", kHeader + PageJson(3)},
      {"error page", "HTTP/1.0 500 Internal Server Error\r\n\r\n<html>erro</html>"},
      {"closes before anything", ""},
      {"no closing parenthesis", kHeader + "response(" + PageJson(3)},
      {"results not an array", Answer("{\"responseData\": {\"results\": {}}}")},
      {"no responseData", Answer("{\"results\": []}")},
      {"not JSON", Answer("<html>")},
      {"refusal without blank is just no data", Answer("{\"responseData\":null}")},
  };
  testserver::LocalServer server;
  UseServer(server);
  int connections = 0;
  for (const auto& c : cases) {
    platform::CaptureClear();
    server.QueueBytes(c.answer);
    app::ResultList results;
    app::FetchResults("rio", 2, results);
    EXPECT_TRUE(results.empty()) << c.name;
    ASSERT_TRUE(server.WaitForConnections(++connections));
    EXPECT_EQ(server.Connections(), connections) << c.name;
    EXPECT_EQ(BeepsPlayed(), 1) << c.name;
  }
  EXPECT_FALSE(ScreenShows("recusou"));
}

TEST_F(SearchTest, ServerThatClosesAtOnce) {
  testserver::LocalServer server;
  UseServer(server);
  testserver::Answer closing;
  closing.closeAtOnce = true;
  server.Queue(closing);
  app::ResultList results;
  app::FetchResults("rio", 2, results);
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(BeepsPlayed(), 1);
}

TEST_F(SearchTest, ConnectionFailuresAreToldAsSuch) {
  // Nobody listens; and a name that has no address (".invalid" never resolves).
  const struct {
    std::string host;
    uint16_t port;
    std::string sentence;
  } cases[] = {
      {"127.0.0.1", testserver::UnusedPort(), "N\xE3o consegui me conectar ao Google: o servidor n\xE3o respondeu."},
      {"busca.invalid", 80, "N\xE3o consegui me conectar ao Google: sem conex\xE3o com a internet."},
  };
  for (const auto& c : cases) {
    UseServer(c.host, c.port);
    console::ClrScr();
    platform::CaptureClear();
    app::ResultList results;
    EXPECT_EQ(app::FetchResults("rio", 4, results), app::SearchOutcome::kFailed) << c.host;
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(ScreenShows(c.sentence)) << c.host;
    EXPECT_EQ(BeepsPlayed(), 1);  // the empty page still ends with its beep, then fetching stops
  }
}

TEST_F(SearchTest, WrapperAndFieldsOfTheAnswer) {
  const std::string page =
      "{\"responseData\": {\"results\":[" +
      ResultJson("\\u003cb\\u003eCaf\\u00e9\\u003c/b\\u003e \\u20ac \\u4e2d", "Rio &amp; S&atilde;o Paulo (SP)\\nfim",
                 "http://x.br/a?b=1&amp;c=\\u00e7") +
      ",{\"title\":\"Sem conte\\u00fado\",\"url\":\"http://y.br/\"}" + ",{\"title\":7,\"content\":null}" +
      "]}, \"responseStatus\": 200}";
  testserver::LocalServer server;
  UseServer(server);
  // Text before "(" is dropped, a ")" inside the JSON stays, ");" and a line end at the
  // end go; the header's own parentheses do not count.
  server.QueueBytes("HTTP/1.0 200 OK\r\nServer: teste (local)\r\n\r\n/* x */response(" + page + ");\n");
  app::ResultList results;
  app::FetchResults("rio", 1, results);
  // Titles and summaries are held as UTF-8; the console and the voices get them in
  // Windows-1252, a character it lacks named, never a "?".
  const std::vector<std::string> expected = {
      "Caf\xE9 \x80 texto em chin\xEAs", "Rio & S\xE3o Paulo (SP) fim", "http://x.br/a?b=1&amp;c=\xC3\xA7",
      "Sem conte\xFA" "do", "",                       "http://y.br/",                       // no content member
      "7",              "",                        "",
  };
  EXPECT_EQ(ResultStrings(results), expected);
  EXPECT_EQ(results[0].title, "Caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD");  // every letter kept
}

TEST_F(SearchTest, AnswerBodyIsBounded) {
  // Blanks inside the JSON keep it valid whatever its length.
  const std::string opening = "{\"responseData\": {\"results\":[" + ResultJson("A", "B", "u") + "]}";
  const std::size_t bodyRoom = app::kMaxAnswerBody - opening.size() - 2;  // "}" and ")"
  testserver::LocalServer server;
  UseServer(server);
  server.QueueBytes(kHeader + "response(" + opening + std::string(bodyRoom, ' ') + "})");
  server.QueueBytes(kHeader + "response(" + opening + std::string(bodyRoom + 1, ' ') + "})");
  app::ResultList results;
  app::FetchResults("rio", 1, results);
  EXPECT_EQ(results.size(), 1u);  // exactly at the bound: read
  results.clear();
  app::FetchResults("rio", 1, results);
  EXPECT_TRUE(results.empty());  // one byte more: unreadable
}

TEST_F(SearchTest, HeaderLineIsBounded) {
  // A header line that never ends makes the page unreadable; the answer hidden after it is
  // not looked for. A long line that does end is only skipped.
  const std::string page = "\r\n\r\nresponse(" + PageJson(1) + ")";
  testserver::LocalServer server;
  UseServer(server);
  server.QueueBytes("HTTP/1.0 200 OK\r\nX-Long: " + std::string(app::kMaxAnswerBody, 'a') + page);
  server.QueueBytes("HTTP/1.0 200 OK\r\nX-Long: " + std::string(app::kMaxAnswerBody - 100, 'a') + page);
  app::ResultList results;
  app::FetchResults("rio", 1, results);
  EXPECT_TRUE(results.empty());
  app::FetchResults("rio", 1, results);
  EXPECT_EQ(results.size(), 1u);
}

TEST_F(SearchTest, SettingsOfTheServer) {
  const struct {
    std::string ini;
    std::string host;
    uint16_t port;
    bool secure;
  } cases[] = {
      {"", "ajax.googleapis.com", 80, false},
      {"[TAVIREL]\nSEGURO=S\n", "ajax.googleapis.com", 443, true},
      {"[TAVIREL]\nSEGURO=sim\nPORTA=8443\n", "ajax.googleapis.com", 8443, true},
      {"[TAVIREL]\nSEGURO=N\nSERVIDOR=busca.local\nPORTA=8080\n", "busca.local", 8080, false},
      {"[TAVIREL]\nPORTA=0\n", "ajax.googleapis.com", 80, false},
      {"[TAVIREL]\nPORTA=99999\n", "ajax.googleapis.com", 80, false},
      {"[TAVIREL]\nPORTA=abc\nSERVIDOR=\n", "ajax.googleapis.com", 80, false},
  };
  for (const auto& c : cases) {
    std::ofstream(home_ + "/kalimo/KALIMO.INI") << c.ini;
    const app::SearchServer server = app::ReadSearchServer();
    EXPECT_EQ(server.host, c.host) << c.ini;
    EXPECT_EQ(server.port, c.port) << c.ini;
    EXPECT_EQ(server.secure, c.secure) << c.ini;
  }
}

// The original service sends its headers, or part of its answer, and then says nothing more.
// Esc gives the search up within a tick; left alone, the wait ends after the idle limit
// (TIMEOUT_REDE, never below 5 s) with the sentence every service uses. The waiting sound is
// heard meanwhile.
TEST_F(SearchTest, AServerThatStallsIsLeftWithEscOrAfterTheIdleLimit) {
  const std::vector<uint8_t> tick(speech::WaitingSound + 44, speech::WaitingSound + sizeof speech::WaitingSound);
  const struct {
    const char* phase;
    std::string sent;
  } phases[] = {{"after the headers", kHeader}, {"inside the body", kHeader + "response({\"responseData\": "}};
  for (const auto& phase : phases) {
    testserver::LocalServer server;
    UseServer("127.0.0.1", server.Port(), "[KALIMO]\nTIMEOUT_REDE=1\n");
    testserver::Answer stall{phase.sent};
    stall.holdOpenMilliseconds = 30000;
    server.Queue(stall);
    server.Queue(stall);

    console::ClrScr();
    platform::CaptureClear();
    ExpectEscGivesTheWaitUp(phase.phase);
    EXPECT_GE(CountOccurrences(platform::CapturedBytes(), tick), 1) << phase.phase;
    EXPECT_FALSE(ScreenShows("respondeu"));

    platform::CaptureClear();
    ExpectTheIdleLimitEndsTheWait(phase.phase);
    EXPECT_GE(CountOccurrences(platform::CapturedBytes(), tick), 3) << phase.phase;
    EXPECT_EQ(BeepsPlayed(), 1) << phase.phase;
  }
  const std::string log = ReadLog();
  EXPECT_NE(log.find("Google: no answer for 5 s from 127.0.0.1"), std::string::npos) << log;
}

// A server that never takes the connection (its queue is full, so the system drops further
// requests unanswered): the connect, too, is left with Esc or after the idle limit.
TEST_F(SearchTest, AConnectThatIsNeverAnsweredIsLeftWithEscOrAfterTheLimit) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 0), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    const int filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    connect(filler, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    fillers.push_back(filler);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  UseServer("127.0.0.1", ntohs(address.sin_port), "[KALIMO]\nTIMEOUT_REDE=1\n");

  ExpectEscGivesTheWaitUp("connect");
  ExpectTheIdleLimitEndsTheWait("connect");
  EXPECT_NE(ReadLog().find("Google: connection failed: connect to 127.0.0.1: no answer in 5 s"), std::string::npos)
      << ReadLog();
  for (const int filler : fillers) close(filler);
  close(listener);
}

// A connection that cannot be made sends nothing: the request never goes out, and no further
// page is asked for.
TEST_F(SearchTest, NothingIsSentAfterAFailedConnect) {
  UseServer("127.0.0.1", testserver::UnusedPort());
  const app::PageOutcome page =
      app::FetchOriginalPage(app::ReadSearchServer(), "rio", 0, net::HttpWait{}, 30);
  EXPECT_EQ(page.verdict, app::PageVerdict::kUnreachable);
  EXPECT_EQ(page.failure, app::ConnectFailure::kNoAnswer);
  EXPECT_NE(page.cause.find("connection failed: connect to 127.0.0.1"), std::string::npos) << page.cause;
  EXPECT_EQ(platform::CapturedBytes().size(), 0u);  // the step itself says nothing
}

// A machine without any network: said once, at once, and no service of the default list is
// tried (each would only fail the same way after its own wait). Run in a network namespace of
// its own, which has no route at all.
TEST_F(SearchTest, NoNetworkIsToldOnceWithoutTryingEachService) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const pid_t probe = fork();
  if (probe == 0) _exit(unshare(CLONE_NEWNET) == 0 ? 0 : 1);
  int status = 0;
  waitpid(probe, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) GTEST_SKIP() << "no network namespace of our own here";
  std::ofstream(home_ + "/kalimo/KALIMO.INI") << "[TAVIREL]\nSERVICO=DUCKDUCKGO,WIKIPEDIA\n";
  EXPECT_EXIT(
      {
        if (unshare(CLONE_NEWNET) != 0) std::exit(2);
        console::ClrScr();
        const auto started = std::chrono::steady_clock::now();
        app::ResultList results;
        const app::SearchOutcome outcome = app::FetchResults("rio", 1, results);
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(5)) std::exit(3);
        if (outcome != app::SearchOutcome::kFailed || !results.empty()) std::exit(4);
        int told = 0;
        for (int row = 1; row <= 25; ++row) {
          if (platform::HeadlessRow(row).find("Seu computador n\xE3o est\xE1 ligado \xE0 Internet.") != std::string::npos) {
            ++told;
          }
          if (platform::HeadlessRow(row).find("conectar") != std::string::npos) std::exit(5);
          if (platform::HeadlessRow(row).find("Buscando") != std::string::npos) std::exit(6);
        }
        std::exit(told == 1 ? 0 : 7);
      },
      testing::ExitedWithCode(0), "");
}

// A server that stalls in some phase of the exchange, and a window message that arrives
// meanwhile: the wait must hand it to the console, which ends the program at once.
using SearchWaitDeathTest = SearchTest;

TEST_F(SearchWaitDeathTest, WaitsHandTheWindowsMessagesOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* phase;
    std::string sent;  // before the server stalls
    bool secure;
    uint32_t message;
    int exitCode;
  } cases[] = {
      {"header", "", false, platform::kMsgClose, 0},
      {"wrapper", kHeader, false, platform::kMsgClose, 0},
      {"body", kHeader + "response({", false, platform::kMsgQuit, 255},
      {"handshake", "", true, platform::kMsgClose, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          testserver::LocalServer server;
          UseServer(c.secure ? "localhost" : "127.0.0.1", server.Port(), c.secure ? "SEGURO=S\n" : "");
          testserver::Answer stall{c.sent};
          stall.holdOpenMilliseconds = 5000;
          server.Queue(stall);
          std::thread([message = c.message] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            platform::PostMessage(platform::Message{message, 0, 0});
          }).detach();
          app::FetchPage(app::SearchService::kGoogle, "rio", app::PageCursor{}, net::HttpWait{});
          std::exit(99);  // the page ended before the message was handled
        },
        testing::ExitedWithCode(c.exitCode), "")
        << c.phase;
  }
}

class SecureSearchTest : public SearchTest {
 protected:
  static void SetUpTestSuite() { testserver::TrustOnlyTestAuthority(testserver::MakeTestCertificates()); }
  static const testserver::TestCertificates& Certificates() { return testserver::MakeTestCertificates(); }
};

TEST_F(SecureSearchTest, VerifiedServerGivesResults) {
  testserver::LocalServer server(&Certificates().localhost);
  UseServer("localhost", server.Port(), "SEGURO=S\n");
  server.QueueBytes(Answer(PageJson(8)));
  server.QueueBytes(Answer(PageJson(2, 9)));
  app::ResultList results;
  app::FetchResults("caf\xE9", 2, results);
  EXPECT_EQ(results.size(), 10u);
  ASSERT_TRUE(server.WaitForConnections(2));
  EXPECT_EQ(server.Requests().at(0), ExpectedRequest("localhost", 0, "caf%C3%A9"));
  EXPECT_EQ(server.Requests().at(1), ExpectedRequest("localhost", 8, "caf%C3%A9"));
  EXPECT_EQ(BeepsPlayed(), 2);
}

// A server that takes the connection and never answers the handshake: the handshake waits as
// the connect does, left with Esc or after the idle limit, the waiting sound heard meanwhile.
TEST_F(SecureSearchTest, AHandshakeThatIsNeverAnsweredIsLeftWithEscOrAfterTheLimit) {
  const std::vector<uint8_t> tick(speech::WaitingSound + 44, speech::WaitingSound + sizeof speech::WaitingSound);
  testserver::LocalServer server;  // plain, and silent: it sends nothing at all
  testserver::Answer silent;
  silent.sendBeforeReading = true;
  silent.holdOpenMilliseconds = 30000;
  server.Queue(silent);
  server.Queue(silent);
  UseServer("localhost", server.Port(), "SEGURO=S\n[KALIMO]\nTIMEOUT_REDE=1\n");

  console::ClrScr();
  platform::CaptureClear();
  ExpectEscGivesTheWaitUp("handshake");
  EXPECT_GE(CountOccurrences(platform::CapturedBytes(), tick), 1);
  EXPECT_FALSE(ScreenShows("certificado"));

  platform::CaptureClear();
  ExpectTheIdleLimitEndsTheWait("handshake");
  EXPECT_GE(CountOccurrences(platform::CapturedBytes(), tick), 3);
  EXPECT_NE(ReadLog().find("Google: connection failed: no TLS handshake in 5 s from localhost"), std::string::npos)
      << ReadLog();
}

// A verified server that sends the start of a record and no more: the answer's wait is the
// same as for a silent server, left with Esc or after the idle limit.
TEST_F(SecureSearchTest, ARecordCutShortIsWaitedForAsASilentServer) {
  testserver::LocalServer server(&Certificates().localhost);
  testserver::Answer cut;
  cut.bytes = std::string("\x17\x03\x03\x01\x00", 5) + std::string(20, 'x');  // 256 bytes announced, 20 sent
  cut.besideTheSession = true;
  cut.holdOpenMilliseconds = 30000;
  server.Queue(cut);
  server.Queue(cut);
  UseServer("localhost", server.Port(), "SEGURO=S\n[KALIMO]\nTIMEOUT_REDE=1\n");
  console::ClrScr();
  ExpectEscGivesTheWaitUp("record cut short");
  ExpectTheIdleLimitEndsTheWait("record cut short");
}

TEST_F(SecureSearchTest, ServerThatFailsTheChecksGivesNothing) {
  const struct {
    const char* name;
    const testserver::TlsIdentity& identity;
  } cases[] = {
      {"wrong host name", Certificates().otherName},
      {"untrusted authority", Certificates().untrusted},
  };
  for (const auto& c : cases) {
    testserver::LocalServer server(&c.identity);
    UseServer("localhost", server.Port(), "SEGURO=S\n");
    server.QueueBytes(Answer(PageJson(8)));
    platform::CaptureClear();
    console::ClrScr();
    app::ResultList results;
    EXPECT_EQ(app::FetchResults("rio", 2, results), app::SearchOutcome::kFailed) << c.name;
    EXPECT_TRUE(results.empty()) << c.name;
    EXPECT_TRUE(ScreenShows("N\xE3o consegui me conectar ao Google: o certificado do servidor n\xE3o \xE9 v\xE1lido."))
        << c.name;
    ASSERT_TRUE(server.WaitForConnections(1));
    EXPECT_EQ(server.Requests().at(0), "") << c.name;  // the query never went out
    EXPECT_EQ(BeepsPlayed(), 1) << c.name;
  }
}

}  // namespace
