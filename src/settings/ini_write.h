// Writing one setting back into the user's KALIMO.INI without disturbing the rest of it.
#pragma once
#include <string>
#include <string_view>

namespace settings {

// The file choices are saved in: the settings file that is read, when it exists; otherwise
// KALIMO.INI in the user's configuration directory ($XDG_CONFIG_HOME/kalimo/), made then.
std::string IniWritePath();

// What a write came to; the cause (English, never the value) says why it failed.
struct IniWriteResult {
  bool written = true;
  std::string cause;
  explicit operator bool() const { return written; }
};

// Sets the key to value (Windows-1252) for the rest of the run (SetRunValue) and writes it
// into that file: only the key's line changes, or one line is added at the end of its section
// (the section is added at the end of the file when it has none); every other line, comment,
// blank line, the order of the keys, the line ends and the file's encoding stay as they were.
// The file is replaced as one step (platform::ReplaceFileContents); a new file is made with
// mode 0600, since it may hold a key of a search service. Not written: the cause is given
// and logged, the choice still holds for this run. A value with a line break or a NUL is
// never written. An empty section means "KALIMO".
IniWriteResult WriteIniValue(std::string_view section, std::string_view key, std::string_view value);

// The bytes of a settings file with the key set to value, as WriteIniValue writes them.
std::string IniTextWithValue(std::string_view bytes, std::string_view section, std::string_view key,
                             std::string_view value);

}  // namespace settings
