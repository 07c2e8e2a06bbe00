#include "platform/terminal_backend.h"

namespace platform {

std::unique_ptr<ConsoleBackend> MakeTerminalBackend(int, int) { return nullptr; }

}  // namespace platform
