// Programs started from the console, and whether the console is in front of the user again.
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/backend.h"
#include "platform/braille.h"
#include "platform/process.h"

namespace console {
namespace {

struct FrontState {
  int lentTo = 0;                            // the program the terminal is lent to
  platform::ConsoleBackend* lender = nullptr;  // the back end that lent it
};
FrontState front;

}  // namespace

int StartProgramFromConsole(std::string_view program, const std::vector<std::string>& arguments,
                            std::string_view directory) {
  platform::ConsoleBackend* backend = ConsoleExists() ? platform::Backend() : nullptr;
  const bool lent = backend && backend->LendTerminal();
  // The program in our terminal takes the braille display meanwhile, if it knows how.
  if (lent) platform::BrailleLeave();
  platform::ProcessOptions options;
  options.workingDirectory = std::string(directory);
  // Lent, the program shares our terminal and session; beside a window it gets its own.
  options.detached = !lent;
  const int pid = platform::StartProcess(program, arguments, options);
  if (lent) {
    if (pid != 0) {
      front.lentTo = pid;
      front.lender = backend;
    } else if (front.lentTo == 0) {
      backend->TakeTerminalBack();
      platform::BrailleTake();
    }
  }
  return pid;
}

bool ConsoleInFront() {
  InitConsole();
  if (front.lentTo != 0) {
    if (platform::ProcessRunning(front.lentTo)) return false;
    front.lentTo = 0;
    // A console reset meanwhile has another back end, which lent nothing.
    if (front.lender && front.lender == platform::Backend()) front.lender->TakeTerminalBack();
    platform::BrailleTake();
    front.lender = nullptr;
  }
  return ConsoleHasFocus();
}

}  // namespace console
