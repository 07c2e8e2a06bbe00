#include "platform/backend.h"

#include <unistd.h>

#include "platform/messages.h"
#include "platform/terminal_backend.h"
#include "platform/window_backend.h"

namespace platform {
namespace {

struct BackendState {
  // Deliberately never destroyed: the console's exit handler still closes it after static
  // objects have gone.
  ConsoleBackend* current = nullptr;
};
BackendState backendState;

}  // namespace

const Rgb kPalette[16] = {
    {0, 0, 0},       {0, 0, 255},     {0, 255, 0},     {0, 255, 255},
    {255, 0, 0},     {142, 0, 142},   {68, 34, 34},    {192, 192, 192},
    {128, 128, 128}, {128, 128, 255}, {128, 255, 128}, {128, 255, 255},
    {255, 128, 128}, {255, 128, 255}, {255, 255, 0},   {255, 255, 255},
};

ConsoleBackend* Backend() { return backendState.current; }

void InstallBackend(std::unique_ptr<ConsoleBackend> backend) {
  if (backendState.current) {
    backendState.current->Close();
    delete backendState.current;
  }
  SetInputHooks(nullptr, nullptr);
  backendState.current = backend.release();
}

void CloseBackend() {
  if (backendState.current) backendState.current->Close();
}

std::unique_ptr<ConsoleBackend> CreateInteractiveBackend(bool forceTerminal) {
  // The window when there is a display and SDL can open a window there, unless the settings
  // ask for the terminal.
  if (!forceTerminal && WindowDisplayAvailable()) {
    if (std::unique_ptr<ConsoleBackend> window = MakeWindowBackend()) return window;
  }
  if (::isatty(STDIN_FILENO)) return MakeTerminalBackend(STDIN_FILENO, -1);
  return nullptr;
}

void PostKeyDown(uint32_t virtualKey, uint32_t modifiers) {
  bool altAlone = (modifiers & kModAlt) && !(modifiers & kModCtrl);
  uint32_t id = (altAlone || virtualKey == vk::kF10) ? kMsgSysKeyDown : kMsgKeyDown;
  PostMessage({id, static_cast<int64_t>(virtualKey), static_cast<int64_t>(modifiers)});
}

}  // namespace platform
