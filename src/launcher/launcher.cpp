// The program launcher: an argument vector for every start, never a shell, so nothing an
// address or a file name holds can become a command or an option of its own.
#include "launcher/launcher.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "console/console.h"
#include "console/keyboard.h"
#include "console/text.h"
#include "platform/desktop.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "settings/ini.h"
#include "settings/numbers.h"
#include "speech/config.h"
#include "speech/speak.h"

namespace launcher {
namespace {

constexpr int kDepartureChecks = 50;
constexpr unsigned kCheckPauseMs = 100;
// The default browser: a pause before it is looked up, the time it is given to come up, and
// how often the console is then asked whether it is in front again.
constexpr unsigned kBeforeLookupMs = 100;
constexpr unsigned kBrowserStartMs = 5000;
constexpr unsigned kFrontCheckMs = 500;

// Blanks separate words; double quotes group (\" and \\ inside them stand for " and \).
// Nothing is expanded.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
        word += text[++i];
      } else {
        word += c;
      }
    } else if (console::IsBlankOrControl(c)) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      inWord = true;
      if (c == '"') {
        quoted = true;
      } else {
        word += c;
      }
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

// A text beginning with "-" would be read as an option; "./-x" names the same relative
// reference and cannot be.
std::string NotAnOption(std::string_view text) {
  std::string out(text);
  if (!out.empty() && out.front() == '-') out.insert(0, "./");
  return out;
}

std::string Unquoted(const std::string& file) {
  if (file.size() >= 2 && file.front() == '"' && file.back() == '"') return file.substr(1, file.size() - 2);
  return file;
}

// An address the desktop opens: scheme://..., mailto:..., or www....
bool IsAddress(std::string_view text) {
  if (text.starts_with("www.") || text.starts_with("mailto:")) return true;
  const size_t colon = text.find("://");
  if (colon == std::string_view::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i) {
    const char c = text[i];
    const bool schemeChar = console::IsAsciiLetter(c) || console::IsAsciiDigit(c) || c == '+' || c == '-' || c == '.';
    if (!schemeChar) return false;
  }
  return true;
}

int FailureOf(int error) {
  switch (error) {
    case ENOENT: return kRunFileNotFound;
    case ENOTDIR: return kRunPathNotFound;
    case EACCES:
    case EPERM: return kRunAccessDenied;
    case ENOEXEC: return kRunBadFormat;
    default: return kRunOutOfResources;
  }
}

int Open(const OpenRequest& request, std::string_view directory, int* startedPid = nullptr) {
  const std::string file = Unquoted(request.file);
  if (file.empty()) return kRunFileNotFound;
  if (!directory.empty() && !platform::DirectoryExists(directory)) return kRunPathNotFound;
  int pid = 0;
  const std::string executable = platform::FindExecutable(file);
  if (!executable.empty()) {
    pid = console::StartProgramFromConsole(executable, request.arguments, directory);
  } else if (IsAddress(file) || platform::FileExists(file) || platform::DirectoryExists(file)) {
    // A document takes no parameters of ours; its program gets the document alone.
    pid = console::StartProgramFromConsole(kDesktopOpener, {NotAnOption(file)}, directory);
    if (pid == 0 && platform::LastStartError() == ENOENT) return kRunNoAssociation;
  } else {
    return kRunFileNotFound;
  }
  if (startedPid) *startedPid = pid;
  return pid != 0 ? kRunStarted : FailureOf(platform::LastStartError());
}

}  // namespace

OpenRequest PrepareOpen(std::string_view program, std::string_view parameters) {
  OpenRequest request;
  request.file = std::string(console::TrimBlanksAndControls(program));
  std::string own;
  if (request.file.size() > 1 && request.file.front() == '"') {
    const size_t close = request.file.find('"', 1);
    if (close != std::string::npos) {
      own = std::string(console::TrimBlanksAndControls(std::string_view(request.file).substr(close + 1)));
      request.file.resize(close + 1);
    }
  }
  request.parameters = own.empty() ? std::string(parameters) : own + " " + std::string(parameters);
  request.arguments = Words(own);
  if (!parameters.empty()) request.arguments.push_back(NotAnOption(parameters));
  return request;
}

int RunProgramShow(std::string_view program, std::string_view directory, std::string_view parameters, int show) {
  (void)show;
  const OpenRequest request = PrepareOpen(program, parameters);
  speech::WaitWhileSpeechBusy();
  return Open(request, directory);
}

int RunProgram(std::string_view program, std::string_view directory, std::string_view parameters) {
  return RunProgramShow(program, directory, parameters, kShowNormal);
}

void WaitProgramReturn() {
  const int settle = SettleTime();
  // Departure: the program has at most about 5 seconds to come to the front.
  for (int check = 1; check <= kDepartureChecks; ++check) {
    console::Delay(kCheckPauseMs);
    if (check < kDepartureChecks && !console::ConsoleInFront()) break;
  }
  // Return: without limit.
  do {
    console::Delay(kCheckPauseMs);
  } while (!console::ConsoleInFront());
  console::Delay(static_cast<unsigned>(settle));
}

int RunProgramAndWait(std::string_view program, std::string_view directory, std::string_view parameters) {
  const int result = RunProgram(program, directory, parameters);
  if (RunSucceeded(result)) WaitProgramReturn();
  return result;
}

BrowserOpening OpenInDefaultBrowser(std::string_view address, const std::function<void()>& announce) {
  // Looked up first, so that a machine without a browser hears so at once.
  const std::string browser = FindDefaultBrowser();
  if (browser.empty()) {
    platform::LogLine("Browser: the desktop has no program for web pages (xdg-mime knows no default for text/html)");
    return BrowserOpening::kNoBrowser;
  }
  if (announce) announce();
  speech::WaitWhileSpeechBusy();
  console::Delay(kBeforeLookupMs);
  int pid = 0;
  const int result = Open(PrepareOpen(browser, address), "", &pid);
  if (!RunSucceeded(result)) {
    platform::LogLine("Browser: " + browser + " could not be started (" + std::strerror(platform::LastStartError()) + ")");
    return BrowserOpening::kBrowserFailed;
  }
  // The browser has its start time to come up. One that ends with a failure meanwhile (a
  // launcher that finds no display, say) is told at once rather than waited for.
  for (unsigned waited = 0; waited < kBrowserStartMs; waited += kCheckPauseMs) {
    console::Delay(kCheckPauseMs);
    if (platform::ProcessRunning(pid)) continue;
    const int code = platform::ProcessExitCode(pid);
    if (code > 0) {  // -1: how it ended is not known, which is no failure of its own
      platform::LogLine("Browser: " + browser + " ended with exit status " + std::to_string(code));
      // A terminal lent to it is taken back here.
      console::ConsoleInFront();
      return BrowserOpening::kBrowserFailed;
    }
  }
  while (!console::ConsoleInFront()) console::Delay(kFrontCheckMs);
  return BrowserOpening::kOpened;
}

int SettleTime() {
  const settings::IniInteger number = settings::IniIntegerValue(console::TrimBlanksAndControls(settings::ReadIniValue("KALIMO", "TEMPOESPERAPROGVOLTAR")));
  return number.valid ? (number.value & 0xFFFF) : kDefaultSettleMs;
}

std::string FindDefaultBrowser() {
  // Desktops that tell a file's type by its content see an empty file as empty, not as a page.
  static constexpr std::string_view kProbeContent = "<html></html>\n";
  const std::string probe = platform::TempDirectory() + "htmpl.htm";
  if (!platform::WriteOwnFile(probe, kProbeContent)) return std::string();
  const std::string program = platform::DesktopHandlerFor(probe);
  platform::RemoveFile(probe);
  return program;
}

}  // namespace launcher
