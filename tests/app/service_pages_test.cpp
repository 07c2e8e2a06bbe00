// The readers of the newer services' answers on small fixtures in each service's own format:
// DuckDuckGo's HTML page (sponsored blocks, redirect links, entities, the forms of the page
// navigation, the bot check, the service's own end of results), SearXNG's, Brave's and
// Wikipedia's JSON.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/search_pages.h"
#include "app/search_services.h"
#include "net/http.h"

namespace {

std::string Fixture(const std::string& name) {
  std::ifstream file(std::string(KALIMO_SEARCH_FIXTURES) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  EXPECT_FALSE(text.str().empty()) << name;
  return text.str();
}

TEST(DuckDuckGoPage, ResultsOfARealisticPage) {
  const app::ServicePage page = app::ReadDuckDuckGoPage(Fixture("duckduckgo_first.html"));
  ASSERT_EQ(page.results.size(), 3u);  // the sponsored block is not among them
  // Text comes back as a fragment for the cleaner: entities resolved by the parser, a bare
  // "&" and "<" escaped again, highlighting tags kept without attributes.
  EXPECT_EQ(page.results[0].title, "Feijoada completa &amp; <b>f\xC3\xA1" "cil</b>");
  EXPECT_EQ(page.results[0].content,
            "A <b>feijoada</b> \xC3\xA9 um prato t\xC3\xADpico \xE2\x80\x94 feij\xC3\xA3o preto &lt;e&gt; carnes.");
  EXPECT_EQ(page.results[0].url, "https://www.receitas.example/feijoada?a=1&b=2");
  // Attribute order and extra classes do not matter.
  EXPECT_EQ(page.results[1].title, "Feijoada \xE2\x80\x93 Wikip\xC3\xA9" "dia");
  EXPECT_EQ(page.results[1].url, "https://pt.wikipedia.example/wiki/Feijoada");
  // uddg need not come first; its value is decoded once, not twice.
  EXPECT_EQ(page.results[2].title, "Cozinha");
  EXPECT_EQ(page.results[2].content, "");
  EXPECT_EQ(page.results[2].url, "http://cozinha.example/busca?q=feij%C3%A3o");
  EXPECT_FALSE(page.refused);
}

TEST(DuckDuckGoPage, NextFormFieldForField) {
  const app::ServicePage first = app::ReadDuckDuckGoPage(Fixture("duckduckgo_first.html"));
  ASSERT_TRUE(first.hasNext);
  const app::FormFields expected = {{"q", "feijoada"}, {"s", "10"},   {"nextParams", ""}, {"v", "l"},
                                    {"o", "json"},     {"dc", "11"},  {"api", "d.js"},    {"vqd", "4-1234&5"},
                                    {"kl", "br-pt"}};
  EXPECT_EQ(first.nextForm, expected);
  // A later page has a "previous" form too; only the forward one counts, wherever its
  // button stands, and an unchecked box is not sent.
  const app::ServicePage later = app::ReadDuckDuckGoPage(Fixture("duckduckgo_later.html"));
  ASSERT_TRUE(later.hasNext);
  EXPECT_EQ(later.nextForm, (app::FormFields{{"q", "feijoada"}, {"s", "25"}, {"dc", "26"}, {"vqd", "4-99"}}));
  ASSERT_EQ(later.results.size(), 1u);
  EXPECT_EQ(later.results[0].url, "https://sabores.example/");
}

TEST(DuckDuckGoPage, LastPagesChallengeAndRubbish) {
  const std::string onlyPrevious =
      "<div class=nav-link><form><input type=submit value='&lt; Previous'><input type=hidden name=s value=0>"
      "</form></div><div class='result'><a class=result__a href='https://a.example/'>A</a></div>";
  app::ServicePage page = app::ReadDuckDuckGoPage(onlyPrevious);
  EXPECT_FALSE(page.hasNext);
  EXPECT_EQ(page.results.size(), 1u);

  page = app::ReadDuckDuckGoPage(Fixture("duckduckgo_challenge.html"));
  EXPECT_TRUE(page.refused);
  EXPECT_TRUE(page.results.empty());

  for (const std::string& rubbish : {std::string(), std::string("\0\xFF<<>>&&", 8), std::string("<div class='result'>"),
                                    std::string("{\"results\": []}")}) {
    page = app::ReadDuckDuckGoPage(rubbish);
    EXPECT_FALSE(page.hasNext);
    EXPECT_FALSE(page.refused);
  }
  // A result block whose link is missing still reads, with no address.
  page = app::ReadDuckDuckGoPage("<div class='result'><a class='result__snippet'>s</a></div>");
  ASSERT_EQ(page.results.size(), 1u);
  EXPECT_EQ(page.results[0].url, "");
  EXPECT_EQ(page.results[0].content, "s");
}

TEST(DuckDuckGoPage, ScriptsInTitlesAndButtonsThatAreElements) {
  const app::ServicePage page = app::ReadDuckDuckGoPage(
      "<div class='result'><a class='result__a' href='https://a.example/'>Um<script>var x = '<b>';</script>"
      "<style>b{}</style><br>Dois <i></i>&lt;tr&gt;</a></div>"
      "<div class=nav-link><form><input type=hidden name=s value=30>"
      "<button type=submit name=ir value=1>Pr\xC3\xB3xima</button><button type=button>Mais</button></form></div>");
  ASSERT_EQ(page.results.size(), 1u);
  EXPECT_EQ(page.results[0].title, "Um<br>Dois <i>&lt;tr&gt;");
  ASSERT_TRUE(page.hasNext);
  EXPECT_EQ(page.nextForm, (app::FormFields{{"s", "30"}, {"ir", "1"}}));
}

TEST(DuckDuckGoPage, RedirectLinks) {
  const struct {
    std::string href;
    std::string url;
  } cases[] = {
      {"//duckduckgo.com/l/?uddg=https%3A%2F%2Fa.example%2Fx%20y&rut=1", "https://a.example/x y"},
      {"https://duckduckgo.com/l/?kh=-1&uddg=http%3A%2F%2Fb.example%2F", "http://b.example/"},
      {"//duckduckgo.com/l/?rut=1", "https://duckduckgo.com/l/?rut=1"},  // nothing to decode
      {"//example.org/page", "https://example.org/page"},
      {"https://c.example/?uddg=x", "https://c.example/?uddg=x"},  // not the redirect
      {"https://evil.example/duckduckgo.com/l/?uddg=x", "https://evil.example/duckduckgo.com/l/?uddg=x"},
  };
  for (const auto& c : cases) EXPECT_EQ(app::DecodeDuckDuckGoUrl(c.href), c.url) << c.href;
}

TEST(SearxngPage, ResultsAsPlainText) {
  const app::ServicePage page = app::ReadSearxngPage(Fixture("searxng.json"));
  ASSERT_EQ(page.results.size(), 4u);
  // Plain text is escaped, so the cleaner gives it back unchanged.
  EXPECT_EQ(page.results[0].title, "Feijoada &amp; farofa &lt;completa&gt;");
  EXPECT_EQ(page.results[0].content, "Feij\xC3\xA3o preto; carnes \xE2\x80\x94 tudo");
  EXPECT_EQ(page.results[0].url, "https://www.receitas.example/feijoada");
  EXPECT_EQ(page.results[1].content, "");  // null
  EXPECT_EQ(page.results[2].url, "");      // missing
  EXPECT_EQ(page.results[3].title, "");    // not a string
  EXPECT_TRUE(page.hasNext);
  // A key given twice counts with its last value, as the JSON library reads it.
  const app::ServicePage twice = app::ReadSearxngPage(
      "{\"results\": [{\"title\": \"a\"}], \"x\": {\"results\": [{\"title\": \"n\"}]}, "
      "\"results\": [{\"title\": \"b\", \"title\": \"c\"}, {\"url\": \"u\"}]}");
  ASSERT_EQ(twice.results.size(), 2u);
  EXPECT_EQ(twice.results[0].title, "c");
  EXPECT_EQ(twice.results[1].url, "u");
  EXPECT_TRUE(app::ReadSearxngPage("{\"results\": [{\"title\": \"a\"}], \"results\": null}").results.empty());
  for (const char* rubbish : {"", "[]", "{\"results\": {}}", "{\"results\": [1, \"x\"]}", "{\"results\": [", "<html>"}) {
    const app::ServicePage empty = app::ReadSearxngPage(rubbish);
    EXPECT_TRUE(empty.results.empty()) << rubbish;
    EXPECT_FALSE(empty.hasNext) << rubbish;
  }
}

TEST(BravePage, ResultsAndMoreAvailable) {
  const app::ServicePage page = app::ReadBravePage(Fixture("brave.json"));
  ASSERT_EQ(page.results.size(), 2u);
  EXPECT_EQ(page.results[0].title, "Feijoada completa &amp; <strong>f\xC3\xA1" "cil</strong>");
  EXPECT_EQ(page.results[0].content, "A <strong>feijoada</strong> \xC3\xA9 um prato t\xC3\xADpico.");
  EXPECT_EQ(page.results[1].url, "https://pt.wikipedia.example/wiki/Feijoada");
  EXPECT_TRUE(page.hasNext);  // the service says so, though the page is short
  EXPECT_FALSE(app::ReadBravePage("{\"query\": {\"more_results_available\": false}, \"web\": {\"results\": []}}").hasNext);
  // The flag given and then taken back by a second "query": a short page means no more.
  EXPECT_FALSE(app::ReadBravePage("{\"query\": {\"more_results_available\": true}, \"query\": {}, "
                                  "\"web\": {\"results\": [{\"title\": \"a\"}]}}")
                   .hasNext);
  for (const char* rubbish : {"", "{\"web\": []}", "{\"results\": []}", "{\"web\": {\"results\": 3}}", "null"}) {
    EXPECT_TRUE(app::ReadBravePage(rubbish).results.empty()) << rubbish;
  }
}

// DuckDuckGo ends a query's results with a block titled "EOF" that links to another engine,
// and the page after that with a "result--no-result" block: neither is a result, and no page
// is asked after them.
TEST(DuckDuckGoPage, TheServicesOwnEndOfResults) {
  const std::string result = "<div class='result results_links web-result'><h2 class='result__title'><a class='result__a' "
                             "href='https://r1.br/'>R1</a></h2></div>";
  const std::string next = "<div class='nav-link'><form action='/html/' method='post'><input type='submit' "
                           "value='Next'><input type='hidden' name='s' value='10'></form></div>";
  const struct {
    const char* name;
    std::string html;
    std::size_t results;
  } cases[] = {
      {"EOF block", result + "<div class='result results_links web-result'><h2 class='result__title'>"
                             "<a class='result__a' href='https://www.google.com/search?q=rio'> EOF </a></h2></div>" + next, 1},
      {"no-result block", "<div class='result result--no-result'><div class='no-results'>No more results.</div></div>" + next, 0},
  };
  for (const auto& c : cases) {
    const app::ServicePage page = app::ReadDuckDuckGoPage("<html><body>" + c.html + "</body></html>");
    EXPECT_EQ(page.results.size(), c.results) << c.name;
    EXPECT_FALSE(page.hasNext) << c.name;
    EXPECT_TRUE(page.nextForm.empty()) << c.name;
  }
  // A real result that happens to be called EOF, linking to a page, is one.
  const app::ServicePage page = app::ReadDuckDuckGoPage(
      "<div class='result'><a class='result__a' href='https://eof.example/band'>EOF</a></div>" + next);
  ASSERT_EQ(page.results.size(), 1u);
  EXPECT_TRUE(page.hasNext);
}

TEST(SearxngPage, EnginesThatFailed) {
  const app::ServicePage page = app::ReadSearxngPage(
      "{\"results\":[],\"unresponsive_engines\":[[\"duckduckgo\",\"CAPTCHA\"],[\"google\",\"timeout\"],"
      "[\"qwant\"],7,[3,\"x\"],[\"br\u00e1s\",\"Suspended: access denied\"]]}");
  EXPECT_TRUE(page.results.empty());
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"duckduckgo", "CAPTCHA"}, {"google", "timeout"}, {"qwant", ""}, {"br\xC3\xA1s", "Suspended: access denied"}};
  EXPECT_EQ(page.unresponsive, expected);
}

// Brave writes some characters as numeric references, which the cleaner would drop: they are
// resolved, and what would be markup is escaped again.
TEST(BravePage, NumericReferencesResolved) {
  const app::ServicePage page = app::ReadBravePage(
      "{\"web\":{\"results\":[{\"title\":\"McDonald&#x27;s &#8211; <strong>card\u00e1pio</strong>\","
      "\"description\":\"&#60;b&#62; &amp; &#38; &#x26;amp; &#39 fim &#;\",\"url\":\"https://m.br/\"}]}}");
  ASSERT_EQ(page.results.size(), 1u);
  EXPECT_EQ(page.results[0].title, "McDonald's \xE2\x80\x93 <strong>card\xC3\xA1pio</strong>");
  EXPECT_EQ(page.results[0].content, "&lt;b&gt; &amp; &amp; &amp;amp; ' fim &amp;#;");  // a broken one stays as text
}

TEST(WikipediaPage, ArticlesTheirAddressesAndTheNextOffset) {
  const app::ServicePage page = app::ReadWikipediaPage(
      "{\"batchcomplete\":\"\",\"continue\":{\"sroffset\":20,\"continue\":\"-||\"},\"query\":{\"searchinfo\":"
      "{\"totalhits\":5120},\"search\":[{\"ns\":0,\"title\":\"Feijoada\",\"pageid\":37123,\"snippet\":\"A "
      "<span class=\\\"searchmatch\\\">feijoada</span> &quot;completa&quot;\"},{\"ns\":0,\"title\":\"S\u00e3o Paulo "
      "(cidade) & R&D\",\"pageid\":1,\"snippet\":\"\"},{\"ns\":0,\"pageid\":2},\"rubbish\"]}}",
      "https://pt.wikipedia.org/wiki/");
  ASSERT_EQ(page.results.size(), 3u);
  EXPECT_EQ(page.results[0].title, "Feijoada");
  EXPECT_EQ(page.results[0].content, "A <span class=\"searchmatch\">feijoada</span> &quot;completa&quot;");
  EXPECT_EQ(page.results[0].url, "https://pt.wikipedia.org/wiki/Feijoada");
  EXPECT_EQ(page.results[1].title, "S\xC3\xA3o Paulo (cidade) &amp; R&amp;D");
  EXPECT_EQ(page.results[1].url, "https://pt.wikipedia.org/wiki/S%C3%A3o_Paulo_(cidade)_%26_R%26D");
  EXPECT_EQ(page.results[2].url, "");  // no title, no article: not a result the list keeps
  EXPECT_TRUE(page.hasNext);
  EXPECT_EQ(page.nextForm, (app::FormFields{{"sroffset", "20"}}));
  EXPECT_FALSE(page.refused);

  const struct {
    const char* json;
    bool refused;
  } others[] = {
      {"{\"error\":{\"code\":\"ratelimited\",\"info\":\"You've exceeded your rate limit.\"}}", true},
      {"{\"batchcomplete\":\"\",\"query\":{\"search\":[]}}", false},
      {"{\"query\":{\"search\":{}}}", false},
      {"<html>erro</html>", false},
  };
  for (const auto& other : others) {
    const app::ServicePage read = app::ReadWikipediaPage(other.json, "https://pt.wikipedia.org/wiki/");
    EXPECT_TRUE(read.results.empty()) << other.json;
    EXPECT_FALSE(read.hasNext) << other.json;
    EXPECT_EQ(read.refused, other.refused) << other.json;
  }
}

// Valid JSON with an integer too long for 64 bits (a page id, a count) is still read, as other
// JSON readers read it; the number's text inside a string stays as it is.
TEST(ServiceAnswers, IntegersBeyondSixtyFourBitsDoNotLoseTheAnswer) {
  const std::string huge = "123456789012345678901234567890";
  const app::ServicePage wikipedia = app::ReadWikipediaPage(
      "{\"continue\":{\"sroffset\":10},\"query\":{\"searchinfo\":{\"totalhits\":" + huge +
          "},\"search\":[{\"title\":\"N\u00famero " + huge + "\",\"pageid\":-" + huge +
          ",\"size\":1.5e3,\"snippet\":\"\\\"" + huge + "\"}]}}",
      "https://pt.wikipedia.org/wiki/");
  ASSERT_EQ(wikipedia.results.size(), 1u);
  EXPECT_EQ(wikipedia.results[0].title, "N\xC3\xBAmero " + huge);
  EXPECT_EQ(wikipedia.results[0].content, "\"" + huge);
  EXPECT_TRUE(wikipedia.hasNext);
  EXPECT_EQ(app::ReadSearxngPage("{\"number_of_results\":" + huge + ",\"results\":[{\"title\":\"a\",\"url\":\"https://a.br/\"}]}")
                .results.size(),
            1u);
  EXPECT_EQ(app::ReadBravePage("{\"web\":{\"results\":[{\"title\":\"b\",\"age\":" + huge + "}]}}").results.size(), 1u);
  // What no reader takes stays unread.
  EXPECT_TRUE(app::ReadSearxngPage("{\"results\":[{\"title\":\"a\"}],\"x\":1e400}").results.empty());
}

TEST(ServiceText, DecodeAndEscape) {
  EXPECT_EQ(net::UrlDecode("a%20b+c%2Fd%zz%4"), "a b c/d%zz%4");
  EXPECT_EQ(app::EscapeHtml("a & b <c> d;"), "a &amp; b &lt;c&gt; d;");
}

// The page step's judgement of an answer, for each service, with no sound and no server: the
// outcome alone says what happened, and its cause is what the log gets.
TEST(ServiceAnswerJudged, EachAnswerGivesItsVerdict) {
  using app::PageVerdict;
  using app::SearchService;
  const auto response = [](net::HttpError error, long status, std::string body = {}) {
    net::HttpResponse answer;
    answer.error = error;
    answer.status = status;
    answer.body = std::move(body);
    answer.error_text = error == net::HttpError::kNone ? "" : "libcurl's words";
    return answer;
  };
  const std::string searxng = "{\"results\":[{\"title\":\"Caf\u00e9 & p\u00e3o\",\"content\":\"\u4e2d\","
                              "\"url\":\"https://a.example/\"}]}";
  const struct {
    const char* name;
    SearchService service;
    net::HttpResponse answer;
    PageVerdict verdict;
    app::ConnectFailure failure;
    std::string cause;
  } cases[] = {
      {"Esc", SearchService::kSearxng, response(net::HttpError::kCancelled, 0), PageVerdict::kCancelled,
       app::ConnectFailure::kNoAnswer, ""},
      {"no network", SearchService::kDuckDuckGo, response(net::HttpError::kNoNetwork, 0), PageVerdict::kUnreachable,
       app::ConnectFailure::kNoNetwork, "connection failed: libcurl's words"},
      {"certificate", SearchService::kBrave, response(net::HttpError::kTls, 0), PageVerdict::kUnreachable,
       app::ConnectFailure::kCertificate, "connection failed: libcurl's words"},
      {"bad address", SearchService::kSearxng, response(net::HttpError::kBadUrl, 0), PageVerdict::kUnreachable,
       app::ConnectFailure::kBadAddress, "connection failed: libcurl's words"},
      {"silent", SearchService::kWikipedia, response(net::HttpError::kTimeout, 0), PageVerdict::kUnreachable,
       app::ConnectFailure::kNoAnswer, "connection failed: libcurl's words"},
      {"DuckDuckGo's 202", SearchService::kDuckDuckGo, response(net::HttpError::kNone, 202), PageVerdict::kRefused,
       app::ConnectFailure::kNoAnswer, "refused with status 202"},
      {"202 elsewhere fails", SearchService::kSearxng, response(net::HttpError::kNone, 202), PageVerdict::kBadStatus,
       app::ConnectFailure::kNoAnswer, "answered with status 202"},
      {"Brave's bad key", SearchService::kBrave, response(net::HttpError::kNone, 401), PageVerdict::kRefused,
       app::ConnectFailure::kNoAnswer, "refused with status 401"},
      {"server error", SearchService::kWikipedia, response(net::HttpError::kNone, 500), PageVerdict::kBadStatus,
       app::ConnectFailure::kNoAnswer, "answered with status 500"},
      {"Wikipedia's error object", SearchService::kWikipedia,
       response(net::HttpError::kNone, 200, "{\"error\":{\"code\":\"x\"}}"), PageVerdict::kRefused,
       app::ConnectFailure::kNoAnswer, "refused (a bot check or an error answer)"},
      {"results", SearchService::kSearxng, response(net::HttpError::kNone, 200, searxng), PageVerdict::kResults,
       app::ConnectFailure::kNoAnswer, ""},
  };
  for (const auto& c : cases) {
    app::ServiceSettings settings;
    settings.service = c.service;
    settings.endpoint = "https://x.example/w/api.php";
    const app::PageOutcome outcome = app::JudgeServiceAnswer(settings, c.answer);
    EXPECT_EQ(outcome.verdict, c.verdict) << c.name;
    if (c.verdict == PageVerdict::kUnreachable) {
      EXPECT_EQ(outcome.failure, c.failure) << c.name;
    }
    EXPECT_EQ(outcome.cause, c.cause) << c.name;
    EXPECT_EQ(outcome.status, c.verdict == PageVerdict::kBadStatus || c.answer.status >= 400 || c.answer.status == 202
                                  ? c.answer.status
                                  : 0)
        << c.name;
  }
  // Results are cleaned of their markup and keep every letter, in UTF-8.
  app::ServiceSettings settings;
  settings.service = SearchService::kSearxng;
  const app::PageOutcome outcome = app::JudgeServiceAnswer(settings, response(net::HttpError::kNone, 200, searxng));
  ASSERT_EQ(outcome.results.size(), 1u);
  EXPECT_EQ(outcome.results[0], (app::SearchResult{"Caf\xC3\xA9 & p\xC3\xA3o", "\xE4\xB8\xAD", "https://a.example/"}));
}

}  // namespace
