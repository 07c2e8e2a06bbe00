/*
 * Turns a setting's text into an integer in two ways. The strict reading reports whether the whole
 * text was a fitting decimal number, while the lenient one also takes hexadecimal and reports
 * where it stopped. Both accumulate in 64 bits, so overflow is noticed before narrowing.
 */
#include "settings/numbers.h"

#include <climits>

namespace settings {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

IniInteger IniIntegerValue(std::string_view text) {
  IniInteger result;
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t firstDigit = i;
  long long magnitude = 0;
  bool overflow = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    // The limit is one above INT_MAX so that "-2147483648" stays valid. Past it the magnitude is
    // pinned but the loop goes on over the remaining digits, so "-2147483649" gives the lowest int
    // with valid false.
    if (magnitude > static_cast<long long>(INT_MAX) + 1) {
      overflow = true;
      magnitude = static_cast<long long>(INT_MAX) + 1;
    }
  }
  long long value = negative ? -magnitude : magnitude;
  if (value > INT_MAX) {
    value = INT_MAX;
    overflow = true;
  }
  result.value = static_cast<int>(value);
  result.valid = i > firstDigit && i == text.size() && !overflow;
  return result;
}

int32_t LenientInt(std::string_view text, size_t* errorPosition) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  const size_t digitsStart = i;
  int64_t value = 0;
  size_t error = 0;
  for (; i < text.size(); ++i) {
    int digit = HexDigit(text[i]);
    // HexDigit also accepts a-f, so the base check stops decimal text there: "12a" gives 12 and
    // error position 3.
    if (digit < 0 || digit >= base) {
      error = i + 1;
      break;
    }
    int64_t next = value * base + digit;
    if (next > INT32_MAX + int64_t{1}) {  // keep what was read before the overflow
      error = i + 1;
      break;
    }
    value = next;
  }
  // A prefix alone counts as no digits: "0x" gives 0 with error position 3.
  if (error == 0 && i == digitsStart) error = i + 1;  // no digit at all
  if (errorPosition) *errorPosition = error;
  if (negative) value = -value;
  // The loop admits 2147483648 for the negative case; without a minus it is lowered here.
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int32_t>(value);
}

}  // namespace settings
