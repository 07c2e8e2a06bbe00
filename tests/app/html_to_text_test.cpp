// The HTML text cleaner: tags, entities, line breaks, scripts and preformatted text.
#include "app/html_to_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// One row of the table below: markup in, plain text out. The expected text holds single
// Windows-1252 bytes, not UTF-8, and its line ends are CR LF.
struct Case {
  const char* name;
  std::string input;
  std::string expected;
};

// Found by gtest through the argument's namespace; without it a failure would describe the
// parameter as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class HtmlToTextCases : public testing::TestWithParam<Case> {};

TEST_P(HtmlToTextCases, GivesPlainText) {
  EXPECT_EQ(app::HtmlToText(GetParam().input), GetParam().expected);
}

// Gives each row its own test name, so a row's name must be unique and made of letters and digits
// only, as gtest demands.
std::string NameOf(const testing::TestParamInfo<Case>& info) { return info.param.name; }

// Most tags are matched by their whole text, so "br" gives a line end but "br/" and "br class=x"
// give nothing, while "script type=x" still counts as a script. In "a&;b;c" the first ";" is one
// of the two characters taken unseen, so skipping runs on to the second and leaves "ac". A stray
// ">" acts again on the last tag's text: after "<br>", the one in "5 > 3" gives another line end.
INSTANTIATE_TEST_SUITE_P(
    Table, HtmlToTextCases,
    testing::Values(
        Case{"HighlightTagsVanish", "<b>Rio</b> de Janeiro", "Rio de Janeiro"},
        Case{"BreakGivesLineEnd", "Linha 1<br>Linha 2", "Linha 1\r\nLinha 2"},
        Case{"SelfClosingBreakMatchesNoRow", "a<br/>b", "ab"},
        Case{"BreakWithAttributeMatchesNoRow", "a<br class=x>b", "ab"},
        Case{"ParagraphGivesTwoLineEnds", "a<p>b", "a\r\n\r\nb"},
        Case{"RuleGivesDashes", "x<hr>y", "x\r\n- - - - -y"},
        Case{"ListItem", "<li>um<li>dois", "\r\n. um\r\n. dois"},
        Case{"HeadingsAndTables", "<h1>T</h1><table><tr>c</table><h5>x</h5>", "\r\nT\r\n\r\n\r\nc\r\n\r\nx"},
        Case{"ClosingH5MatchesNoRow", "a</h5>b", "ab"},
        Case{"EntityInRunningText", "S&atilde;o Paulo", "S\xE3o Paulo"},
        Case{"UpperEntityBothSpellings", "&Atilde;&ATILDE;", "\xC3\xC3"},
        Case{"AmpersandAnyFirstLetterCase", "&amp;&AMP;&Amp;", "&&&"},
        Case{"NonBreakingSpace", "&nbsp;", " "},
        Case{"Ellipsis", "&hellip;", "..."},
        Case{"BareAmpersandSwallowsToSemicolon", "Arroz & Feijao; ok", "Arroz  ok"},
        Case{"BareAmpersandWithoutSemicolon", "Arroz & Feijao", "Arroz "},
        Case{"NumericAndUnknownEntitiesVanish", "&#39;&euro;", ""},
        Case{"TrailingAmpersand", "fim &", "fim "},
        // The two characters after "&" are taken whatever they are, ";" included.
        Case{"SemicolonRightAfterAmpersand", "a&;b;c", "ac"},
        Case{"LowerFirstLetterOnlyForAccentRows", "&Aacute;&aacute;&AACUTE;&aAcUtE;", "\xC1\xE1\xC1\xE1"},
        Case{"UnknownCaseOfAccentRow", "&auml;", ""},
        Case{"ScriptDropsItsText", "a<script>x=1</script>b", "a\r\nb"},
        Case{"UnclosedScriptDropsTheRest", "a<script>x=1; b", "a\r\n"},
        Case{"ScriptWithAttributes", "a<script type=x>q</script>b", "a\r\nb"},
        Case{"EntityInsideScriptDropped", "<script>&amp;</script>z", "\r\nz"},
        Case{"TagsInsideScriptIgnored", "<script><br>x</script>", "\r\n"},
        Case{"LineFeedSkipsFollowingBlanks", "um\n   dois", "um dois"},
        Case{"LineFeedInPreformatted", "<pre>um\n   dois</pre>", "um\r\ndois"},
        Case{"CarriageReturnDropped", "um\r\ndois", "um dois"},
        Case{"LineFeedInsideTagDropped", "a<b\nr>c", "a\r\nc"},
        Case{"AmpersandInsideTagDropped", "a<b&r>c", "a\r\nc"},
        Case{"ImageWithoutAttributes", "<img>", " (imagem) "},
        Case{"ImageWithAttributes", "<img src=a.gif>", ""},
        Case{"StrayClosingBracketRepeatsLastTag", "<br>5 > 3", "\r\n5 \r\n 3"},
        Case{"StrayClosingBracketWithNoTagYet", "5 > 3", "5  3"},
        Case{"UnclosedTagSwallowsTheRest", "a<b c d", "a"},
        Case{"LatinOneBytesPassThrough", "a\xE7\xE3o", "a\xE7\xE3o"}),
    NameOf);

struct EntityRow {
  // The entity's name without its "&" and ";"; the case of the first letter matters, as it picks
  // between á and Á.
  const char* name;
  std::string gives;
};

// Every row of the entity table, so a wrong replacement byte cannot slip through.
TEST(HtmlToText, EveryEntityOfTheTable) {
  const EntityRow rows[] = {
      {"aacute", "\xE1"}, {"eacute", "\xE9"}, {"iacute", "\xED"}, {"oacute", "\xF3"}, {"uacute", "\xFA"},
      {"Aacute", "\xC1"}, {"Eacute", "\xC9"}, {"Iacute", "\xCD"}, {"Oacute", "\xD3"}, {"Uacute", "\xDA"},
      {"acirc", "\xE2"},  {"ecirc", "\xEA"},  {"ocirc", "\xF4"},  {"Acirc", "\xC2"},  {"Ecirc", "\xCA"},
      {"Ocirc", "\xD4"},  {"atilde", "\xE3"}, {"otilde", "\xF5"}, {"Atilde", "\xC3"}, {"Otilde", "\xD5"},
      {"agrave", "\xE0"}, {"Agrave", "\xC0"}, {"utrema", "\xFC"}, {"Utrema", "\xDC"}, {"uuml", "\xFC"},
      {"Uuml", "\xDC"},   {"ccedil", "\xE7"}, {"Ccedil", "\xC7"}, {"ntilde", "\xF1"}, {"Ntilde", "\xD1"},
      {"quot", "\""},     {"apos", "'"},      {"gt", ">"},        {"lt", "<"},        {"amp", "&"},
      {"nbsp", " "},      {"ordf", "a"},      {"ordm", "o"},      {"copy", "\xA9"},   {"laquo", "\""},
      {"raquo", "\""},    {"middot", "*"},    {"ldquo", "\""},    {"rdquo", "\""},    {"mdash", "-"},
      {"ndash", "-"},     {"rsquo", "'"},     {"shy", " "},       {"hellip", "..."},
  };
  for (const EntityRow& row : rows) {
    // The brackets show that nothing beside the entity is swallowed or added. Since an unknown
    // entity vanishes, a row lost from the converter would show up here as "[]".
    EXPECT_EQ(app::HtmlToText(std::string("[&") + row.name + ";]"), "[" + row.gives + "]") << row.name;
  }
  // Rows from quot on also match with an upper-case first letter.
  EXPECT_EQ(app::HtmlToText("&Quot;&LT;&Hellip;"), "\"<...");
  // The less-than and greater-than signs reach the output only through their entities.
  EXPECT_EQ(app::HtmlToText("&lt;b&gt;"), "<b>");
}

TEST(HtmlToText, LongTagTextIsCutAt255Characters) {
  // Characters past the 255th are not kept, and the kept text still acts as usual.
  const std::string longTag = "<script" + std::string(400, 'x') + ">gone</script>after";
  // The tag text is 406 characters long; its first 255 still begin with "script", so everything up
  // to the closing tag is dropped.
  EXPECT_EQ(app::HtmlToText(longTag), "\r\nafter");
  // Here 302 characters are cut to "br" and 253 blanks. Blanks are not trimmed before matching, so
  // this is no line break.
  EXPECT_EQ(app::HtmlToText("a<br" + std::string(300, ' ') + ">b"), "ab");
}

// The order of the calls matters: the first one ends in preformatted mode and inside an unfinished
// script tag, and the next two would show whatever was carried over.
TEST(HtmlToText, StateIsResetOnEveryCall) {
  EXPECT_EQ(app::HtmlToText("<pre><script"), "");
  // Leftover preformatted mode would give a line end instead of the blank, and a tag still open
  // would swallow the "x".
  EXPECT_EQ(app::HtmlToText("x\n y"), "x y");
  // A stray ">" uses the last tag text, so a remembered "script" would add a line end and drop the
  // "w".
  EXPECT_EQ(app::HtmlToText("z>w"), "zw");
}

}  // namespace
