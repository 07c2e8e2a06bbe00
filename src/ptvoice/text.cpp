/*
 * Handles text one Windows-1252 byte per character: case, the letters a word may hold, trimming,
 * whole numbers and the lines of a resource file. The functions keep no state, and the string
 * forms of the case functions apply the character forms to each byte. Failure is told by nullopt,
 * so a caller can tell an unreadable file from an empty one, which gives an empty list.
 */
#include "ptvoice/text.h"

#include <charconv>
#include <fstream>
#include <iterator>

#include "console/text.h"
#include "platform/paths.h"

namespace ptvoice {

char UpperChar(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  // The accented capitals lie 32 below their small forms, but 247 is the division sign and its
  // partner 215 the multiplication sign, so neither may be changed.
  if (c >= 224 && c <= 254 && c != 247) return static_cast<char>(c - 32);
  switch (c) {
    case 154: return static_cast<char>(138);  // š
    case 156: return static_cast<char>(140);  // œ
    case 158: return static_cast<char>(142);  // ž
    case 255: return static_cast<char>(159);  // ÿ
    default: return ch;
  }
}

char LowerChar(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c + 32);
  if (c >= 192 && c <= 222 && c != 215) return static_cast<char>(c + 32);
  switch (c) {
    case 138: return static_cast<char>(154);
    case 140: return static_cast<char>(156);
    case 142: return static_cast<char>(158);
    case 159: return static_cast<char>(255);
    default: return ch;
  }
}

std::string UpperText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperChar(c);
  return out;
}

std::string LowerText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerChar(c);
  return out;
}

bool IsVoiceLetter(char c) {
  static constexpr std::string_view kAccented =
      "\xC0\xC1\xC2\xC3\xC7\xC9\xCA\xCC\xCD\xD1\xD3\xD4\xD5\xD9\xDA\xDC\xE0\xE1\xE2\xE3\xE7\xE9\xEA\xEC\xED\xF1\xF3\xF4\xF5\xF9\xFA\xFC";
  return console::IsAsciiLetter(c) || kAccented.find(c) != std::string_view::npos;
}

// Compared as unsigned char, since accented letters would be negative as plain signed char and be
// trimmed like control characters.
std::string TrimText(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return std::string(text.substr(begin, end - begin));
}

std::optional<int> WholeNumber(std::string_view text) {
  // from_chars takes a minus but no plus sign.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses text such as "12a", of which from_chars would read the 12.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::vector<std::string>> ReadTextLines(std::string_view path) {
  if (path.empty() || !platform::FileExists(path)) return std::nullopt;
  std::ifstream file(platform::NativePath(path), std::ios::binary);
  if (!file) return std::nullopt;
  const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return std::nullopt;
  std::vector<std::string> lines;
  size_t start = 0;
  // A line end at the very end adds no empty line: "a\r\nb\n" gives "a" and "b".
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    size_t stop = end;
    if (stop > start && content[stop - 1] == '\r') --stop;
    lines.emplace_back(content, start, stop - start);
    start = end + 1;
  }
  return lines;
}

}  // namespace ptvoice
