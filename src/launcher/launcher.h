// Starting a program, or opening a document or address with the desktop's program for it, and
// waiting until the user is back at the console.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

// Results of RunProgram: kRunStarted, or a failure, which is always a number below
// kLowestSuccess (the callers tell the two apart with RunSucceeded).
constexpr int kLowestSuccess = 32;
constexpr int kRunOutOfResources = 0;
constexpr int kRunFileNotFound = 2;
constexpr int kRunPathNotFound = 3;  // the directory to start in is missing
constexpr int kRunAccessDenied = 5;
constexpr int kRunBadFormat = 11;
constexpr int kRunNoAssociation = 31;  // a document, but nothing to open it with
constexpr int kRunStarted = 42;
constexpr bool RunSucceeded(int result) { return static_cast<unsigned>(result) >= kLowestSuccess; }

constexpr int kShowNormal = 1;
// What opens documents and addresses that are not programs themselves: the desktop's handler.
constexpr const char* kDesktopOpener = "xdg-open";
// Settle time after the console is in front again when TEMPOESPERAPROGVOLTAR gives none.
constexpr int kDefaultSettleMs = 500;

// How a program text and parameters are handed over. The program text may be a path in double
// quotes followed by arguments of its own: the path (quotes kept) is the file, and those
// arguments go before the caller's parameters.
struct OpenRequest {
  std::string file;        // trimmed program text; a quoted path keeps its quotes
  std::string parameters;  // the arguments of the program text, a blank, the parameters
  // What the program receives as argv[1], ...: the words of the program text's own arguments
  // (blanks separate them, double quotes group, no expansion of any kind), then the caller's
  // parameters as one single argument whatever characters they hold, made unable to pass for
  // an option when they begin with "-" ("./-x"). Empty parameters give no argument.
  std::vector<std::string> arguments;
};
OpenRequest PrepareOpen(std::string_view program, std::string_view parameters);

// Starts program (an executable by path or by name on PATH) with the parameters, or opens
// the document or address it names with the desktop's program (xdg-open), in directory (empty:
// the current one), once speech in progress has ended. Never through a shell. show is accepted
// for the callers' sake; the desktop decides how a window appears. Returns kRunStarted or a
// failure below 32.
int RunProgramShow(std::string_view program, std::string_view directory, std::string_view parameters, int show);
int RunProgram(std::string_view program, std::string_view directory, std::string_view parameters);

// Waits until the started program has come to the front (at most about 5 seconds) and the
// console is in front again (without limit), then lets the settle time pass. Window messages
// keep flowing.
void WaitProgramReturn();

// RunProgram, then, when the program started, WaitProgramReturn; RunProgram's result.
int RunProgramAndWait(std::string_view program, std::string_view directory, std::string_view parameters);

// Opens address in the desktop's default browser and waits for the user to come back: once the
// browser is found, announce runs (it says that the browser opens) and its speech ends; the
// browser is given 5 seconds to come up, then the wait lasts until the console is in front
// again. No browser for web pages (nothing announced), or one that cannot start or ends with a
// failure within those seconds, comes back at once as a failure, logged with its cause.
enum class BrowserOpening { kOpened, kNoBrowser, kBrowserFailed };
BrowserOpening OpenInDefaultBrowser(std::string_view address, const std::function<void()>& announce);

// The program the desktop opens .htm files with (asked with a temporary htmpl.htm in the
// user's temporary directory, removed again); empty when there is none.
std::string FindDefaultBrowser();

// The settle time: TEMPOESPERAPROGVOLTAR of section KALIMO, trimmed, when it is wholly a whole
// number (its low 16 bits), otherwise kDefaultSettleMs.
int SettleTime();

}  // namespace launcher
