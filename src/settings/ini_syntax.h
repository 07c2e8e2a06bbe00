// The syntax of KALIMO.INI shared by its reader and its writer: what one line is, how names
// compare, and in which encoding the file's text is.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace settings {

// A settings file is a few kilobytes; a larger file is neither read nor rewritten.
constexpr size_t kMaxIniFileBytes = 1 << 20;

// Section and key names compare without regard to case (Windows-1252 letters, accented ones
// included).
bool SameIniName(std::string_view a, std::string_view b);
// The text without blanks, tabs and CRs at its ends.
std::string_view TrimIniBlanks(std::string_view text);

// One line of the file (without its LF). A comment begins with ";" after any blanks; a section
// line with "["; a key line holds "=". Positions are offsets into the line as given.
struct IniLine {
  enum class Kind { kBlankOrComment, kSection, kKey, kOther } kind = Kind::kOther;
  std::string_view name;   // the section's or the key's name, trimmed
  std::string_view value;  // a key's value, trimmed
  size_t valueBegin = 0;   // where the value's trimmed text begins (after "=" and blanks)
  size_t valueEnd = 0;     // and ends (before trailing blanks and a CR)
};
IniLine ParseIniLine(std::string_view line);

// A key line put out of use by a ";" in front: ";KEY=..." with blanks allowed around the key.
bool IsCommentedKey(std::string_view line, std::string_view key);

// Whether the file's bytes are read as UTF-8: a byte-order mark, or valid UTF-8 with
// characters beyond ASCII. Anything else is taken as Windows-1252.
bool IniTextIsUtf8(std::string_view bytes);

// The file's text in Windows-1252 (a UTF-8 file converted, its byte-order mark dropped).
std::string IniTextAsCp1252(std::string bytes);

}  // namespace settings
