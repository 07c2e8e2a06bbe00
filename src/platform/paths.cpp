/*
 * Turns program paths into native ones and builds the directories the program uses. A path passes
 * through MapDefaultPath, then gets "/" separators and UTF-8, and only if that name does not exist
 * is it matched part by part against the directories on disk. DataDir gives Windows-1252 text to
 * be fed through NativePath, while ExecutableDir and LibraryDir give native names. The data
 * directory override is the one piece of shared state and has no lock.
 */
#include "platform/paths.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "platform/text_encoding.h"

namespace platform {
namespace {

struct PathState {
  std::string dataDirOverride;
};

PathState& State() {
  static PathState state;
  return state;
}

// stat follows symbolic links, so a link to a regular file counts as one; a dangling link or an
// unreadable path gives false.
bool StatIs(const std::string& native, mode_t type) {
  struct stat info {};
  return ::stat(native.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == type;
}

bool Exists(const std::string& native) {
  struct stat info {};
  return ::stat(native.c_str(), &info) == 0;
}

// Upper case by the Windows-1252 rules, accented letters included (the original file
// system ignored their case too).
std::string UpperCp1252(std::string text) {
  for (char& c : text) {
    unsigned char b = static_cast<unsigned char>(c);
    // Letters lie 32 above their capitals: 233 (é) becomes 201 (É). 247 is the division sign,
    // which would turn into the multiplication sign at 215. 255 is left alone, as its capital is
    // not 32 below.
    if ((b >= 'a' && b <= 'z') || (b >= 224 && b <= 254 && b != 247)) c = static_cast<char>(b - 32);
  }
  return text;
}

// Finds an entry of dir whose name equals name (both UTF-8) ignoring case; empty when none.
std::string FindCaseless(const std::string& dir, const std::string& name) {
  // An empty dir is the start of a relative path, so the current directory is searched.
  DIR* handle = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!handle) return std::string();
  const std::string wanted = UpperCp1252(Utf8ToCp1252(name));
  std::string found;
  while (dirent* entry = ::readdir(handle)) {
    const std::string candidate = UpperCp1252(Utf8ToCp1252(entry->d_name));
    // When either name converts to nothing, the raw bytes are compared instead, so that two such
    // names do not match merely by both being empty.
    const bool same = wanted.empty() || candidate.empty() ? ::strcasecmp(entry->d_name, name.c_str()) == 0
                                                          : candidate == wanted;
    if (same) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(handle);
  return found;
}

}  // namespace

std::string ExecutableDir() {
  std::vector<char> buffer(4096);
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return "./";
  // readlink writes no terminating zero, so the length comes from its result.
  std::string path(buffer.data(), static_cast<size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
}

// The directory above the executable's bin/: bin/ lies beside share/kalimo/ and lib/kalimo/
// in both the build tree and the install tree. Native (UTF-8), with a trailing "/".
static std::string InstallPrefix() {
  const std::string bin = ExecutableDir();
  // Looks for the slash before the trailing one: in "/usr/bin/" the search starts at index 7,
  // finds index 4 and leaves "/usr/".
  return bin.size() > 1 ? bin.substr(0, bin.rfind('/', bin.size() - 2) + 1) : "/";
}

std::string DataDir() {
  if (!State().dataDirOverride.empty()) return State().dataDirOverride;
  // The prefix is a file name, but the result is program text like every path built on it.
  return Utf8ToCp1252(InstallPrefix()) + "share/kalimo/";
}

// Stays UTF-8, so it must not go through NativePath, which would convert it a second time.
std::string LibraryDir() { return InstallPrefix() + "lib/kalimo/"; }

// An empty dir removes the override, and DataDir follows the executable again.
void SetDataDir(const std::string& dir) {
  State().dataDirOverride = dir.empty() ? std::string() : WithTrailingSeparator(dir);
}

std::string MapDefaultPath(std::string_view path) {
  static constexpr std::string_view kDefaultRoot = "c:\\tesmar";
  auto sameChar = [](char a, char b) {
    if (a == '/') a = '\\';
    if (b == '/') b = '\\';
    return ::tolower(static_cast<unsigned char>(a)) == ::tolower(static_cast<unsigned char>(b));
  };
  // The character after the root must be a separator or the end: "C:/Tesmar/a" is mapped, but
  // "c:\tesmar2\a" is not, having "2" at index 9.
  if (path.size() >= kDefaultRoot.size() &&
      std::equal(kDefaultRoot.begin(), kDefaultRoot.end(), path.begin(), sameChar) &&
      (path.size() == kDefaultRoot.size() || path[kDefaultRoot.size()] == '\\' ||
       path[kDefaultRoot.size()] == '/')) {
    // Leading separators go because DataDir() already ends in one; those further in stay as
    // written.
    std::string rest(path.substr(kDefaultRoot.size()));
    while (!rest.empty() && (rest.front() == '\\' || rest.front() == '/')) rest.erase(0, 1);
    return DataDir() + rest;
  }
  return std::string(path);
}

std::string NativePath(std::string_view path) {
  std::string mapped = MapDefaultPath(path);
  for (char& c : mapped) {
    if (c == '\\') c = '/';
  }
  std::string native = Cp1252ToUtf8(mapped);
  // The common case ends here without reading a directory; an exact name also wins over one that
  // differs in case.
  if (native.empty() || Exists(native)) return native;

  // Walk the components, keeping those that exist and matching the others by case.
  std::string resolved = native.front() == '/' ? "/" : "";
  size_t pos = native.front() == '/' ? 1 : 0;
  // With "/data/Readme.TXT" and readme.txt on disk, resolved grows from "/" to "/data/", where
  // FindCaseless supplies "readme.txt". The bound includes size() so that a trailing separator
  // ends in one last empty part.
  while (pos <= native.size()) {
    size_t slash = native.find('/', pos);
    std::string part = native.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    bool last = slash == std::string::npos;
    if (!part.empty()) {
      std::string candidate = resolved + part;
      if (!Exists(candidate)) {
        std::string match = FindCaseless(resolved, part);
        // One part without a match gives up the whole walk, and the path is returned as written,
        // without the matches found so far. This is the usual way out for a file yet to be
        // created.
        if (match.empty()) return native;
        candidate = resolved + match;
      }
      resolved = candidate;
      if (!last) resolved += '/';
    } else if (!last) {
      // keep a doubled or trailing separator as written
    }
    if (last) break;
    pos = slash + 1;
  }
  if (!native.empty() && native.back() == '/' && (resolved.empty() || resolved.back() != '/')) resolved += '/';
  return resolved;
}

std::string WithTrailingSeparator(std::string_view dir) {
  std::string out(dir);
  if (!out.empty() && out.back() != '/' && out.back() != '\\') out += '/';
  return out;
}

bool FileExists(std::string_view path) { return StatIs(NativePath(path), S_IFREG); }

bool DirectoryExists(std::string_view path) { return StatIs(NativePath(path), S_IFDIR); }

std::string CurrentDirectory() {
  std::vector<char> buffer(4096);
  if (!::getcwd(buffer.data(), buffer.size())) return ".";
  std::string dir = Utf8ToCp1252(buffer.data());
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

std::string TempDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = (tmp && *tmp) ? tmp : "/tmp";
  return WithTrailingSeparator(dir);
}

// Only builds the name and creates nothing. An empty variable counts as unset; without HOME the
// result is "./.config/kalimo/", relative to the current directory.
std::string UserConfigDir() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg) return WithTrailingSeparator(xdg) + "kalimo/";
  const char* home = std::getenv("HOME");
  return WithTrailingSeparator(home && *home ? home : ".") + ".config/kalimo/";
}

}  // namespace platform
