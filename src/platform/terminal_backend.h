// The terminal back end: the console's grid drawn in the user's terminal with ANSI colours and
// UTF-8, keys decoded from the terminal's escape sequences.
#pragma once
#include <memory>

#include "platform/backend.h"

namespace platform {

// A terminal back end reading keys from inFd and drawing to outFd (-1: standard output when it
// is a terminal, otherwise /dev/tty, otherwise inFd). nullptr when inFd is not a terminal.
std::unique_ptr<ConsoleBackend> MakeTerminalBackend(int inFd, int outFd);

}  // namespace platform
