// Conversions between the program's Windows-1252 text and the UTF-8 of the outside world
// (terminal, clipboard, SDL text input, JSON, file names).
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace platform {

std::string Cp1252ToUtf8(std::string_view text);
// One Windows-1252 byte as its Unicode character (the code page's holes, 0x81, 0x8D, 0x8F,
// 0x90 and 0x9D, as the C1 control of the same number).
char32_t Cp1252ToUnicode(unsigned char c);
// A Unicode character (up to U+10FFFF) appended as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);

// Characters that Windows-1252 lacks become "?". Malformed UTF-8 gives an empty result.
std::string Utf8ToCp1252(std::string_view text);

// Whether the text is well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF), which is what the engines that read Unicode are given.
bool IsUtf8(std::string_view text);
// Well-formed UTF-8 as its characters, one a code point; empty when the text is malformed.
std::u32string Utf8ToUnicode(std::string_view text);

// Text in the named character set (an iconv name such as "ISO-8859-15" or "Shift_JIS") as
// UTF-8; a byte sequence the set does not define becomes "?". nullopt when the set is unknown.
std::optional<std::string> CharsetToUtf8(std::string_view bytes, const std::string& charset);
// UTF-8 text in the named character set. nullopt when the set is unknown, when the text holds a
// character the set lacks, or when it is not UTF-8.
std::optional<std::string> Utf8ToCharset(std::string_view utf8, const std::string& charset);

}  // namespace platform
