// Conversions between the program's Windows-1252 text and the UTF-8 of the outside world
// (terminal, clipboard, SDL text input, JSON, file names).
#pragma once
#include <string>
#include <string_view>

namespace platform {

std::string Cp1252ToUtf8(std::string_view text);

// Characters that Windows-1252 lacks become "?". Malformed UTF-8 gives an empty result.
std::string Utf8ToCp1252(std::string_view text);

}  // namespace platform
