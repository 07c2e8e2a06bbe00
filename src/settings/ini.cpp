#include "settings/ini.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/paths.h"
#include "platform/text_encoding.h"

namespace settings {

std::string StartDir;

namespace {

constexpr size_t kMaxValueLength = 254;
constexpr std::uintmax_t kMaxIniFileSize = 1 << 20;  // a settings file is a few kilobytes

struct IniState {
  bool defaultsOverridden = false;
  std::string defaultsPath;  // native; empty: no defaults layer
};
IniState iniState;

bool IsRegularFile(const std::string& nativePath) {
  std::error_code error;
  return !nativePath.empty() && std::filesystem::is_regular_file(nativePath, error);
}

// Finds KALIMO.INI in a native directory, also when its name is written in another case.
std::string FindIniIn(const std::string& nativeDir) {
  std::string exact = nativeDir + "KALIMO.INI";
  if (IsRegularFile(exact)) return exact;
  std::string caseless = platform::NativePath(platform::Utf8ToCp1252(nativeDir) + "KALIMO.INI");
  return IsRegularFile(caseless) ? caseless : std::string();
}

std::string StartDirectory() { return StartDir.empty() ? platform::CurrentDirectory() : StartDir; }

std::string DefaultsPath() {
  return iniState.defaultsOverridden ? iniState.defaultsPath : platform::NativePath(platform::DataDir() + "KALIMO.INI");
}

std::string SystemIniPath() { return FindIniIn(platform::UserConfigDir()); }

// Windows-1252 letters compare without case: A-Z and the accented capitals 0xC0-0xDE
// (0xD7, the multiplication sign, has no lower-case partner).
unsigned char FoldCase(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  return c;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(static_cast<unsigned char>(a[i])) != FoldCase(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::string_view Trim(std::string_view text) {
  size_t first = 0, last = text.size();
  while (first < last && (text[first] == ' ' || text[first] == '\t' || text[first] == '\r')) ++first;
  while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t' || text[last - 1] == '\r')) --last;
  return text.substr(first, last - first);
}

// The file's text in Windows-1252. Files written on Linux are usually UTF-8: a file that is
// valid UTF-8 with characters beyond ASCII is converted, anything else is taken as it is.
std::optional<std::string> LoadIniText(const std::string& nativePath) {
  if (!IsRegularFile(nativePath)) return std::nullopt;
  std::error_code error;
  if (std::filesystem::file_size(nativePath, error) > kMaxIniFileSize || error) return std::nullopt;
  std::ifstream in(nativePath, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  bool highBytes = false;
  for (unsigned char c : text) highBytes |= c >= 0x80;
  if (highBytes) {
    std::string converted = platform::Utf8ToCp1252(text);
    if (!converted.empty()) text = converted;
  }
  return text;
}

// The value of key in the first section named section; nullopt when absent.
std::optional<std::string> FindValue(const std::string& text, std::string_view section, std::string_view key) {
  bool inSection = false;
  bool sectionSeen = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line = Trim(std::string_view(text).substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      if (inSection) return std::nullopt;  // only the first section of that name counts
      size_t close = line.find(']');
      std::string_view name = Trim(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1));
      inSection = !sectionSeen && SameName(name, section);
      sectionSeen |= inSection;
      continue;
    }
    if (!inSection) continue;
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    if (SameName(Trim(line.substr(0, equals)), key)) return std::string(Trim(line.substr(equals + 1)));
  }
  return std::nullopt;
}

std::optional<std::string> ReadFrom(const std::string& nativePath, std::string_view section, std::string_view key) {
  if (nativePath.empty()) return std::nullopt;
  std::optional<std::string> text = LoadIniText(nativePath);
  if (!text) return std::nullopt;
  return FindValue(*text, section, key);
}

std::optional<std::string> ReadLayered(const std::string& filePath, std::string_view section, std::string_view key) {
  if (section.empty()) section = "KALIMO";
  if (std::optional<std::string> value = ReadFrom(filePath, section, key)) return value;
  return ReadFrom(DefaultsPath(), section, key);
}

std::string Cut(std::string text) {
  if (text.size() > kMaxValueLength) text.resize(kMaxValueLength);
  return text;
}

// "@" at the start, and every "@\" (or "@/") after it, stand for the program directory.
std::string ExpandAt(const std::string& value, const std::string& programDir) {
  std::string out;
  size_t pos = 0;
  if (!value.empty() && value[0] == '@') {
    out = programDir;
    pos = 1;
  }
  while (pos < value.size()) {
    size_t at = pos;
    while (at + 1 < value.size() && !(value[at] == '@' && (value[at + 1] == '\\' || value[at + 1] == '/'))) ++at;
    if (at + 1 >= value.size()) {
      out.append(value, pos, std::string::npos);
      break;
    }
    out.append(value, pos, at - pos);
    out += programDir;
    out += value[at + 1];
    pos = at + 2;
  }
  return out;
}

}  // namespace

std::string IniFilePath() {
  std::string system = SystemIniPath();
  if (!system.empty()) return system;
  std::string start = platform::WithTrailingSeparator(StartDirectory()) + "KALIMO.INI";
  return platform::NativePath(start);
}

std::optional<std::string> ReadIniSetting(std::string_view section, std::string_view key) {
  return ReadLayered(IniFilePath(), section, key);
}

std::string ReadIniValue(std::string_view section, std::string_view key) {
  const std::string file = IniFilePath();
  std::string value = Cut(ReadLayered(file, section, key).value_or(std::string()));
  if (value.find('@') == std::string::npos) return value;
  std::string programDir = Cut(ReadLayered(file, "KALIMO", "PGMKALIMO").value_or(std::string()));
  if (programDir.empty() || programDir[0] == '@') programDir = StartDirectory();
  return ExpandAt(value, programDir);
}

std::string ReadSystemIniValue(std::string_view section, std::string_view key, std::string_view fallback) {
  std::optional<std::string> value = ReadLayered(SystemIniPath(), section, key);
  return Cut(value ? *value : std::string(fallback));
}

void SetIniDefaultsFile(const std::string& path) {
  iniState.defaultsOverridden = true;
  iniState.defaultsPath = path;
}

void ResetIniDefaultsFile() { iniState = IniState{}; }

}  // namespace settings
