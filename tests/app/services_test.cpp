// The newer search services through FetchResults against a stand-in server on 127.0.0.1 that
// answers in each service's own format: the requests, paging up to 8 x level, repeated
// addresses, refusals, missing settings, TLS, and window messages during a stalled request.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/messages.h"
#include "app/search.h"
#include "app/result_strings.h"
#include "app/search_services.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "net/stand_in_server.h"
#include "net/test_certificates.h"
#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/audio_capture.h"
#include "platform/headless_backend.h"
#include "platform/messages.h"
#include "settings/ini.h"
#include "speech/speak.h"
#include "speech/state.h"
#include "app/played_sounds.h"

namespace {

using app::SearchService;

std::string Number(int n) { return std::to_string(n); }

// Reads in binary, so no byte is changed. A file that can't be opened yields an empty string, so a
// test that looks for a phrase in it then fails on that check.
std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A DuckDuckGo page with results first .. first + count - 1 behind redirect links, a sponsored
// block first, and the page navigation: a previous form after the first page, a next form
// whose "s" names the next page's fixture (none when next < 0).
std::string DuckDuckGoPage(int first, int count, int next) {
  std::string html = "<html><body><div class='results'>"
                     "<div class='result results_links result--ad'><a class='result__a' href='https://ad.example/'>"
                     "Anúncio</a></div>";
  for (int n = first; n < first + count; ++n) {
    html += "<div class='result results_links results_links_deep web-result '><h2 class='result__title'>"
            "<a rel='nofollow' class='result__a' href='//duckduckgo.com/l/?uddg=http%3A%2F%2Fr" + Number(n) +
            ".br%2F&amp;rut=abc'>T" + Number(n) + "</a></h2><a class='result__snippet' href='x'>C" + Number(n) +
            "</a></div>";
  }
  html += "</div>";
  // The previous form stands before the next form and has the same button class. Code that took
  // the first form on the page, or the first "s", would go back to 0 instead of on.
  if (first > 1) {
    html += "<div class='nav-link'><form action='/html/' method='post'><input type='submit' class='btn' "
            "value='&lt; Previous'><input type='hidden' name='s' value='0'></form></div>";
  }
  if (next >= 0) {
    html += "<div class='nav-link'><form action='/html/' method='post'><input type='submit' class='btn' "
            "value='Next'><input type='hidden' name='q' value='rio'><input type='hidden' name='s' value='" +
            Number(next) + "'><input type='hidden' name='vqd' value='4-" + Number(next) + "'></form></div>";
  }
  return html + "</body></html>";
}

// Gives a JSON array of count entries, "[]" when count is 0. The summary's field name is a
// parameter because SearXNG calls it "content" and Brave "description". Nothing is escaped here,
// so contentName must need no escaping.
std::string JsonResults(int first, int count, const char* contentName) {
  std::string items;
  for (int n = first; n < first + count; ++n) {
    if (!items.empty()) items += ",";
    items += "{\"title\":\"T" + Number(n) + "\",\"" + contentName + "\":\"C" + Number(n) + "\",\"url\":\"http://r" +
             Number(n) + ".br/\"}";
  }
  return "[" + items + "]";
}

// Nothing in this answer says whether another page exists. The paging cases therefore show the end
// of a SearXNG search by a page that adds no results.
std::string SearxngPage(int first, int count) {
  return "{\"query\":\"rio\",\"results\":" + JsonResults(first, count, "content") + ",\"answers\":[]}";
}

// Wikipedia's search answer with articles T<first> ... and, when next >= 0, its continuation.
std::string WikipediaPage(int first, int count, int next) {
  // The entries carry no address, so the address in a result has to be built from the title. The
  // markup around C in the snippet means that the summary "C1" comes out only when the tags are
  // removed.
  std::string items;
  for (int n = first; n < first + count; ++n) {
    if (!items.empty()) items += ",";
    items += "{\"ns\":0,\"title\":\"T" + Number(n) + "\",\"pageid\":" + Number(1000 + n) +
             ",\"snippet\":\"<span class=\\\"searchmatch\\\">C</span>" + Number(n) + "\"}";
  }
  std::string json = "{\"batchcomplete\":\"\",";
  // The continuation names the offset of the next article, counted from 0: after articles 1 to 10
  // it is 10. Without this object the search has reached its end.
  if (next >= 0) json += "\"continue\":{\"sroffset\":" + Number(next) + ",\"continue\":\"-||\"},";
  return json + "\"query\":{\"searchinfo\":{\"totalhits\":99},\"search\":[" + items + "]}}";
}

// The flag more_results_available is what ends a Brave search early: a page with it false is the
// last one asked for, even when fewer results were found than the level allows.
std::string BravePage(int first, int count, bool more) {
  return std::string("{\"query\":{\"original\":\"rio\",\"more_results_available\":") + (more ? "true" : "false") +
         "},\"web\":{\"results\":" + JsonResults(first, count, "description") + "}}";
}

// Gives each test its own temporary folder for settings, log and served pages, with a headless
// screen and captured sound. The environment, the screen and the captured sound belong to the
// whole process, so tests that search several times clear what they are about to check.
class ServicesTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy", "BRAVE_API_KEY"}) {
      unsetenv(name);
    }
    platform::UseHeadlessBackend();
    platform::UseCaptureAudio();
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/tavirel-services-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    home_ = pattern;
    // The folders are made here because the helpers below write with ofstream, which does not
    // create missing directories.
    std::filesystem::create_directories(home_ + "/kalimo");
    std::filesystem::create_directories(home_ + "/pages");
    std::filesystem::create_directories(home_ + "/som");
    // The settings are then read from home_/kalimo/KALIMO.INI, where Settings writes them, and the
    // log goes to home_/state/kalimo/tavirel.log, where the connection test reads it.
    setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
    setenv("XDG_STATE_HOME", (home_ + "/state").c_str(), 1);
    settings::SetIniDefaultsFile("");
    speech::MessageDir = home_ + "/som/";
    // The tone is played once to learn its bytes, which BeepsPlayed later looks for in the
    // captured sound. The capture is emptied before it, so that the sample holds nothing else, and
    // after it, so that the sample is not counted as a search's tone.
    platform::CaptureClear();
    speech::PlayBeep();
    beep_ = platform::CapturedBytes();
    ASSERT_FALSE(beep_.empty());
    platform::CaptureClear();
  }
  void TearDown() override {
    settings::ResetIniDefaultsFile();
    std::filesystem::remove_all(home_);
  }

  std::string Pages() const { return home_ + "/pages"; }
  // A file the stand-in serves (see stand_in_server.py for the names).
  void Page(const std::string& name, const std::string& text, int status = 0) const {
    // The unnamed stream closes at the end of the statement, so the file is complete before a
    // request can ask for it. With status 0 no status file is written, but one left by an earlier
    // call for the same name stays in force.
    std::ofstream(Pages() + "/" + name, std::ios::binary) << text;
    if (status != 0) std::ofstream(Pages() + "/" + name + ".status") << status;
  }
  void Settings(const std::string& lines) const {
    // Replaces the whole file, so settings from an earlier call are gone. Each line passed in
    // needs its own newline. Tests that also need the [KALIMO] section write the file themselves.
    std::ofstream(home_ + "/kalimo/KALIMO.INI") << "[TAVIREL]\n" << lines;
  }
  // The service at the stand-in's address, with its usual path.
  void UseService(SearchService service, const testserver::StandInServer& server, const std::string& more = "") {
    // The path in each address decides the names of the page files: /html/ is served from html.*,
    // /res/v1/web/search from res_v1_web_search.*. A path changed here needs the pages renamed
    // too. The mixed case of the SERVICO values is deliberate, since the names are matched without
    // regard to case.
    switch (service) {
      case SearchService::kDuckDuckGo:
        Settings("SERVICO=duckduckgo\nENDERECO=" + server.Base() + "/html/\n" + more);
        break;
      case SearchService::kSearxng:
        Settings("SERVICO=SearXNG\nENDERECO=" + server.Base() + "/search\n" + more);
        break;
      case SearchService::kBrave:
        Settings("SERVICO=BRAVE\nENDERECO=" + server.Base() + "/res/v1/web/search\nCHAVE=chave-de-teste\n" + more);
        break;
      case SearchService::kWikipedia:
        Settings("SERVICO=Wikipedia\nENDERECO=" + server.Base() + "/w/api.php\n" + more);
        break;
      // Writes nothing, so the settings stay as they were.
      case SearchService::kGoogle:
        break;
    }
  }

  // Counts from the last CaptureClear, not from the start of the last search.
  int BeepsPlayed() const { return CountOccurrences(platform::CapturedBytes(), beep_); }
  // Rows of 80 follow each other as the console wraps them: a long sentence is found whole.
  static bool ScreenShows(const std::string& text) {
    // Looks at the whole screen, old text included. A test that expects the same sentence from
    // several searches must clear the screen between them, or an earlier one would satisfy the
    // check. The text is given in the console's single-byte encoding, as in "n\xE3o".
    std::string screen;
    for (int row = 1; row <= 25; ++row) screen += platform::HeadlessRow(row);
    return screen.find(text) != std::string::npos;
  }
  static void ExpectNumberedResults(const app::ResultList& results, int count) {
    const std::vector<std::string> shown = ResultStrings(results);
    // ResultStrings gives three strings per result: title, summary, address. For k = 2 the indexes
    // are 3, 4 and 5. The size is asserted first so that the loop can't read past the end; a
    // failure there leaves this helper only, and the calling test goes on.
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(3 * count));
    for (int k = 1; k <= count; ++k) {
      EXPECT_EQ(shown[3 * k - 3], "T" + Number(k));
      EXPECT_EQ(shown[3 * k - 2], "C" + Number(k));
      EXPECT_EQ(shown[3 * k - 1], "http://r" + Number(k) + ".br/");
    }
  }

  std::string home_;
  std::vector<uint8_t> beep_;
};

// One search against a service holding the given pages. The expected number of results is the
// smaller of 8 x level and what the pages hold before the search ends.
struct PagingCase {
  const char* name;
  SearchService service;
  int level;
  std::vector<int> pageSizes;  // what the service has, page by page
  // Also the number of tones expected, since each of these requests is followed by one.
  int requests;
  int results;
};
// Makes googletest show a failing case by its name instead of by its raw bytes.
void PrintTo(const PagingCase& c, std::ostream* os) { *os << c.name; }

class Paging : public ServicesTest, public testing::WithParamInterface<PagingCase> {};

TEST_P(Paging, ResultsRequestsAndTones) {
  const PagingCase& c = GetParam();
  testserver::StandInServer server(Pages());
  UseService(c.service, server);
  // The number of the first result on the page being written. It runs on across pages: sizes 10,
  // 10, 10 give 1, 11, 21, so the results of the whole search are numbered without a gap.
  int first = 1;
  for (std::size_t i = 0; i < c.pageSizes.size(); ++i) {
    const int size = c.pageSizes[i];
    const bool last = i + 1 == c.pageSizes.size();
    // Each service names its later pages in its own way. For the second page of sizes 10, 10 (i =
    // 1, first = 11) DuckDuckGo and Wikipedia use the results already passed, 10; SearXNG counts
    // pages from 1, giving 2; Brave counts pages from 0, giving 1.
    switch (c.service) {
      case SearchService::kDuckDuckGo:
        // The next form's offset must match the file name written in the following round: page one
        // with 10 results points to 1 - 1 + 10 = 10, and the second round writes html.s10. The
        // last page gets -1, thus no next form.
        Page(i == 0 ? "html.first" : "html.s" + Number(first - 1), DuckDuckGoPage(first, size, last ? -1 : first - 1 + size));
        break;
      case SearchService::kSearxng:
        Page("search.pageno" + Number(static_cast<int>(i) + 1), SearxngPage(first, size));
        break;
      case SearchService::kBrave:
        Page("res_v1_web_search.offset" + Number(static_cast<int>(i)), BravePage(first, size, !last));
        break;
      case SearchService::kWikipedia:
        Page("w_api.php.sroffset" + Number(first - 1), WikipediaPage(first, size, last ? -1 : first - 1 + size));
        break;
      case SearchService::kGoogle:
        break;
    }
    first += size;
  }
  app::ResultList results;
  app::FetchResults("rio", c.level, results);
  if (c.service == SearchService::kWikipedia) {
    // Articles are found at the wiki's own address beside its API.
    for (int k = 1; k <= c.results && 1u * k <= results.size(); ++k) {
      // The real address is checked first and then replaced by the numbered form, so that the
      // shared check below works for Wikipedia too. The loop also stops at results.size(), so a
      // short list is reported by that check instead of being read past its end.
      EXPECT_EQ(results[k - 1].url, server.Base() + "/wiki/T" + Number(k));
      results[k - 1].url = "http://r" + Number(k) + ".br/";
    }
  }
  ExpectNumberedResults(results, c.results);
  EXPECT_EQ(static_cast<int>(server.Requests().size()), c.requests);
  EXPECT_EQ(BeepsPlayed(), c.requests);  // one tone after every request
}

// Some cases traced: SearxngLevelTwo has 15 results after three pages, one short of 16, so a
// fourth is asked for and its surplus dropped. SearxngEmptyPageEnds stops at the empty second page
// and never sees the 9 results behind it. BraveNoMoreAvailable stops at 20 of 32 because its only
// page says there are no more. The names become part of the test names, so they may hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Services, Paging,
    testing::Values(
        PagingCase{"DuckDuckGoLevelOne", SearchService::kDuckDuckGo, 1, {10, 10}, 1, 8},
        PagingCase{"DuckDuckGoLevelTwo", SearchService::kDuckDuckGo, 2, {10, 10, 10}, 2, 16},
        PagingCase{"DuckDuckGoLevelFour", SearchService::kDuckDuckGo, 4, {10, 10, 10, 10}, 4, 32},
        PagingCase{"DuckDuckGoRunsOut", SearchService::kDuckDuckGo, 4, {10, 3}, 2, 13},
        PagingCase{"SearxngLevelOne", SearchService::kSearxng, 1, {20, 20}, 1, 8},
        PagingCase{"SearxngLevelTwo", SearchService::kSearxng, 2, {5, 5, 5, 5}, 4, 16},
        PagingCase{"SearxngLevelFour", SearchService::kSearxng, 4, {20, 20}, 2, 32},
        PagingCase{"SearxngEmptyPageEnds", SearchService::kSearxng, 4, {7, 0, 9}, 2, 7},
        PagingCase{"BraveLevelOne", SearchService::kBrave, 1, {20}, 1, 8},
        PagingCase{"BraveLevelTwo", SearchService::kBrave, 2, {20}, 1, 16},
        PagingCase{"BraveLevelFour", SearchService::kBrave, 4, {20, 20}, 2, 32},
        PagingCase{"BraveNoMoreAvailable", SearchService::kBrave, 4, {20}, 1, 20},
        PagingCase{"WikipediaLevelTwo", SearchService::kWikipedia, 2, {16}, 1, 16},
        PagingCase{"WikipediaContinues", SearchService::kWikipedia, 4, {10, 10, 12}, 3, 32},
        PagingCase{"WikipediaRunsOut", SearchService::kWikipedia, 3, {10, 5}, 2, 15}),
    [](const testing::TestParamInfo<PagingCase>& info) { return std::string(info.param.name); });

TEST_F(ServicesTest, WhatEachServiceIsAsked) {
  testserver::StandInServer server(Pages());
  Page("html.first", DuckDuckGoPage(1, 10, 10));
  Page("html.s10", DuckDuckGoPage(11, 10, -1));
  Page("search.pageno1", SearxngPage(1, 20));
  Page("res_v1_web_search.offset0", BravePage(1, 20, false));
  // The Brazil question's prefix and an accented query, as the dialogue builds them.
  const std::string query = "site:br feij\xE3o";
  // The query holds \xE3 as one byte, but it must go out as the two UTF-8 bytes C3 A3. The colon
  // and the space are percent-encoded as well, the space as %20 and not as a plus sign.
  const std::string q = "site%3Abr%20feij%C3%A3o";

  UseService(SearchService::kDuckDuckGo, server);
  app::ResultList results;
  // Level 2 wants 16 results and the first page has 10, so a second request must follow.
  app::FetchResults(query, 2, results);
  std::vector<testserver::LoggedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/html/");
  EXPECT_EQ(requests[0].body, "q=" + q + "&kl=br-pt");
  EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  // rfind with position 0 finds the text only at the very start, so this checks the beginning and
  // leaves the rest of the header free.
  EXPECT_EQ(requests[0].Header("User-Agent").rfind("Tavirel/1.0", 0), 0u);
  // The form says q=rio although the search was for another query, so this body can only have come
  // from the page.
  EXPECT_EQ(requests[1].body, "q=rio&s=10&vqd=4-10");  // the page's own next form, as it is

  // The log is emptied before each service so that the count and the index 0 below refer to that
  // service's request alone.
  server.ClearLog();
  UseService(SearchService::kSearxng, server);
  app::FetchResults(query, 1, results);
  requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/search?q=" + q + "&format=json&pageno=1&language=pt-BR&safesearch=0");

  server.ClearLog();
  UseService(SearchService::kBrave, server);
  app::FetchResults(query, 1, results);
  requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/res/v1/web/search?q=" + q + "&count=20&offset=0&country=BR&search_lang=pt-br");
  EXPECT_EQ(requests[0].Header("X-Subscription-Token"), "chave-de-teste");
  EXPECT_EQ(requests[0].Header("Accept"), "application/json");
}

TEST_F(ServicesTest, RealisticDuckDuckGoPagesCleanedAndFollowedFieldForField) {
  testserver::StandInServer server(Pages());
  UseService(SearchService::kDuckDuckGo, server);
  std::ifstream first(std::string(KALIMO_SEARCH_FIXTURES) + "/duckduckgo_first.html");
  std::ifstream later(std::string(KALIMO_SEARCH_FIXTURES) + "/duckduckgo_later.html");
  std::stringstream firstText, laterText;
  firstText << first.rdbuf();
  laterText << later.rdbuf();
  // The saved pages go under the names that the requests will ask for: the first page's next form
  // carries s=10, hence html.s10.
  Page("html.first", firstText.str());
  Page("html.s10", laterText.str());
  app::ResultList results;
  app::FetchResults("feijoada", 2, results);
  // Four results from two pages, fewer than the 16 of level 2, which is why the search keeps
  // following next forms. The third has an empty summary, which must still take its place in the
  // list. Literals such as "f\xE1" "cil" are split because a hex escape would otherwise take the
  // following c as another digit.
  const std::vector<std::string> expected = {
      "Feijoada completa & f\xE1" "cil",
      "A feijoada \xE9 um prato t\xEDpico \x97 feij\xE3o preto <e> carnes.",
      "https://www.receitas.example/feijoada?a=1&b=2",
      "Feijoada \x96 Wikip\xE9" "dia", "Prato brasileiro\x85", "https://pt.wikipedia.example/wiki/Feijoada",
      "Cozinha", "", "http://cozinha.example/busca?q=feij%C3%A3o",
      "Sabores do Brasil", "Receitas", "https://sabores.example/",
  };
  EXPECT_EQ(ResultStrings(results), expected);
  const std::vector<testserver::LoggedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);  // the later page's next form is followed too, to no page
  // The fields are compared decoded and in order: the empty nextParams is sent too, and the &
  // inside vqd must arrive as part of the value and not split it.
  EXPECT_EQ(testserver::FormFields(requests[1].body),
            (std::vector<std::pair<std::string, std::string>>{{"q", "feijoada"}, {"s", "10"}, {"nextParams", ""},
                                                              {"v", "l"}, {"o", "json"}, {"dc", "11"},
                                                              {"api", "d.js"}, {"vqd", "4-1234&5"}, {"kl", "br-pt"}}));
  EXPECT_EQ(requests[2].body, "q=feijoada&s=25&dc=26&vqd=4-99");
  // The third request finds no page, yet it too is followed by a tone.
  EXPECT_EQ(BeepsPlayed(), 3);
}

TEST_F(ServicesTest, AnAddressIsNeverListedTwice) {
  testserver::StandInServer server(Pages());
  UseService(SearchService::kSearxng, server);
  // Page 2 repeats two of page 1's addresses among new ones; page 3 only repeats.
  Page("search.pageno1", SearxngPage(1, 5));
  // Lists results 4 to 9: T4 and T5 are repeats and T6 to T9 are new, which makes 5 + 4 = 9 in
  // all. Level 4 would take 32, so it is the third page, with nothing but repeats, that stops the
  // search.
  Page("search.pageno2", "{\"results\":" + JsonResults(4, 6, "content") + "}");
  Page("search.pageno3", SearxngPage(1, 9));
  app::ResultList results;
  app::FetchResults("rio", 4, results);
  ExpectNumberedResults(results, 9);
  EXPECT_EQ(server.Requests().size(), 3u);  // a page with nothing new ends the search
}

TEST_F(ServicesTest, RefusalsAreAnnounced) {
  // DuckDuckGo also refuses with status 202, or with an ordinary 200 page that holds a challenge,
  // so the status alone is not enough to tell. The page field is only a marker: "challenge"
  // selects the saved page, and anything else serves "{}".
  const struct {
    SearchService service;
    std::string file;
    std::string page;
    int status;
    std::string message;
  } cases[] = {
      {SearchService::kDuckDuckGo, "html.first", "", 202, "O DuckDuckGo recusou seu pedido."},
      {SearchService::kDuckDuckGo, "html.first", "", 403, "O DuckDuckGo recusou seu pedido."},
      {SearchService::kDuckDuckGo, "html.first", "", 429, "O DuckDuckGo recusou seu pedido."},
      {SearchService::kDuckDuckGo, "html.first", "challenge", 200, "O DuckDuckGo recusou seu pedido."},
      {SearchService::kSearxng, "search.pageno1", "", 403, "O SearXNG recusou seu pedido."},
      {SearchService::kSearxng, "search.pageno1", "", 429, "O SearXNG recusou seu pedido."},
      {SearchService::kBrave, "res_v1_web_search.offset0", "", 401, "O Brave recusou seu pedido."},
      {SearchService::kBrave, "res_v1_web_search.offset0", "", 403, "O Brave recusou seu pedido."},
      {SearchService::kBrave, "res_v1_web_search.offset0", "", 429, "O Brave recusou seu pedido."},
  };
  std::ifstream challengeFile(std::string(KALIMO_SEARCH_FIXTURES) + "/duckduckgo_challenge.html");
  std::stringstream challenge;
  challenge << challengeFile.rdbuf();
  for (const auto& c : cases) {
    testserver::StandInServer server(Pages());
    UseService(c.service, server);
    // Empties the folder so that no page or status file of the previous case is served in this
    // one. The folder is made again under the same path, the one the server was given.
    std::filesystem::remove_all(Pages());
    std::filesystem::create_directories(Pages());
    Page(c.file, c.page == "challenge" ? challenge.str() : "{}", c.status);
    // Several cases expect the same sentence, so one left on the screen by the case before would
    // hide a missing announcement.
    console::ClrScr();
    platform::CaptureClear();
    app::ResultList results;
    app::FetchResults("rio", 2, results);
    EXPECT_TRUE(results.empty()) << c.message << c.status;
    EXPECT_TRUE(ScreenShows(c.message)) << c.message << c.status;
    // Level 2 could ask for more pages; a refusal ends the search after one request, without a
    // retry.
    EXPECT_EQ(server.Requests().size(), 1u) << c.message << c.status;
    EXPECT_EQ(BeepsPlayed(), 1) << c.message << c.status;
  }
}

TEST_F(ServicesTest, AFailureAfterAGoodPageKeepsItsResultsAndIsTold) {
  testserver::StandInServer server(Pages());
  UseService(SearchService::kSearxng, server);
  // 8 of the 24 results that level 3 allows, so the second page is asked for and its failure is
  // met.
  Page("search.pageno1", SearxngPage(1, 8));
  Page("search.pageno2", "erro", 500);
  app::ResultList results;
  EXPECT_EQ(app::FetchResults("rio", 3, results), app::SearchOutcome::kDone);
  ExpectNumberedResults(results, 8);  // results of earlier pages stay
  EXPECT_EQ(BeepsPlayed(), 2);
  // Error 500 gets a sentence with its number, not the one for refusals. The check that "recusou"
  // is absent has to come before the second search, which puts that word on the screen.
  EXPECT_TRUE(ScreenShows("O SearXNG n\xE3o p\xF4" "de atender o pedido (erro 500)."));
  EXPECT_FALSE(ScreenShows("recusou"));
  // A refusal after a good page keeps the good page too.
  Page("search.pageno2", "", 429);
  results.clear();
  app::FetchResults("rio", 3, results);
  ExpectNumberedResults(results, 8);
  EXPECT_TRUE(ScreenShows("O SearXNG recusou seu pedido."));
}

// Each way of failing to reach a service is told by its kind, naming the service, the search
// counts as failed (so "nothing found" is not said), and the cause goes to the log.
TEST_F(ServicesTest, ConnectionFailuresAreToldByKind) {
  testserver::StandInServer server(Pages());
  Page("search.pageno1", "{}");
  Page("search.pageno1.delay", "600");  // accepts, and never answers
  const struct {
    std::string address;
    std::string sentence;
  } cases[] = {
      {"http://127.0.0.1:" + Number(testserver::UnusedPort()) + "/search", "o servidor n\xE3o respondeu."},
      {"http://searx.invalid/search", "sem conex\xE3o com a internet."},
      {"ftp://searx.example/search", "o endere\xE7o nas configura\xE7\xF5" "es n\xE3o \xE9 um endere\xE7o da internet."},
      {server.Base() + "/search", "o servidor n\xE3o respondeu."},
  };
  for (const auto& c : cases) {
    // The shortest time limit, so that the silent server is given up after 5 s.
    std::ofstream(home_ + "/kalimo/KALIMO.INI") << "[KALIMO]\nTIMEOUT_REDE=1\n[TAVIREL]\nSERVICO=SEARXNG\nENDERECO="
                                                << c.address << "\n";
    console::ClrScr();
    platform::CaptureClear();
    app::ResultList results;
    EXPECT_EQ(app::FetchResults("rio", 1, results), app::SearchOutcome::kFailed) << c.address;
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(ScreenShows("N\xE3o consegui me conectar ao SearXNG: " + c.sentence)) << c.address;
  }
  // Read once after the loop, because the log gathers the causes of all the cases.
  const std::string log = ReadText(home_ + "/state/kalimo/tavirel.log");
  EXPECT_NE(log.find("SearXNG: connection failed: "), std::string::npos) << log;
  EXPECT_NE(log.find("timed out"), std::string::npos) << log;  // libcurl's own words for the silent one
}

// While a request waits, a soft sound is heard at least every 2 s after the first second; Esc
// gives the search up at once and is taken from the keys.
TEST_F(ServicesTest, AWaitIsHeardAndEscGivesItUp) {
  testserver::StandInServer server(Pages());
  UseService(SearchService::kSearxng, server);
  Page("search.pageno1", SearxngPage(1, 8));
  Page("search.pageno1.delay", "4.5");
  app::ResultList results;
  EXPECT_EQ(app::FetchResults("rio", 1, results), app::SearchOutcome::kDone);
  ExpectNumberedResults(results, 8);
  // After 1 s, 2.25 s and 3.5 s of the 4.5 s wait (a busy machine may add one as the answer
  // comes in).
  const std::vector<uint8_t> tick(speech::WaitingSound + 44, speech::WaitingSound + sizeof speech::WaitingSound);
  EXPECT_GE(CountOccurrences(platform::CapturedBytes(), tick), 3);
  EXPECT_LE(CountOccurrences(platform::CapturedBytes(), tick), 4);

  // Longer than the 10 s allowed below, so the check on the time passes only if the key ended the
  // wait and not the answer.
  Page("search.pageno1.delay", "20");
  // Drops the first search's tone and waiting sounds, so that the count of 0 below speaks of the
  // cancelled search alone.
  platform::CaptureClear();
  // FetchResults blocks this thread, so the key has to come from another one. It is pressed after
  // 1.5 s, well inside the wait. The thread refers to no local variable, so it can be detached.
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    platform::HeadlessPress(platform::vk::kEscape, 0, 27);
  }).detach();
  const auto started = std::chrono::steady_clock::now();
  results.clear();
  EXPECT_EQ(app::FetchResults("rio", 1, results), app::SearchOutcome::kCancelled);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));  // not the server's 20 s
  EXPECT_TRUE(results.empty());
  EXPECT_FALSE(console::KeyPressed());  // Esc was taken: it must not answer the next question
  // A search given up with Esc ends without a tone, unlike one that fails to connect.
  EXPECT_EQ(BeepsPlayed(), 0);
}

TEST_F(ServicesTest, ThePageOfEveryEngineFailingIsTheServiceFailing) {
  testserver::StandInServer server(Pages());
  UseService(SearchService::kSearxng, server);
  // An empty result list beside failed engines counts as a failure, not as "nothing found". The
  // engines are listed with their reasons: "timeout" is translated to "tempo esgotado", while
  // "CAPTCHA" stays as it is.
  Page("search.pageno1", "{\"query\":\"rio\",\"results\":[],\"unresponsive_engines\":[[\"duckduckgo\",\"CAPTCHA\"],"
                         "[\"google\",\"timeout\"],[\"brave\",\"Suspended: access denied\"]]}");
  app::ResultList results;
  EXPECT_EQ(app::FetchResults("rio", 1, results), app::SearchOutcome::kFailed);
  EXPECT_TRUE(ScreenShows("O SearXNG n\xE3o conseguiu buscar: duckduckgo, CAPTCHA; google, tempo esgotado; brave,"));
  // With results beside a failed engine, the page is read as usual.
  Page("search.pageno1", "{\"results\":" + JsonResults(1, 3, "content") +
                             ",\"unresponsive_engines\":[[\"google\",\"timeout\"]]}");
  results.clear();
  EXPECT_EQ(app::FetchResults("rio", 1, results), app::SearchOutcome::kDone);
  ExpectNumberedResults(results, 3);
}

TEST_F(ServicesTest, OnlyWebAddressesAreListed) {
  testserver::StandInServer server(Pages());
  UseService(SearchService::kSearxng, server);
  std::string items;
  for (const char* url : {"javascript:alert(1)", "file:///etc/passwd", "data:text/html,oi", "", "HTTPS://r1.br/",
                          "ftp://r2.br/", "http://r3.br/"}) {
    if (!items.empty()) items += ",";
    items += std::string("{\"title\":\"T\",\"content\":\"C\",\"url\":\"") + url + "\"}";
  }
  Page("search.pageno1", "{\"results\":[" + items + "]}");
  app::ResultList results;
  app::FetchResults("rio", 1, results);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].url, "HTTPS://r1.br/");
  EXPECT_EQ(results[1].url, "http://r3.br/");
}

// SERVICO as a list: a service that refuses, cannot be reached or is not set up is said and
// the next one asked; each has its own ENDERECO_<SERVICO>, a lone ENDERECO no longer serves.
TEST_F(ServicesTest, AListOfServicesAskedInTurn) {
  testserver::StandInServer server(Pages());
  Page("html.first", "", 403);
  Page("w_api.php.sroffset0", WikipediaPage(1, 9, -1));
  Settings("SERVICO=DuckDuckGo, searxng ,Wikipedia\nENDERECO=" + server.Base() + "/nothing\nENDERECO_DUCKDUCKGO=" +
           server.Base() + "/html/\nENDERECO_WIKIPEDIA=" + server.Base() + "/w/api.php\n");
  EXPECT_EQ(app::ReadSearchServices(),
            (std::vector<SearchService>{SearchService::kDuckDuckGo, SearchService::kSearxng, SearchService::kWikipedia}));
  // With a list, the messages name its first service.
  EXPECT_EQ(app::GetMessageText(app::ServiceMessageKey(app::MessageKey::QBINIC)), "Acesso r\xE1pido ao DuckDuckGo - v.");
  app::ResultList results;
  EXPECT_EQ(app::FetchResults("site:br rio", 1, results), app::SearchOutcome::kDone);
  // Wikipedia offers 9 articles and level 1 keeps 8.
  ASSERT_EQ(results.size(), 8u);
  EXPECT_EQ(results[0].title, "T1");
  EXPECT_EQ(results[0].summary, "C1");
  EXPECT_TRUE(ScreenShows("O DuckDuckGo recusou seu pedido."));
  EXPECT_TRUE(ScreenShows("Buscando no SearXNG."));
  EXPECT_TRUE(ScreenShows("Falta o endere\xE7o do SearXNG"));  // ENDERECO alone is not its address
  EXPECT_TRUE(ScreenShows("Buscando na Wikip\xE9" "dia."));
  const std::vector<testserver::LoggedRequest> requests = server.Requests();
  // One request to DuckDuckGo and one to Wikipedia; SearXNG, without an address, sends none.
  ASSERT_EQ(requests.size(), 2u);
  // Wikipedia has no sites to keep to: the Brazil question adds nothing there.
  EXPECT_EQ(requests[1].target,
            "/w/api.php?action=query&list=search&srsearch=rio&srlimit=8&sroffset=0&format=json&utf8=1");

  // Every service failing: the search failed, and each said why.
  Page("w_api.php.sroffset0", "{\"error\":{\"code\":\"ratelimited\",\"info\":\"slow down\"}}");
  // Only Wikipedia's page had to change: DuckDuckGo's page still has its 403 and SearXNG still has
  // no address. The error comes inside a JSON answer, so here the refusal is read from its code,
  // "ratelimited", and not from an HTTP status.
  console::ClrScr();
  results.clear();
  EXPECT_EQ(app::FetchResults("rio", 1, results), app::SearchOutcome::kFailed);
  EXPECT_TRUE(ScreenShows("A Wikip\xE9" "dia recusou seu pedido."));
}

TEST_F(ServicesTest, MissingKeyOrAddressIsSaidAndNothingAsked) {
  testserver::StandInServer server(Pages());
  Page("res_v1_web_search.offset0", BravePage(1, 3, false));
  // An address of blanks counts as missing. Brave is given its address but no key, which shows
  // that the key alone is enough to stop the search.
  const struct {
    std::string settings;
    std::string message;
  } cases[] = {
      {"SERVICO=SEARXNG\n", "Falta o endere\xE7o do SearXNG"},
      {"SERVICO=searxng\nENDERECO=  \n", "Falta o endere\xE7o do SearXNG"},
      {"SERVICO=BRAVE\nENDERECO=" + server.Base() + "/res/v1/web/search\n", "Falta a chave do Brave"},
  };
  for (const auto& c : cases) {
    Settings(c.settings);
    console::ClrScr();
    platform::CaptureClear();
    app::ResultList results;
    app::FetchResults("rio", 1, results);
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(ScreenShows(c.message)) << c.settings;
    // The tone belongs to a request, so a search that stops before asking makes none.
    EXPECT_EQ(BeepsPlayed(), 0) << c.settings;
  }
  EXPECT_TRUE(server.Requests().empty());
  // The key from the environment when the settings have none.
  setenv("BRAVE_API_KEY", "chave-do-ambiente", 1);
  // The settings are still those of the last case, Brave without CHAVE, so the environment
  // variable is the only thing that has changed since the search was turned down.
  app::ResultList results;
  app::FetchResults("rio", 1, results);
  EXPECT_EQ(results.size(), 3u);
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].Header("X-Subscription-Token"), "chave-do-ambiente");
  unsetenv("BRAVE_API_KEY");
}

// A lone ENDERECO serves the first service of the list, the one the question names, also with
// the installed list; the service's own key still comes first.
TEST_F(ServicesTest, ALoneAddressServesTheFirstServiceOfTheList) {
  testserver::StandInServer server(Pages());
  Page("html.first", DuckDuckGoPage(1, 8, -1));
  Settings("SERVICO=DUCKDUCKGO,WIKIPEDIA\nENDERECO=" + server.Base() + "/html/\n");
  EXPECT_EQ(app::ReadServiceSettings(SearchService::kDuckDuckGo).endpoint, server.Base() + "/html/");
  // Wikipedia comes second, so the lone ENDERECO does not reach it and it keeps its built-in
  // address.
  EXPECT_EQ(app::ReadServiceSettings(SearchService::kWikipedia).endpoint, "https://pt.wikipedia.org/w/api.php");
  app::ResultList results;
  EXPECT_EQ(app::FetchResults("rio", 1, results), app::SearchOutcome::kDone);
  ExpectNumberedResults(results, 8);
  // The lone address now leads nowhere, so the endpoint read below can only come from
  // ENDERECO_DUCKDUCKGO.
  Settings("SERVICO=DUCKDUCKGO,WIKIPEDIA\nENDERECO=http://outro.invalid/\nENDERECO_DUCKDUCKGO=" + server.Base() +
           "/html/\n");
  EXPECT_EQ(app::ReadServiceSettings(SearchService::kDuckDuckGo).endpoint, server.Base() + "/html/");
}

TEST_F(ServicesTest, ServiceSettingsAndTheMessagesThatNameIt) {
  // A missing or unknown SERVICO falls back to Google. Capitals and the blanks around a name make
  // no difference, and the messages use the service's own spelling, not that of the settings.
  const struct {
    std::string servico;
    SearchService service;
    std::string greeting;
    std::string prompt;
  } cases[] = {
      {"", SearchService::kGoogle, "Acesso r\xE1pido ao Google - v.", "Google - o que voc\xEA deseja buscar? "},
      {"SERVICO=bing\n", SearchService::kGoogle, "Acesso r\xE1pido ao Google - v.", "Google - o que voc\xEA deseja buscar? "},
      {"SERVICO=google\n", SearchService::kGoogle, "Acesso r\xE1pido ao Google - v.", "Google - o que voc\xEA deseja buscar? "},
      {"SERVICO= DuckDuckGo \n", SearchService::kDuckDuckGo, "Acesso r\xE1pido ao DuckDuckGo - v.",
       "DuckDuckGo - o que voc\xEA deseja buscar? "},
      {"SERVICO=searxng\n", SearchService::kSearxng, "Acesso r\xE1pido ao SearXNG - v.",
       "SearXNG - o que voc\xEA deseja buscar? "},
      {"SERVICO=Brave\n", SearchService::kBrave, "Acesso r\xE1pido ao Brave - v.", "Brave - o que voc\xEA deseja buscar? "},
  };
  for (const auto& c : cases) {
    Settings(c.servico);
    EXPECT_EQ(app::ReadSearchService(), c.service) << c.servico;
    EXPECT_EQ(app::GetMessageText(app::ServiceMessageKey(app::MessageKey::QBINIC)), c.greeting) << c.servico;
    EXPECT_EQ(app::GetMessageText(app::ServiceMessageKey(app::MessageKey::QBOQUE)), c.prompt) << c.servico;
    // A message that does not name the service keeps its key, whichever service is set.
    EXPECT_EQ(app::ServiceMessageKey(app::MessageKey::QBNAOACH), app::MessageKey::QBNAOACH);
  }
  // The services' own addresses, and the time limit from TIMEOUT_REDE (microseconds).
  Settings("");
  EXPECT_EQ(app::ReadServiceSettings(SearchService::kDuckDuckGo).endpoint, "https://html.duckduckgo.com/html/");
  EXPECT_EQ(app::ReadServiceSettings(SearchService::kBrave).endpoint, "https://api.search.brave.com/res/v1/web/search");
  // SearXNG has no built-in address, which is why a search without ENDERECO stops with a message.
  EXPECT_EQ(app::ReadServiceSettings(SearchService::kSearxng).endpoint, "");
  EXPECT_EQ(app::ReadServiceSettings(SearchService::kSearxng).timeoutSeconds, 30);
  // The value is turned into whole seconds, rounded up: 12000001 gives 13. Small values are raised
  // to 5, so 20000, a fiftieth of a second, gives 5. Text and negative numbers count as not set
  // and give the default of 30.
  const struct {
    std::string value;
    int seconds;
  } limits[] = {{"90000000", 90}, {"20000", 5}, {"abc", 30}, {"-3", 30}, {"12000001", 13}};
  for (const auto& l : limits) {
    std::ofstream(home_ + "/kalimo/KALIMO.INI") << "[KALIMO]\nTIMEOUT_REDE=" << l.value << "\n[TAVIREL]\nPROXY=http://p:3128\n";
    const app::ServiceSettings read = app::ReadServiceSettings(SearchService::kSearxng);
    EXPECT_EQ(read.timeoutSeconds, l.seconds) << l.value;
    EXPECT_EQ(read.proxy, "http://p:3128");
  }
}

TEST_F(ServicesTest, ProxyFromTheSettings) {
  testserver::StandInServer proxy(Pages());
  Settings("SERVICO=SEARXNG\nENDERECO=http://searx.invalid/search\nPROXY=" + proxy.Base() + "\n");
  app::ResultList results;
  app::FetchResults("rio", 1, results);
  const std::vector<testserver::LoggedRequest> requests = proxy.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target.rfind("http://searx.invalid/search?q=rio&format=json", 0), 0u) << requests[0].target;
}

class SecureServicesTest : public ServicesTest {
 protected:
  // googletest calls this once, before the first test of this suite, so the test authority is in
  // place before any request is made.
  static void SetUpTestSuite() { testserver::TrustOnlyTestAuthority(testserver::MakeTestCertificates()); }
};

TEST_F(SecureServicesTest, SearxngOverVerifiedTls) {
  const testserver::TestCertificates& certificates = testserver::MakeTestCertificates();
  {
    // The block ends this server before the next one starts. The server gets a pointer to the
    // certificate, so the certificates are held outside the block.
    testserver::StandInServer server(Pages(), &certificates.localhost);
    UseService(SearchService::kSearxng, server);
    Page("search.pageno1", SearxngPage(1, 10));
    app::ResultList results;
    app::FetchResults("rio", 1, results);
    ExpectNumberedResults(results, 8);
  }
  // The good page is still in the folder, so results would appear if the certificate were
  // accepted.
  testserver::StandInServer rogue(Pages(), &certificates.untrusted);
  UseService(SearchService::kSearxng, rogue);
  platform::CaptureClear();
  app::ResultList results;
  EXPECT_EQ(app::FetchResults("rio", 1, results), app::SearchOutcome::kFailed);
  EXPECT_TRUE(results.empty());
  EXPECT_TRUE(ScreenShows("N\xE3o consegui me conectar ao SearXNG: o certificado do servidor n\xE3o \xE9 v\xE1lido."));
  EXPECT_TRUE(rogue.Requests().empty());  // the query never went out
  // The failed connection still gets its one tone; the capture was cleared above, so the first
  // search's tone is not in this count.
  EXPECT_EQ(BeepsPlayed(), 1);
}

// A stalled service and a window message meanwhile: 0 after a close, 255 after Ctrl+Break's
// quit request.
using ServicesWaitDeathTest = ServicesTest;

// The suite has its own name because googletest runs suites ending in DeathTest before the others,
// when fewer threads are about to disturb the fork.
TEST_F(ServicesWaitDeathTest, StalledServiceEndsOnCloseOrBreak) {
  // In the fast style the child is forked and goes straight into the statement, so it keeps the
  // settings and the server address prepared here.
  GTEST_FLAG_SET(death_test_style, "fast");
  testserver::StandInServer server(Pages());
  Settings("SERVICO=SEARXNG\nENDERECO=" + server.Base() + "/slow?seconds=20\n");
  const struct {
    const char* name;
    platform::Message message;
    int exitCode;
  } cases[] = {
      {"close", platform::Message{platform::kMsgClose, 0, 0}, 0},
      {"quit", platform::Message{platform::kMsgQuit, 0, 0}, 255},
      {"Ctrl+Break", platform::Message{platform::kMsgKeyDown, platform::vk::kCancel, platform::kModCtrl}, 255},
  };
  for (const auto& c : cases) {
    // The statement runs in a child process, so ending the program there leaves the test itself
    // running. The thread must be started inside it, because a fork carries over only the calling
    // thread. The message is copied into the detached thread. 99 differs from both expected codes,
    // so a search that simply returns can't pass.
    EXPECT_EXIT(
        {
          std::thread([m = c.message] {
            // Gives the search time to start its request, so that the message arrives during the
            // 20 s wait and not before it.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            platform::PostMessage(m);
          }).detach();
          app::ResultList results;
          app::FetchResults("rio", 1, results);
          std::exit(99);  // the search ended before the message was handled
        },
        testing::ExitedWithCode(c.exitCode), "")
        << c.name;
  }
}

}  // namespace
