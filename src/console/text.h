// Small text helpers shared by the modules above the console.
#pragma once
#include <string_view>

namespace console {

// Blanks and control characters: codes 0-32 and 127.
bool IsBlankOrControl(char c);

// The text without blanks and control characters (codes 0-32 and 127) at either end.
std::string_view TrimBlanksAndControls(std::string_view text);

}  // namespace console
