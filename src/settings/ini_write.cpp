#include "settings/ini_write.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/file_replace.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/text_encoding.h"
#include "settings/ini.h"
#include "settings/ini_syntax.h"

namespace settings {
namespace {

constexpr unsigned kNewFileMode = 0600;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// One line of the file: [begin, end) without its line end; next is where the following line
// begins (the file's size after the last one).
struct LineSpan {
  size_t begin = 0, end = 0, next = 0;
};

std::vector<LineSpan> SplitLines(std::string_view bytes) {
  std::vector<LineSpan> lines;
  size_t pos = bytes.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  while (pos < bytes.size()) {
    const size_t lf = bytes.find('\n', pos);
    LineSpan line{pos, lf == std::string_view::npos ? bytes.size() : lf, 0};
    line.next = lf == std::string_view::npos ? bytes.size() : lf + 1;
    if (line.end > line.begin && bytes[line.end - 1] == '\r') --line.end;
    lines.push_back(line);
    pos = line.next;
  }
  return lines;
}

// The line end the file uses (its first one); LF for a file without any.
std::string_view LineEndOf(std::string_view bytes) {
  const size_t lf = bytes.find('\n');
  return lf != std::string_view::npos && lf > 0 && bytes[lf - 1] == '\r' ? "\r\n" : "\n";
}

bool IsAscii(std::string_view bytes) {
  for (unsigned char c : bytes) {
    if (c >= 0x80) return false;
  }
  return true;
}

bool SafeValue(std::string_view value) { return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; }

std::string CauseOf(int error) { return std::strerror(error); }

// The file's bytes; nullopt, with the error, when it exists and cannot be read whole.
std::optional<std::string> ReadExisting(const std::string& nativePath, bool& exists, int& failure) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(nativePath, error);
  exists = std::filesystem::exists(status);
  if (!exists) return std::string();
  if (!std::filesystem::is_regular_file(status)) {
    failure = EISDIR;
    return std::nullopt;
  }
  if (std::filesystem::file_size(nativePath, error) > kMaxIniFileBytes || error) {
    failure = error ? error.value() : EFBIG;
    return std::nullopt;
  }
  errno = 0;
  std::ifstream in(nativePath, std::ios::binary);
  if (!in) {
    failure = errno != 0 ? errno : EACCES;
    return std::nullopt;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    failure = EIO;
    return std::nullopt;
  }
  return bytes;
}

// The failure given back, and logged.
IniWriteResult Failed(std::string cause) {
  platform::LogLine("Settings: " + cause);
  return IniWriteResult{false, std::move(cause)};
}

}  // namespace

std::string IniWritePath() {
  const std::string read = IniFilePath();
  std::error_code error;
  if (std::filesystem::is_regular_file(read, error)) return read;
  return platform::UserConfigDir() + "KALIMO.INI";
}

std::string IniTextWithValue(std::string_view bytes, std::string_view section, std::string_view key,
                             std::string_view value) {
  if (section.empty()) section = "KALIMO";
  // A UTF-8 file (or one of plain ASCII, which UTF-8 extends) gets the value in UTF-8; a
  // Windows-1252 file keeps that encoding.
  const bool utf8 = IniTextIsUtf8(bytes) || IsAscii(bytes);
  const std::string encoded = utf8 ? platform::Cp1252ToUtf8(value) : std::string(value);
  const std::string_view lineEnd = LineEndOf(bytes);
  auto sameName = [utf8](std::string_view name, std::string_view wanted) {
    return SameIniName(utf8 ? std::string_view(platform::Utf8ToCp1252(name)) : name, wanted);
  };

  const std::vector<LineSpan> lines = SplitLines(bytes);
  bool inSection = false, sectionFound = false;
  size_t insertAfter = 0;     // index of the line the new key follows
  bool keyLineSeen = false, commentedSeen = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view text = bytes.substr(lines[i].begin, lines[i].end - lines[i].begin);
    const IniLine line = ParseIniLine(text);
    if (line.kind == IniLine::Kind::kSection) {
      if (inSection) break;  // only the first section of that name counts, as when reading
      inSection = !sectionFound && sameName(line.name, section);
      if (inSection) {
        sectionFound = true;
        insertAfter = i;
      }
      continue;
    }
    if (!inSection) continue;
    if (line.kind == IniLine::Kind::kKey && sameName(line.name, key)) {
      std::string out(bytes.substr(0, lines[i].begin + line.valueBegin));
      out += encoded;
      out += bytes.substr(lines[i].begin + line.valueEnd);
      return out;
    }
    // A new key goes below a commented-out line of the same key, else below the section's
    // last key, else below the comments that open the section.
    if (IsCommentedKey(text, key)) {
      insertAfter = i;
      commentedSeen = true;
    } else if (line.kind == IniLine::Kind::kKey && !commentedSeen) {
      insertAfter = i;
      keyLineSeen = true;
    } else if (!keyLineSeen && !commentedSeen && insertAfter == i - 1 && !TrimIniBlanks(text).empty()) {
      insertAfter = i;
    }
  }

  const std::string keyLine = std::string(key) + "=" + encoded + std::string(lineEnd);
  if (sectionFound) {
    const LineSpan& after = lines[insertAfter];
    std::string out(bytes.substr(0, after.next));
    if (after.next == after.end) out += lineEnd;  // the file's last line had no line end
    out += keyLine;
    out += bytes.substr(after.next);
    return out;
  }
  std::string out(bytes);
  if (!lines.empty()) {
    if (!out.ends_with('\n')) out += lineEnd;
    const LineSpan& last = lines.back();
    if (!TrimIniBlanks(bytes.substr(last.begin, last.end - last.begin)).empty()) out += lineEnd;
  }
  const std::string sectionName = utf8 ? platform::Cp1252ToUtf8(section) : std::string(section);
  out += "[" + sectionName + "]" + std::string(lineEnd) + keyLine;
  return out;
}

IniWriteResult WriteIniValue(std::string_view section, std::string_view key, std::string_view value) {
  if (section.empty()) section = "KALIMO";
  SetRunValue(section, key, value);
  const std::string what = std::string(section) + "/" + std::string(key);
  if (!SafeValue(value)) return Failed(what + " not saved: the value has a line break");
  const std::string path = IniWritePath();
  const std::string shownPath = platform::Utf8ToCp1252(path);
  bool exists = false;
  int failure = 0;
  const std::optional<std::string> bytes = ReadExisting(path, exists, failure);
  if (!bytes) return Failed("could not read " + shownPath + " to save " + what + ": " + CauseOf(failure));
  if (!exists) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (error) return Failed("could not make the folder of " + shownPath + ": " + error.message());
  }
  const int error = platform::ReplaceFileContents(path, IniTextWithValue(*bytes, section, key, value), kNewFileMode);
  if (error != 0) return Failed("could not save " + what + " in " + shownPath + ": " + CauseOf(error));
  return {};
}

}  // namespace settings
