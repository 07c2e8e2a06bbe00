// The message catalogue's reader: the screen text keeps its blanks exactly, and a faulty line is
// named instead of making a wrong table or recording.
#include "message_catalogue.h"

#include <gtest/gtest.h>

namespace {

// The input mixes blanks and a tab as separators, a CRLF ending and a last line with no newline,
// so neither the separator nor the line ending may leak into a text.
TEST(MessageCatalogue, ScreenTextKeepsItsBlanksAndTheSpokenTextIsTrimmed) {
  const messages::ParsedCatalogue catalogue = messages::ParseMessageCatalogue(
      "# comment\n"
      "\n"
      "QBCTLENT  \"       Control-ENTER para navegador,\"   control enter para navegador, \r\n"
      "QBBUSBRA\t\"Busco s\xC3\xB3 no Brasil? \" Busco s\xC3\xB3 no Brasil?");
  ASSERT_TRUE(catalogue.errors.empty()) << testing::PrintToString(catalogue.errors);
  // Stops the test here if an entry is missing, since the checks below index both.
  ASSERT_EQ(catalogue.entries.size(), 2u);
  EXPECT_EQ(catalogue.entries[0].key, "QBCTLENT");
  EXPECT_EQ(catalogue.entries[0].screen, "       Control-ENTER para navegador,");
  // The three blanks before the text and the blank and CR after it go, but the comma stays.
  EXPECT_EQ(catalogue.entries[0].spoken, "control enter para navegador,");
  EXPECT_EQ(catalogue.entries[0].line, 3);
  EXPECT_EQ(catalogue.entries[1].key, "QBBUSBRA");
  EXPECT_EQ(catalogue.entries[1].screen, "Busco s\xC3\xB3 no Brasil? ");
  EXPECT_EQ(catalogue.entries[1].line, 4);
}

TEST(MessageCatalogue, FaultyLinesAreNamedAndLeftOut) {
  const struct {
    const char* line;
    // The whole message is compared, so a change to the parser's wording must be made here as
    // well.
    const char* error;
  } cases[] = {
      {"qbtchau \"Tchau\" tchau", "line 1: \"qbtchau\" is no message key (QB and upper-case letters or digits)"},
      {"XYTCHAU \"Tchau\" tchau", "line 1: \"XYTCHAU\" is no message key (QB and upper-case letters or digits)"},
      {"QBTCHAU Tchau tchau", "line 1: QBTCHAU: the screen text must follow in double quotes"},
      {"QBTCHAU \"Tchau tchau", "line 1: QBTCHAU: the screen text has no closing double quote"},
      {"QBTCHAU \"\" tchau", "line 1: QBTCHAU: the screen text is empty"},
      {"QBTCHAU \"Tchau\"  ", "line 1: QBTCHAU: what the recording says is missing"},
      {"QBTCHAU \"Tchau; at\xC3\xA9\" tchau", "line 1: QBTCHAU: a text holds a semicolon"},
  };
  for (const auto& c : cases) {
    const messages::ParsedCatalogue catalogue = messages::ParseMessageCatalogue(c.line);
    // A faulty line yields no entry and exactly one error, even when it is the only line.
    EXPECT_TRUE(catalogue.entries.empty()) << c.line;
    EXPECT_EQ(catalogue.errors, std::vector<std::string>{c.error}) << c.line;
  }
  // With a repeated key the first entry stands, and the error names the line of the repeat.
  const messages::ParsedCatalogue twice =
      messages::ParseMessageCatalogue("QBTCHAU \"Tchau\" tchau\nQBTCHAU \"Adeus\" adeus\n");
  ASSERT_EQ(twice.entries.size(), 1u);
  EXPECT_EQ(twice.entries[0].screen, "Tchau");
  EXPECT_EQ(twice.errors, std::vector<std::string>{"line 2: QBTCHAU is listed twice"});
}

}  // namespace
