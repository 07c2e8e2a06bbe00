/*
 * Checks the conversions between Windows-1252, UTF-8, code points and named charsets against
 * literal byte strings. A shared table and a loop over single bytes run the two Windows-1252
 * converters against each other, so one must undo the other. The remaining tests fix what a
 * conversion that cannot be made returns: Utf8ToCp1252 writes a question mark for a character it
 * lacks but gives an empty string for malformed input, while Utf8ToCharset gives nullopt in both
 * cases.
 */
#include "platform/text_encoding.h"

#include <gtest/gtest.h>

namespace {

struct Conversion {
  const char* cp1252;
  const char* utf8;
};

// Pairs that must convert both ways.
constexpr Conversion kBothWays[] = {
    {"", ""},
    {"abc", "abc"},
    {"caf\xE9", "caf\xC3\xA9"},
    {"S\xE3o Paulo", "S\xC3\xA3o Paulo"},
    {"\x80", "\xE2\x82\xAC"},           // euro sign
    {"\x93x\x94", "\xE2\x80\x9Cx\xE2\x80\x9D"},  // curly quotes
    {"\xFF", "\xC3\xBF"},
};

TEST(TextEncoding, ConvertsBothWays) {
  for (const Conversion& c : kBothWays) {
    EXPECT_EQ(platform::Cp1252ToUtf8(c.cp1252), c.utf8) << c.cp1252;
    EXPECT_EQ(platform::Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
  }
}

TEST(TextEncoding, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  // The literal is split before b because a hex escape swallows the hex digits that follow it. The
  // three bytes of the character give one question mark, not three.
  EXPECT_EQ(platform::Utf8ToCp1252("a\xE6\x97\xA5" "b"), "a?b");       // a CJK character
  EXPECT_EQ(platform::Utf8ToCp1252("\xF0\x9F\x98\x80!"), "?!");        // an emoji
}

TEST(TextEncoding, MalformedUtf8GivesNothing) {
  // Valid text before the bad byte is lost too: "abc\xC3" must not come back as "abc".
  for (const char* bad : {"\xC3", "abc\xC3", "\xFF", "a\x80" "b", "\xE2\x82"}) {
    EXPECT_EQ(platform::Utf8ToCp1252(bad), "") << bad;
  }
}

TEST(TextEncoding, Utf8IsCheckedAndDecodedByCodePoint) {
  const struct {
    const char* name;
    std::string utf8;
    std::u32string characters;  // empty: malformed
  } cases[] = {
      {"ASCII and Latin", "ol\xC3\xA1", U"ol\u00E1"},
      {"Cyrillic, CJK and an emoji", "\xD0\x9C\xE6\x97\xA5\xF0\x9F\x98\x80", U"\u041C\u65E5\U0001F600"},
      {"a lone continuation byte", "a\x80", U""},
      {"cut short", "\xE2\x82", U""},
      {"an overlong slash", "\xC0\xAF", U""},
      {"a surrogate", "\xED\xA0\x80", U""},
      {"past U+10FFFF", "\xF4\x90\x80\x80", U""},
      {"Windows-1252 bytes", "caf\xE9", U""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::IsUtf8(c.utf8), !c.characters.empty()) << c.name;
    EXPECT_EQ(platform::Utf8ToUnicode(c.utf8), c.characters) << c.name;
  }
  // The empty string is valid yet decodes to no characters, which the table would read as
  // malformed, so it is checked apart.
  EXPECT_TRUE(platform::IsUtf8(""));
}

TEST(TextEncoding, EveryPrintableByteSurvivesTheRoundTrip) {
  for (int b = 32; b < 256; ++b) {
    if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) continue;  // code page holes
    std::string one(1, static_cast<char>(b));
    EXPECT_EQ(platform::Utf8ToCp1252(platform::Cp1252ToUtf8(one)), one) << b;
  }
}

TEST(TextEncoding, ConverterStateDoesNotLeakBetweenCalls) {
  EXPECT_EQ(platform::Utf8ToCp1252("\xC3"), "");
  // C3 A9 is one character in UTF-8. Had the first call left its C3 pending, this byte would
  // complete it and give E9.
  EXPECT_EQ(platform::Utf8ToCp1252("\xA9"), "");
  EXPECT_EQ(platform::Utf8ToCp1252("ok"), "ok");
}

TEST(TextEncoding, Utf8IsWrittenInANamedCharsetOrNotAtAll) {
  EXPECT_EQ(platform::Utf8ToCharset("a\xc3\xa7\xc3\xa3o \xe2\x82\xac", "ISO-8859-15"), "a\xe7\xe3o \xa4");
  EXPECT_EQ(platform::Utf8ToCharset("\xe6\x97\xa5", "ISO-8859-15"), std::nullopt) << "a character the set lacks";
  EXPECT_EQ(platform::Utf8ToCharset("x", "NO-SUCH-CHARSET"), std::nullopt);
  EXPECT_EQ(platform::Utf8ToCharset("a\xc3", "ISO-8859-1"), std::nullopt) << "not UTF-8";
  // A set with shift states ends back in its initial one.
  EXPECT_EQ(platform::Utf8ToCharset("\xe6\x97\xa5", "ISO-2022-JP"), "\x1b$BF|\x1b(B");
}

}  // namespace
