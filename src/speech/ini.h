// The system settings file KALIMO.INI.
#pragma once
#include <string>
#include <string_view>

namespace speech {

// Where KALIMO.INI is looked for second, and the program directory of last resort for "@".
extern std::string StartDir;

// The setting's value with "@" expanded; empty when absent. An empty section means "KALIMO".
std::string ReadIniValue(std::string_view section, std::string_view key);

}  // namespace speech
