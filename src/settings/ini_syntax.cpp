/*
 * Classifies the lines of a settings file, compares names and settles the text's encoding. The
 * functions keep no state between calls, so a caller walking the lines must track the current
 * section itself. Names and values come back as views into the caller's line, which must outlive
 * them.
 */
#include "settings/ini_syntax.h"

#include "platform/text_encoding.h"

namespace settings {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A-Z and the accented capitals 0xC0-0xDE (0xD7, the multiplication sign, has no lower-case
// partner).
unsigned char FoldCase(unsigned char c) {
  // 0xE9 folds to 0xC9. 0xFF is left alone, since 32 less would be 0xDF, a different letter.
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  return c;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

bool SameIniName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(static_cast<unsigned char>(a[i])) != FoldCase(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::string_view TrimIniBlanks(std::string_view text) {
  size_t first = 0, last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

IniLine ParseIniLine(std::string_view line) {
  IniLine parsed;
  const std::string_view trimmed = TrimIniBlanks(line);
  if (trimmed.empty() || trimmed[0] == ';') {
    parsed.kind = IniLine::Kind::kBlankOrComment;
    return parsed;
  }
  if (trimmed[0] == '[') {
    const size_t close = trimmed.find(']');
    parsed.kind = IniLine::Kind::kSection;
    // A missing "]" is tolerated: "[ABC" and "[ABC] x" both give ABC.
    parsed.name = TrimIniBlanks(trimmed.substr(1, close == std::string_view::npos ? trimmed.size() - 1 : close - 1));
    return parsed;
  }
  // Searched in the untrimmed line so that the offsets fit the caller's text: "KEY = 5 \r" gives
  // valueBegin 6 and valueEnd 7, and IniTextWithValue replaces just that range.
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return parsed;
  parsed.kind = IniLine::Kind::kKey;
  parsed.name = TrimIniBlanks(line.substr(0, equals));
  // The end is trimmed first, so a value of blanks only becomes an empty range right after "=".
  size_t begin = equals + 1, end = line.size();
  while (end > begin && IsBlank(line[end - 1])) --end;
  while (begin < end && IsBlank(line[begin])) ++begin;
  parsed.valueBegin = begin;
  parsed.valueEnd = end;
  parsed.value = line.substr(begin, end - begin);
  return parsed;
}

bool IsCommentedKey(std::string_view line, std::string_view key) {
  std::string_view rest = TrimIniBlanks(line);
  if (rest.empty() || rest[0] != ';') return false;
  rest.remove_prefix(1);
  const size_t equals = rest.find('=');
  return equals != std::string_view::npos && SameIniName(TrimIniBlanks(rest.substr(0, equals)), key);
}

bool IniTextIsUtf8(std::string_view bytes) {
  if (bytes.starts_with(kByteOrderMark)) return true;
  bool highBytes = false;
  for (unsigned char c : bytes) highBytes |= c >= 0x80;
  // Plain ASCII gives false; with high bytes present, an empty conversion means the text is not
  // taken as UTF-8.
  return highBytes && !platform::Utf8ToCp1252(bytes).empty();
}

std::string IniTextAsCp1252(std::string bytes) {
  if (!IniTextIsUtf8(bytes)) return bytes;
  if (bytes.starts_with(kByteOrderMark)) bytes.erase(0, kByteOrderMark.size());
  std::string converted = platform::Utf8ToCp1252(bytes);
  return converted.empty() ? bytes : converted;
}

}  // namespace settings
