// The shared text helpers: the "Ascii" ones must leave Windows-1252's accented letters and the
// other high bytes alone, which the menu's letter search and the HTML readers rely on.
#include "console/text.h"

#include <gtest/gtest.h>

namespace {

TEST(TextHelpers, AsciiCaseChangesOnlyAToZ) {
  EXPECT_EQ(console::UpperAscii(std::string_view("a\xE9z\xFF[`{@")), "A\xE9Z\xFF[`{@");
  EXPECT_EQ(console::LowerAscii(std::string_view("A\xC9Z\xDE[`{@")), "a\xC9z\xDE[`{@");
  EXPECT_EQ(console::UpperAscii(uint8_t{0xE7}), 0xE7);
  EXPECT_EQ(console::UpperAscii(uint8_t{'q'}), 'Q');
}

TEST(TextHelpers, LetterAndDigitTests) {
  struct Case {
    char c;
    bool asciiLetter, asciiDigit, letterOrHigh;
  };
  const Case cases[] = {
      {'a', true, false, true},    {'Z', true, false, true},     {'5', false, true, false},
      {'@', false, false, false},  {'[', false, false, false},   {'\xE3', false, false, true},
      {'\x80', false, false, true}, {'\x7F', false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(console::IsAsciiLetter(c.c), c.asciiLetter) << static_cast<int>(static_cast<unsigned char>(c.c));
    EXPECT_EQ(console::IsAsciiDigit(c.c), c.asciiDigit) << static_cast<int>(static_cast<unsigned char>(c.c));
    EXPECT_EQ(console::IsLetterOrHighByte(c.c), c.letterOrHigh) << static_cast<int>(static_cast<unsigned char>(c.c));
  }
}

TEST(TextHelpers, TrimmingKeepsWhatIsInside) {
  EXPECT_EQ(console::TrimBlanks(" \t a b \t "), "a b");
  EXPECT_EQ(console::TrimBlanks("\x01 a\r"), "\x01 a\r") << "only blanks and tabs go";
  EXPECT_EQ(console::TrimBlanks(" \t "), "");
  EXPECT_EQ(console::TrimBlanksAndControls("\x01 a b\r\x7F"), "a b");
  EXPECT_EQ(console::TrimBlanksAndControls(""), "");
}

}  // namespace
