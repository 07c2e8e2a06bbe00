// Small text helpers shared by the modules above the console. Program text is Windows-1252;
// the "Ascii" helpers test and change only A-Z, a-z and 0-9, so that accented letters and every
// other byte from 128 on pass unchanged (the rules of the menu's letter search, the screen
// review's commands, HTML names and settings values).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace console {

constexpr bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
// A letter of a word as the field editor and the speaker take it: A-Z, a-z, or any byte from
// 128 on (where Windows-1252 keeps its accented letters).
constexpr bool IsLetterOrHighByte(char c) { return IsAsciiLetter(c) || static_cast<unsigned char>(c) >= 128; }

constexpr char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// The same for a byte from the key queue.
constexpr uint8_t UpperAscii(uint8_t c) { return static_cast<uint8_t>(UpperAscii(static_cast<char>(c))); }
std::string UpperAscii(std::string_view text);
std::string LowerAscii(std::string_view text);

// Blanks and control characters: codes 0-32 and 127.
bool IsBlankOrControl(char c);

// The text without blanks and control characters (codes 0-32 and 127) at either end.
std::string_view TrimBlanksAndControls(std::string_view text);
// The text without blanks and tabs at either end.
std::string_view TrimBlanks(std::string_view text);

}  // namespace console
