// The answer parsing on its own: the wrapper, the refusal test and the result extraction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/search.h"
#include "app/search_line_client.h"
#include "app/result_strings.h"

namespace {

TEST(SearchAnswer, UnwrapKeepsTextBetweenFirstOpenAndLastClose) {
  const struct {
    std::string body;
    std::string text;
  } cases[] = {
      {"response({})", "{}"},      {"x(a(b)c)d;\n", "a(b)c"}, {"({\"t\":\")\"}", "{\"t\":\""},
      {"no wrapper", ""},          {"response(", ""},         {"response({} ", ""},
      {"()", ""},                  {"((", ""},                {")(", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(app::UnwrapAnswer(c.body), c.text) << c.body;
}

TEST(SearchAnswer, RefusalNeedsTheExactStart) {
  EXPECT_TRUE(app::IsRefusal("{\"responseData\": null, \"responseStatus\": 403}"));
  EXPECT_TRUE(app::IsRefusal("{\"responseData\": null"));
  EXPECT_FALSE(app::IsRefusal("{\"responseData\":null}"));
  EXPECT_FALSE(app::IsRefusal(" {\"responseData\": null}"));
  EXPECT_FALSE(app::IsRefusal("{\"responseData\": nul"));
  EXPECT_FALSE(app::IsRefusal(""));
}

TEST(SearchAnswer, EveryElementAddsOneResult) {
  // Elements that are not objects, and members of other types, still take their places.
  app::ResultList results{{"earlier", "", ""}};
  const int count = app::AppendPageResults(
      "{\"responseData\":{\"results\":[1,\"x\",null,{\"title\":true,\"content\":[\"a\"],\"url\":{}}]}}", results);
  EXPECT_EQ(count, 4);
  const std::vector<std::string> expected = {"earlier", "", "", "", "", "", "", "", "", "", "", "", "true", "", ""};
  EXPECT_EQ(ResultStrings(results), expected);
}

TEST(SearchAnswer, CountIsTheArrayLength) {
  // More than a page's worth is taken as it comes; the caller decides what follows.
  std::string items;
  for (int i = 0; i < 10; ++i) items += std::string(i ? "," : "") + "{\"title\":\"t\"}";
  app::ResultList results;
  EXPECT_EQ(app::AppendPageResults("{\"responseData\":{\"results\":[" + items + "]}}", results), 10);
  EXPECT_EQ(ResultStrings(results).size(), 30u);
}

TEST(SearchAnswer, TextThatIsNotOneValueGivesNothing) {
  for (const char* text : {"", "{", "{} {}", "[]", "null", "{\"responseData\":{\"results\":[]}} x",
                           "{\"responseData\":[],\"results\":[]}", "{\"responseData\":{\"results\":\"x\"}}"}) {
    app::ResultList results;
    EXPECT_EQ(app::AppendPageResults(text, results), 0) << text;
    EXPECT_TRUE(results.empty()) << text;
  }
}

struct MemberCase {
  const char* text;
  std::vector<std::string> results;
};

// The page is read as one whole document would be: the last of repeated members counts,
// members elsewhere that share a name do not, numbers read as they are written.
TEST(SearchAnswer, MembersAsAWholeDocumentGivesThem) {
  const MemberCase cases[] = {
      {R"({"responseData":{"results":[{"title":"a"}]},"responseData":null})", {}},
      {R"({"responseData":null,"responseData":{"results":[{"title":"a"}]}})", {"a", "", ""}},
      {R"({"responseData":{"results":[{"title":"a"}],"results":{}}})", {}},
      {R"({"responseData":{"results":[],"results":[{"url":"u"}]}})", {"", "", "u"}},
      {R"({"responseData":{"results":[{"title":"a","title":"b"}]}})", {"b", "", ""}},
      {R"({"responseData":{"results":[{"title":"a","title":{"x":"y"}}]}})", {"", "", ""}},
      {R"({"responseData":{"results":[{"title":"a","more":{"results":[{"title":"z"}]}}]}})", {"a", "", ""}},
      {R"({"x":{"responseData":{"results":[{"title":"a"}]}},"responseData":{"results":[]}})", {}},
      {R"({"responseData":{"results":[{"title":1.5,"content":1e2,"url":-3}]}})", {"1.5", "100.0", "-3"}},
      {R"({"responseData":{"results":[{"title":18446744073709551615,"content":false}]}})",
       {"18446744073709551615", "false", ""}},
  };
  for (const MemberCase& c : cases) {
    app::ResultList results;
    EXPECT_EQ(app::AppendPageResults(c.text, results), static_cast<int>(c.results.size() / 3)) << c.text;
    EXPECT_EQ(ResultStrings(results), c.results) << c.text;
  }
}

}  // namespace
