/*
 * Cuts a catalogue's text into lines and turns each into an entry or an error.
 * ParseMessageCatalogue counts the lines and remembers the keys, while ParseEntry takes one
 * trimmed line apart from left to right. A bad line does not stop the rest, so callers must look
 * at the errors even when entries came back.
 */
#include "message_catalogue.h"

#include <set>

namespace messages {
namespace {

// '\r' is a blank, so CRLF files parse like LF ones.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool IsKey(std::string_view word) {
  if (!word.starts_with("QB")) return false;
  for (char c : word) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// One entry from a line that is neither empty nor a comment; returns an error text or "".
std::string ParseEntry(std::string_view rest, CatalogueEntry& entry) {
  // The key runs to the first blank, so QBA"Hi" without one is taken whole as the key and refused.
  size_t end = 0;
  while (end < rest.size() && !IsBlank(rest[end])) ++end;
  entry.key = std::string(rest.substr(0, end));
  if (!IsKey(entry.key)) return "\"" + entry.key + "\" is no message key (QB and upper-case letters or digits)";
  rest = Trimmed(rest.substr(end));
  if (!rest.starts_with('"')) return entry.key + ": the screen text must follow in double quotes";
  const size_t close = rest.find('"', 1);
  if (close == std::string_view::npos) return entry.key + ": the screen text has no closing double quote";
  entry.screen = std::string(rest.substr(1, close - 1));
  // Only blanks outside the quotes go: QBA "Hi " there gives "Hi " and "there".
  entry.spoken = std::string(Trimmed(rest.substr(close + 1)));
  if (entry.screen.empty()) return entry.key + ": the screen text is empty";
  if (entry.spoken.empty()) return entry.key + ": what the recording says is missing";
  if (entry.screen.find(';') != std::string::npos || entry.spoken.find(';') != std::string::npos) {
    return entry.key + ": a text holds a semicolon";
  }
  return "";
}

}  // namespace

ParsedCatalogue ParseMessageCatalogue(std::string_view content) {
  ParsedCatalogue result;
  std::set<std::string> seen;
  int lineNumber = 0;
  while (!content.empty()) {
    ++lineNumber;
    const size_t end = content.find('\n');
    const std::string_view line = content.substr(0, end);
    // The last line may lack '\n'; npos + 1 would wrap to 0 and read it for ever.
    content = end == std::string_view::npos ? std::string_view() : content.substr(end + 1);
    const std::string_view rest = Trimmed(line);
    if (rest.empty() || rest.front() == '#') continue;

    CatalogueEntry entry;
    entry.line = lineNumber;
    std::string error = ParseEntry(rest, entry);
    // A key counts as seen only once its line has parsed.
    if (error.empty() && !seen.insert(entry.key).second) error = entry.key + " is listed twice";
    if (!error.empty()) {
      result.errors.push_back("line " + std::to_string(lineNumber) + ": " + error);
      continue;
    }
    result.entries.push_back(std::move(entry));
  }
  return result;
}

}  // namespace messages
