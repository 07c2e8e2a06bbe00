/*
 * Looks up settings by section and key in three layers: values set for the run, the KALIMO.INI
 * file, and a defaults file; the first layer that has the key wins. File text is not kept between
 * lookups, so an edit shows at the next one, while run values and the choice of defaults file live
 * in one shared state. ReadIniSetting gives the value as found; ReadIniValue and
 * ReadSystemIniValue also cut it to a fixed length, and only ReadIniValue puts the program
 * directory in place of "@".
 */
#include "settings/ini.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/paths.h"
#include "platform/text_encoding.h"
#include "settings/ini_syntax.h"

namespace settings {

// Empty means the current directory, asked for anew on each use.
std::string StartDir;

namespace {

constexpr size_t kMaxValueLength = 254;

struct RunSetting {
  std::string section, key, value;
};

struct IniState {
  // Needed apart from the path: overridden with an empty path means no defaults, not the standard
  // file.
  bool defaultsOverridden = false;
  std::string defaultsPath;  // native; empty: no defaults layer
  std::vector<RunSetting> runValues;  // above the file, for the rest of the run
};
IniState iniState;

bool IsRegularFile(const std::string& nativePath) {
  std::error_code error;
  // The error_code form makes a path that cannot be examined count as no file instead of throwing.
  return !nativePath.empty() && std::filesystem::is_regular_file(nativePath, error);
}

// Finds KALIMO.INI in a native directory, also when its name is written in another case.
std::string FindIniIn(const std::string& nativeDir) {
  std::string exact = nativeDir + "KALIMO.INI";
  if (IsRegularFile(exact)) return exact;
  // NativePath is given Windows-1252 text here, so the native UTF-8 directory is converted first.
  std::string caseless = platform::NativePath(platform::Utf8ToCp1252(nativeDir) + "KALIMO.INI");
  return IsRegularFile(caseless) ? caseless : std::string();
}

std::string StartDirectory() { return StartDir.empty() ? platform::CurrentDirectory() : StartDir; }

std::string DefaultsPath() {
  return iniState.defaultsOverridden ? iniState.defaultsPath : platform::NativePath(platform::DataDir() + "KALIMO.INI");
}

std::string SystemIniPath() { return FindIniIn(platform::UserConfigDir()); }

// The file's text in Windows-1252 (files written on Linux are usually UTF-8).
std::optional<std::string> LoadIniText(const std::string& nativePath) {
  if (!IsRegularFile(nativePath)) return std::nullopt;
  std::error_code error;
  if (std::filesystem::file_size(nativePath, error) > kMaxIniFileBytes || error) return std::nullopt;
  std::ifstream in(nativePath, std::ios::binary);
  if (!in) return std::nullopt;
  return IniTextAsCp1252(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

// The value of key in the first section named section; nullopt when absent.
std::optional<std::string> FindValue(const std::string& text, std::string_view section, std::string_view key) {
  bool inSection = false;
  bool sectionSeen = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const IniLine line = ParseIniLine(std::string_view(text).substr(pos, end - pos));
    pos = end + 1;
    if (line.kind == IniLine::Kind::kSection) {
      if (inSection) return std::nullopt;  // only the first section of that name counts
      inSection = !sectionSeen && SameIniName(line.name, section);
      sectionSeen |= inSection;
    } else if (inSection && line.kind == IniLine::Kind::kKey && SameIniName(line.name, key)) {
      // The first match wins when a key is repeated in the section.
      return std::string(line.value);
    }
  }
  return std::nullopt;
}

std::optional<std::string> ReadFrom(const std::string& nativePath, std::string_view section, std::string_view key) {
  if (nativePath.empty()) return std::nullopt;
  std::optional<std::string> text = LoadIniText(nativePath);
  if (!text) return std::nullopt;
  return FindValue(*text, section, key);
}

std::optional<std::string> RunValue(std::string_view section, std::string_view key) {
  for (const RunSetting& setting : iniState.runValues) {
    if (SameIniName(setting.section, section) && SameIniName(setting.key, key)) return setting.value;
  }
  return std::nullopt;
}

// An empty section name means KALIMO. A key found with an empty value still counts as found and
// hides the layers below.
std::optional<std::string> ReadLayered(const std::string& filePath, std::string_view section, std::string_view key) {
  if (section.empty()) section = "KALIMO";
  if (std::optional<std::string> value = RunValue(section, key)) return value;
  if (std::optional<std::string> value = ReadFrom(filePath, section, key)) return value;
  return ReadFrom(DefaultsPath(), section, key);
}

std::string Cut(std::string text) {
  if (text.size() > kMaxValueLength) text.resize(kMaxValueLength);
  return text;
}

// "@" at the start, and every "@\" (or "@/") after it, stand for the program directory.
std::string ExpandAt(const std::string& value, const std::string& programDir) {
  // With program directory "C:\K", "@\a;@\b" becomes "C:\K\a;C:\K\b": the first "@" is replaced
  // before the loop, the second inside it, and the separator after it is kept.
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

// The file in the user's configuration directory goes before the one in the start directory. The
// second path is returned without a check that the file exists.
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
  // The cut comes before the expansion, so the result can be longer than the limit.
  std::string value = Cut(ReadLayered(file, section, key).value_or(std::string()));
  if (value.find('@') == std::string::npos) return value;
  std::string programDir = Cut(ReadLayered(file, "KALIMO", "PGMKALIMO").value_or(std::string()));
  // A program directory that itself starts with "@" cannot be expanded by its own value, so the
  // start directory stands in.
  if (programDir.empty() || programDir[0] == '@') programDir = StartDirectory();
  return ExpandAt(value, programDir);
}

// Leaves out the file in the start directory, but run values and defaults still apply. The
// fallback is cut too, and "@" stays as written.
std::string ReadSystemIniValue(std::string_view section, std::string_view key, std::string_view fallback) {
  std::optional<std::string> value = ReadLayered(SystemIniPath(), section, key);
  return Cut(value ? *value : std::string(fallback));
}

void SetIniDefaultsFile(const std::string& path) {
  iniState.defaultsOverridden = true;
  iniState.defaultsPath = path;
}

void ResetIniDefaultsFile() {
  iniState.defaultsOverridden = false;
  iniState.defaultsPath.clear();
}

// Replaces a value already set, so the list holds one entry per section and key.
void SetRunValue(std::string_view section, std::string_view key, std::string_view value) {
  if (section.empty()) section = "KALIMO";
  for (RunSetting& setting : iniState.runValues) {
    if (SameIniName(setting.section, section) && SameIniName(setting.key, key)) {
      setting.value = value;
      return;
    }
  }
  iniState.runValues.push_back(RunSetting{std::string(section), std::string(key), std::string(value)});
}

void ForgetRunValues() { iniState.runValues.clear(); }

std::vector<std::string> IniListItems(std::string_view value) {
  std::vector<std::string> items;
  std::size_t at = 0;
  // "a, b,,c" gives a, b and c: blank items are dropped. With <= the loop may also run at the very
  // end of the text, where substr is still allowed and gives an empty item.
  while (at <= value.size()) {
    std::size_t comma = value.find(',', at);
    if (comma == std::string_view::npos) comma = value.size();
    const std::string_view item = value.substr(at, comma - at);
    const std::size_t first = item.find_first_not_of(" \t");
    if (first != std::string_view::npos) items.emplace_back(item.substr(first, item.find_last_not_of(" \t") - first + 1));
    at = comma + 1;
  }
  return items;
}

}  // namespace settings
