// Numbers written in settings: the two readings of a setting's text as an integer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace settings {

// The integer value of a setting: leading blanks, an optional sign, then decimal digits up to
// the first other character (0 without digits). valid: nothing else follows, there is at least
// one digit and the number fits an int (beyond it the value is clamped).
struct IniInteger {
  int value = 0;
  bool valid = false;
};
IniInteger IniIntegerValue(std::string_view text);

// Lenient integer conversion of numeric settings: leading blanks, optional sign, decimal
// digits or hexadecimal ones after "$", "x", "X", "0x" or "0X". Stops at the first other
// character keeping the value so far; errorPosition becomes that character's 1-based position
// (0 when the whole text was a number; an empty text is an error at 1).
int32_t LenientInt(std::string_view text, size_t* errorPosition = nullptr);

}  // namespace settings
