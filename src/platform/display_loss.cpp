#include "platform/display_loss.h"

#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstring>

namespace platform {
namespace {

constexpr int kDisplayLostExitCode = 255;

// Xlib calls this when the connection breaks. Its default handler calls exit(), whose exit
// handlers close the SDL window over the dead connection and spin inside Xlib for ever; so
// nothing here may run exit handlers or touch X again.
int OnDisplayLost(void* /*display*/) {
  static constexpr char kNote[] = "tavirel: the display connection was lost\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kNote, sizeof kNote - 1);
  ::_exit(kDisplayLostExitCode);
}

}  // namespace

void EndOnDisplayLoss() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) return;
  // SDL loads Xlib privately; take the copy already in the process rather than a second one.
  void* xlib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (xlib == nullptr) return;
  using IoErrorHandler = int (*)(void*);
  using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
  auto setHandler = reinterpret_cast<SetIoErrorHandler>(::dlsym(xlib, "XSetIOErrorHandler"));
  if (setHandler != nullptr) setHandler(&OnDisplayLost);
  ::dlclose(xlib);  // only drops the reference NOLOAD took; SDL keeps the library loaded
}

}  // namespace platform
