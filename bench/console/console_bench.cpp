// How fast the console writes and the terminal back end draws, how many bytes the terminal
// receives, and how long a key takes from its event to ReadKey.
//
//   build/bin/console_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <string>

#include "console/console.h"
#include "console/keyboard.h"
#include "platform/backend.h"
#include "platform/headless_backend.h"
#include "platform/messages.h"
#include "platform/terminal_backend.h"
#include "platform/terminal_render.h"
#include "settings/ini.h"

namespace {

// Settings from nowhere: the benchmarks run with the built-in console settings.
void NoSettings() {
  settings::SetIniDefaultsFile("");
  settings::StartDir = "/nonexistent";
  ::setenv("XDG_CONFIG_HOME", "/nonexistent", 1);
}

// One full screen: 25 rows of 80 characters (accented ones among them) in runs of 10 cells,
// each run in its own colours; variant shifts text and colours so every cell changes.
void WriteScreen(int variant) {
  static const std::string kText =
      "Acesso r\xE1pido ao Google - p\xE1gina de resultados n\xFAmero um, com acentua\xE7\xE3o. ";
  for (int row = 1; row <= 25; ++row) {
    console::GotoXY(1, row);
    for (int run = 0; run < 8; ++run) {
      console::TextColor((row + run + variant) % 15 + 1);
      console::TextBackground((run + variant) % 8);
      const size_t from = static_cast<size_t>((row * 7 + run * 10 + variant * 3) % (kText.size() - 10));
      console::WriteText(kText.data() + from, 10);
    }
  }
}

constexpr int kAnsiForeground[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};

int Digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// What a terminal must receive for the cells that changed between two screens written row by
// row: each changed cell's glyph; where the colours change along the writing order, one
// colour sequence naming only what changed; one positioning for each row with changes.
size_t BytesNeeded(const std::string (&before)[2000], const std::string (&after)[2000], const uint8_t (&attrBefore)[2000],
                   const uint8_t (&attrAfter)[2000], int startColours) {
  size_t bytes = 0;
  int colours = startColours;
  for (int row = 0; row < 25; ++row) {
    bool rowChanged = false;
    for (int col = 0; col < 80; ++col) {
      const int i = row * 80 + col;
      if (before[i] == after[i] && attrBefore[i] == attrAfter[i]) continue;
      if (!rowChanged) bytes += 3 + static_cast<size_t>(Digits(row + 1)) + (col > 0 ? 1 + Digits(col + 1) : 0);
      rowChanged = true;
      const int want = attrAfter[i];
      if (want != colours) {
        const int fg = kAnsiForeground[want & 0x0F], bg = kAnsiForeground[want >> 4] + 10;
        const bool fgChanges = colours < 0 || (colours & 0x0F) != (want & 0x0F);
        const bool bgChanges = colours < 0 || (colours >> 4) != (want >> 4);
        bytes += 3 + (fgChanges ? Digits(fg) : 0) + (bgChanges ? Digits(bg) : 0) + (fgChanges && bgChanges ? 1 : 0);
        colours = want;
      }
      bytes += after[i].size();
    }
  }
  return bytes;
}

void BM_FullScreenWrittenAndDrawn(benchmark::State& state) {
  NoSettings();
  std::string sink;
  console::ResetConsole();
  platform::InstallBackend(platform::MakeMemoryTerminalBackend(&sink));
  console::InitConsole();
  int variant = 0;
  size_t bytes = 0, screens = 0;
  for (auto _ : state) {
    sink.clear();
    WriteScreen(variant);
    variant = 1 - variant;
    bytes += sink.size();
    ++screens;
    benchmark::DoNotOptimize(sink.data());
  }
  state.counters["bytes_per_screen"] = static_cast<double>(bytes) / static_cast<double>(screens);

  // The same two screens again, to compare what was sent with what the changes need.
  std::string glyphs[2][2000];
  uint8_t colours[2][2000];
  for (int v = 0; v < 2; ++v) {
    WriteScreen(v);
    for (int i = 0; i < 2000; ++i) {
      glyphs[v][i] = std::string(platform::TerminalGlyph(console::ScreenCharAt(i % 80 + 1, i / 80 + 1)));
      colours[v][i] = console::ScreenAttrAt(i % 80 + 1, i / 80 + 1);
    }
  }
  // The terminal's colours are those of the last cell written (row 25, column 80).
  const int lastColours = colours[1][1999];
  sink.clear();
  WriteScreen(0);
  state.counters["bytes_sent"] = static_cast<double>(sink.size());
  state.counters["bytes_needed"] =
      static_cast<double>(BytesNeeded(glyphs[1], glyphs[0], colours[1], colours[0], lastColours));
  platform::InstallBackend(nullptr);
  console::ResetConsole();
}
BENCHMARK(BM_FullScreenWrittenAndDrawn)->Unit(benchmark::kMicrosecond);

void BM_OneCharacterChanged(benchmark::State& state) {
  NoSettings();
  std::string sink;
  console::ResetConsole();
  platform::InstallBackend(platform::MakeMemoryTerminalBackend(&sink));
  console::InitConsole();
  WriteScreen(0);
  char c = 'a';
  for (auto _ : state) {
    sink.clear();
    console::GotoXY(40, 12);
    console::WriteText(&c, 1);
    c = c == 'a' ? 'b' : 'a';
  }
  state.counters["bytes_sent"] = static_cast<double>(sink.size());  // ESC [ 12 ; 40 H and the letter
  platform::InstallBackend(nullptr);
  console::ResetConsole();
}
BENCHMARK(BM_OneCharacterChanged)->Unit(benchmark::kMicrosecond);

void BM_ScrollByALineFeed(benchmark::State& state) {
  NoSettings();
  std::string sink;
  console::ResetConsole();
  platform::InstallBackend(platform::MakeMemoryTerminalBackend(&sink));
  console::InitConsole();
  WriteScreen(0);
  size_t bytes = 0, scrolls = 0;
  int number = 0;
  for (auto _ : state) {
    // Every row differs from the one below it, so a scroll changes every row.
    ++number;
    const std::string line = "\r\nlinha " + std::to_string(number % 1000) + std::string(static_cast<size_t>(number % 37), '-');
    sink.clear();
    console::GotoXY(1, 25);
    console::WriteText(line.data(), static_cast<uint16_t>(line.size()));
    bytes += sink.size();
    ++scrolls;
  }
  state.counters["bytes_per_scroll"] = static_cast<double>(bytes) / static_cast<double>(scrolls);
  platform::InstallBackend(nullptr);
  console::ResetConsole();
}
BENCHMARK(BM_ScrollByALineFeed)->Unit(benchmark::kMicrosecond);

// A key event posted as the keyboard would, until ReadKey returns its byte.
void BM_KeyEventToReadKeyHeadless(benchmark::State& state) {
  NoSettings();
  console::ResetConsole();
  platform::UseHeadlessBackend();
  console::InitConsole();
  for (auto _ : state) {
    platform::PostMessage({platform::kMsgChar, 'k', 0});
    benchmark::DoNotOptimize(console::ReadKey());
  }
  console::ResetConsole();
}
BENCHMARK(BM_KeyEventToReadKeyHeadless)->Unit(benchmark::kMicrosecond);

// Bytes typed into a real (pseudo-)terminal until ReadKey returns them: a character, and an
// escape sequence (Ctrl+F5) giving two bytes.
void BM_TerminalKeyToReadKey(benchmark::State& state) {
  NoSettings();
  int master = -1, slave = -1;
  struct winsize size {};
  size.ws_col = 100;
  size.ws_row = 30;
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  console::ResetConsole();
  platform::InstallBackend(platform::MakeTerminalBackend(slave, slave));
  console::InitConsole();
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  const bool sequence = state.range(0) == 1;
  const std::string bytes = sequence ? "\x1b[15;5~" : "k";
  char drain[65536];
  for (auto _ : state) {
    if (::write(master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) break;
    benchmark::DoNotOptimize(console::ReadKey());
    if (sequence) benchmark::DoNotOptimize(console::ReadKey());
    state.PauseTiming();
    while (::read(master, drain, sizeof drain) > 0) {
    }  // what the console drew (the caret), so the terminal never fills up
    state.ResumeTiming();
  }
  platform::InstallBackend(nullptr);
  console::ResetConsole();
  ::close(master);
  ::close(slave);
}
BENCHMARK(BM_TerminalKeyToReadKey)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
