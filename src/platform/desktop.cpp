// The desktop's default applications through xdg-mime, and their desktop entries.
#include "platform/desktop.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/process.h"
#include "platform/text_encoding.h"

namespace platform {
namespace {

// Works out which command the desktop would open a document with, and writes or removes small
// files. DesktopHandlerFor runs the chain: one query gives the document's type, a second the
// application's id, then the id becomes an entry file, the file's Exec value becomes words, and
// the first word becomes a full program path. A step that yields nothing ends the chain with an
// empty string. Nothing is remembered between calls; environment and disk are read anew.
constexpr int kQueryTimeoutMs = 5000;
constexpr size_t kMaxEntryBytes = 256 * 1024;

std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return std::string();
  const size_t last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

std::string FirstLine(std::string_view text) { return Trimmed(text.substr(0, text.find('\n'))); }

// The string escapes of a desktop entry value: \s \n \t \r \\.
std::string Unescaped(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const char next = value[++i];
    switch (next) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      default: out += '\\'; out += next; break;  // left for the quoting rules
    }
  }
  return out;
}

// True only for a word that is one code and nothing else, such as "%U". "%%" fails the test and
// reaches WithoutFieldCodes, which turns it into "%".
bool IsFieldCode(std::string_view word) {
  return word.size() == 2 && word[0] == '%' && std::string_view("fFuUdDnNickvm").find(word[1]) != std::string_view::npos;
}

// "%%" gives "%"; any other field code inside a word is dropped.
std::string WithoutFieldCodes(std::string_view word) {
  std::string out;
  for (size_t i = 0; i < word.size(); ++i) {
    if (word[i] != '%') {
      out += word[i];
    } else if (i + 1 < word.size()) {
      // The character after the sign is consumed whatever it is: "a%fb" gives "ab" and "100%%"
      // gives "100%".
      if (word[++i] == '%') out += '%';
    }
  }
  return out;
}

// The order is the search order: the user's own directory comes first, so an entry there hides a
// system one with the same id.
std::vector<std::string> DataDirs() {
  std::vector<std::string> dirs;
  const char* home = std::getenv("XDG_DATA_HOME");
  if (home && *home) {
    dirs.push_back(home);
  } else if (const char* user = std::getenv("HOME"); user && *user) {
    dirs.push_back(std::string(user) + "/.local/share");
  }
  const char* system = std::getenv("XDG_DATA_DIRS");
  const std::string list = system && *system ? system : "/usr/local/share:/usr/share";
  size_t from = 0;
  for (;;) {
    const size_t colon = list.find(':', from);
    const std::string dir = list.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
    // Empty pieces, as in "/a::/b", are skipped; they would otherwise become paths starting at the
    // root.
    if (!dir.empty()) dirs.push_back(dir);
    if (colon == std::string::npos) break;
    from = colon + 1;
  }
  return dirs;
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Quoted for the launcher's program text when it holds blanks, quotes or backslashes.
std::string LauncherWord(const std::string& word) {
  if (!word.empty() && word.find_first_of(" \t\"\\") == std::string::npos) return word;
  std::string quoted = "\"";
  for (char c : word) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

// A single pass with two modes, inside and outside quotes. A word with any quoted part is kept
// literally, the others lose their field codes: the text app "%f x" --n=%i %U gives the three
// words app, %f x and --n=.
std::vector<std::string> DesktopExecWords(std::string_view exec) {
  const std::string text = Unescaped(exec);
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false, wasQuoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\' && i + 1 < text.size()) {
        word += text[++i];
      } else {
        word += c;
      }
    } else if (c == ' ' || c == '\t' || c == '\n') {
      if (inWord) {
        if (wasQuoted || !IsFieldCode(word)) words.push_back(wasQuoted ? word : WithoutFieldCodes(word));
        word.clear();
      }
      inWord = wasQuoted = false;
    } else {
      inWord = true;
      if (c == '"') {
        quoted = wasQuoted = true;
      } else if (c == '\\' && i + 1 < text.size()) {
        word += text[++i];
      } else {
        word += c;
      }
    }
  }
  // The last word has no blank behind it to push it, so it is added here; so is the text after a
  // quote that never closes.
  if (inWord && (wasQuoted || !IsFieldCode(word))) words.push_back(wasQuoted ? word : WithoutFieldCodes(word));
  // A word left empty by dropped codes ("%i" inside nothing) is no argument.
  std::erase_if(words, [](const std::string& w) { return w.empty(); });
  return words;
}

std::string FindDesktopEntry(std::string_view id) {
  // The id is joined into a path below, so one that could lead out of applications/ is refused,
  // and an empty id would name the directory itself.
  if (id.empty() || id.find('/') != std::string_view::npos || id.find("..") != std::string_view::npos) return {};
  // An id "a-b.desktop" may also be the file a/b.desktop below applications/.
  std::vector<std::string> names{std::string(id)};
  std::string nested(id);
  // Dashes turn into slashes from the left and stay turned: "a-b-c.desktop" adds "a/b-c.desktop",
  // then "a/b/c.desktop".
  for (size_t dash = nested.find('-'); dash != std::string::npos; dash = nested.find('-', dash + 1)) {
    nested[dash] = '/';
    names.push_back(nested);
  }
  // Directory outranks spelling: a nested name in an earlier directory wins over the plain name in
  // a later one.
  for (const std::string& dir : DataDirs()) {
    for (const std::string& name : names) {
      const std::string path = dir + "/applications/" + name;
      if (IsRegularFile(path)) return path;
    }
  }
  return {};
}

std::optional<std::string> DesktopEntryValue(std::string_view text, std::string_view key) {
  bool inEntry = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // Other groups, such as those for extra actions, may hold an Exec of their own; their lines
      // must not be taken.
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    if (!inEntry) continue;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    // The first match wins. Trimming allows "Exec = app", and a key with an empty value gives an
    // empty string, not nullopt.
    if (Trimmed(line.substr(0, equals)) == key) return Trimmed(line.substr(equals + 1));
  }
  return std::nullopt;
}

std::string DesktopHandlerFor(const std::string& nativePath) {
  const std::optional<std::string> type =
      ReadProgramOutput("xdg-mime", {"query", "filetype", nativePath}, kQueryTimeoutMs);
  if (!type || FirstLine(*type).empty()) return {};
  const std::optional<std::string> defaults =
      ReadProgramOutput("xdg-mime", {"query", "default", FirstLine(*type)}, kQueryTimeoutMs);
  if (!defaults) return {};
  // The answer may list several applications; the first is the default.
  const std::string line = FirstLine(*defaults);
  const std::string id = Trimmed(std::string_view(line).substr(0, line.find(';')));
  const std::string entry = FindDesktopEntry(id);
  if (entry.empty()) return {};

  std::ifstream in(entry, std::ios::binary);
  std::string text;
  text.resize(kMaxEntryBytes);
  // A file that cannot be opened reads zero bytes, leaves the text empty and so ends at the
  // missing Exec below.
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  const std::optional<std::string> exec = DesktopEntryValue(text, "Exec");
  if (!exec) return {};
  const std::vector<std::string> words = DesktopExecWords(*exec);
  if (words.empty()) return {};

  const std::string program = FindExecutable(Utf8ToCp1252(words[0]));
  // A lone program is returned unquoted. With arguments the path gets quotes, so that blanks in it
  // do not split it: app -n becomes "/usr/bin/app" -n.
  if (program.empty() || words.size() == 1) return program;
  std::string withArguments = "\"" + program + "\"";
  for (size_t i = 1; i < words.size(); ++i) withArguments += " " + LauncherWord(Utf8ToCp1252(words[i]));
  return withArguments;
}

bool WriteOwnFile(const std::string& nativePath, std::string_view content) {
  // O_NONBLOCK: a FIFO planted under that name must not hold us.
  const int fd = ::open(nativePath.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) return false;
  struct stat info {};
  // The check is on the open descriptor, so it concerns the very file that will be written.
  // Truncation waits until after it, which is why O_TRUNC is not among the open flags.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  bool whole = ::ftruncate(fd, 0) == 0;
  while (whole && !content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as failure too, or the loop could spin without progress.
    if (n <= 0) {
      whole = false;
      break;
    }
    content.remove_prefix(static_cast<size_t>(n));
  }
  // close comes first in the expression so that it runs even after a failed write; its own error
  // also makes the file count as incomplete.
  whole = ::close(fd) == 0 && whole;
  if (!whole) ::unlink(nativePath.c_str());
  return whole;
}

bool RemoveFile(const std::string& nativePath) { return ::unlink(nativePath.c_str()) == 0; }

}  // namespace platform
