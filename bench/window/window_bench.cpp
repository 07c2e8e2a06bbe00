// The console on the window back end: a full repaint of the 80 x 25 grid with colour
// changes, a one-character write, and a key event until its byte comes out of ReadKey.
// Uses the display in DISPLAY, or starts Xvfb when there is none.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "console/console.h"
#include "console/keyboard.h"
#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/messages.h"
#include "platform/window_backend.h"

extern char** environ;

namespace {

pid_t xvfb = -1;

// Starts Xvfb and learns its display through a pipe: the server writes the number it picked to the
// descriptor given after -displayfd, so "99" and a newline become DISPLAY ":99". Reading the
// number also waits until the server is up. Returns false when the pipe or the spawn fails or no
// number arrives.
bool StartXvfb() {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  const std::string fd = std::to_string(fds[1]);
  const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr};
  const bool spawned = posix_spawnp(&xvfb, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  // The parent's copy of the write end is closed by now, so a server that exits without writing a
  // number ends the read loop instead of blocking it.
  std::string number;
  char c;
  while (spawned && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (number.empty()) return false;
  ::setenv("DISPLAY", (":" + number).c_str(), 1);
  return true;
}

// Fills the grid: 25 rows of 80 characters, the colours changing every 7 cells.
void FillGrid() {
  console::GotoXY(1, 1);
  for (int row = 0; row < 25; ++row) {
    // Twelve runs make a row: eleven of 7 characters and, at column 77, one of 3 ("Tav"), exactly
    // 80 in all. The cursor is placed only once, so each row relies on the one before ending at
    // the edge.
    for (int col = 0; col < 80; col += 7) {
      console::TextColor((row + col) % 16);
      console::TextBackground((row + col / 7) % 8);
      const char text[] = "Tavirel";
      console::WriteText(text, static_cast<uint16_t>(std::min(7, 80 - col)));
    }
  }
}

// Addresses the event to the open window, so a backend must be installed first. Zero-initialising
// leaves the modifiers and the repeat count at 0, as in a plain first press.
SDL_Event KeyEvent(uint32_t type, SDL_Scancode scancode, SDL_Keycode keycode) {
  SDL_Event event{};
  event.type = type;
  event.key.windowID = platform::OpenWindowView().windowId;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = keycode;
  return event;
}

void BM_FullRepaint(benchmark::State& state) {
  FillGrid();
  for (auto _ : state) {
    // What a repaint request of the window does: every run of every row, then the window.
    platform::PostMessage({platform::kMsgPaint, 0, 0});
    console::PumpMessages();
  }
  // Read after the loop, so the counter describes the last repaint only.
  const platform::PixelRect update = platform::OpenWindowView().lastUpdate;
  state.counters["updated_px"] = update.w * update.h;
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);

// The grid drawn into the picture alone, without handing it to the display.
void BM_FullRepaintPictureOnly(benchmark::State& state) {
  FillGrid();
  platform::ConsoleBackend* backend = platform::Backend();
  for (auto _ : state) {
    for (int row = 0; row < 25; ++row) {
      for (int col = 0; col < 80; col += 7) {
        // DrawRun is given columns and rows from 0, while GotoXY in FillGrid starts at 1. Text and
        // colours match FillGrid: row 2, column 14 gives colour 0 on background 4.
        backend->DrawRun(col, row, std::string_view("Tavirel", static_cast<size_t>(std::min(7, 80 - col))),
                         static_cast<uint8_t>((row + col) % 16), static_cast<uint8_t>((row + col / 7) % 8));
      }
    }
    benchmark::DoNotOptimize(platform::OpenWindowView().picture->Pixels());
  }
}
BENCHMARK(BM_FullRepaintPictureOnly)->Unit(benchmark::kMicrosecond);

void BM_OneCharacterWrite(benchmark::State& state) {
  FillGrid();
  int column = 1;
  for (auto _ : state) {
    console::GotoXY(column, 12);
    console::WriteChar('x');
    // Runs from 1 to 80 and then back to 1, so the writes stay on row 12.
    column = column % 80 + 1;
  }
  const platform::WindowView view = platform::OpenWindowView();
  const platform::CellMetrics cell = view.picture->Metrics();
  state.counters["updated_px"] = view.lastUpdate.w * view.lastUpdate.h;
  // The area of one cell, to compare with the area the last write updated.
  state.counters["cell_px"] = cell.width * cell.height;
}
BENCHMARK(BM_OneCharacterWrite)->Unit(benchmark::kMicrosecond);

// Empties the keyboard first: a byte left over would be read in place of the 'a' and fail the
// check.
void BM_KeyEventToReadKey(benchmark::State& state) {
  while (console::KeyPressed()) console::ReadKey();
  const SDL_Event down = KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a);
  const SDL_Event up = KeyEvent(SDL_KEYUP, SDL_SCANCODE_A, SDLK_a);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  text.text.windowID = down.key.windowID;
  std::strcpy(text.text.text, "a");
  for (auto _ : state) {
    // SDL copies an event into its queue, so the same three can be pushed again in each iteration;
    // the const_cast only satisfies the parameter type.
    SDL_PushEvent(const_cast<SDL_Event*>(&down));
    SDL_PushEvent(&text);
    SDL_PushEvent(const_cast<SDL_Event*>(&up));
    if (console::ReadKey() != 'a') state.SkipWithError("wrong byte");
  }
}
BENCHMARK(BM_KeyEventToReadKey)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!platform::WindowDisplayAvailable() && !StartXvfb()) {
    std::fprintf(stderr, "window_bench: no display and Xvfb could not be started; skipped\n");
    return 0;
  }
  // The built-in settings, not the user's.
  char dir[] = "/tmp/kalimo-window-bench-XXXXXX";
  // mkdtemp fills in the X's of dir in place. The variable is set before the backend and the
  // console start, so what they look up there finds an empty directory.
  if (::mkdtemp(dir)) ::setenv("XDG_CONFIG_HOME", dir, 1);
  platform::UseCaptureAudio();
  std::unique_ptr<platform::ConsoleBackend> window = platform::MakeWindowBackend();
  if (!window) {
    std::fprintf(stderr, "window_bench: SDL could not open a window; skipped\n");
  } else {
    // Ownership moves to the platform layer here; window is empty afterwards.
    platform::InstallBackend(std::move(window));
    console::InitConsole();
    benchmark::RunSpecifiedBenchmarks();
    // The window closes while its X server is still running; Xvfb is stopped last.
    platform::CloseBackend();
  }
  benchmark::Shutdown();
  std::filesystem::remove_all(dir);
  // Stays -1 when a display was already there, and kill with -1 would signal every process the
  // user may signal.
  if (xvfb > 0) {
    ::kill(xvfb, SIGTERM);
    ::waitpid(xvfb, nullptr, 0);
  }
  return 0;
}
