// The system settings file KALIMO.INI.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

// Where KALIMO.INI is looked for second, and the program directory of last resort for "@".
// Set by main to the current directory at start; when empty, the current directory is used.
extern std::string StartDir;

// The setting's value with "@" expanded; empty when absent. An empty section means "KALIMO".
std::string ReadIniValue(std::string_view section, std::string_view key);

// The raw value (trimmed, no "@" expansion, not cut); nullopt when the key is absent from the
// settings file and from the installed defaults. An empty section means "KALIMO".
std::optional<std::string> ReadIniSetting(std::string_view section, std::string_view key);

// Only the system-wide file (the user's configuration directory) and the installed defaults,
// never the start directory; no "@" expansion; fallback when absent.
std::string ReadSystemIniValue(std::string_view section, std::string_view key, std::string_view fallback);

// The settings file ReadIniValue reads: the user's configuration directory's KALIMO.INI when
// it exists, otherwise the start directory's (which need not exist).
std::string IniFilePath();

// The items of a value that lists several, separated by commas ("DUCKDUCKGO, WIKIPEDIA"),
// each without the blanks around it; empty items are left out.
std::vector<std::string> IniListItems(std::string_view value);

// The installed defaults layer under the settings file: share/kalimo/KALIMO.INI by default.
// Tests point it elsewhere; an empty path means no defaults layer.
void SetIniDefaultsFile(const std::string& path);
void ResetIniDefaultsFile();

// A value that holds for the rest of the run above the settings file and the defaults: a
// choice the user made while the program runs, also when it could not be saved, and what the
// field editor's F4 switched. An empty section means "KALIMO".
void SetRunValue(std::string_view section, std::string_view key, std::string_view value);
// Forgets every such value (tests).
void ForgetRunValues();

}  // namespace settings
