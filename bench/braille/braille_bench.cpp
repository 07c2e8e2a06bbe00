// A key that moves the focus, to the new line written for the braille display: the key event
// taken by the console's pump, the highlight moved as the menu moves it, the entry handed over
// as the focus line, the pump that chooses its window and writes it. The fake display keeps
// what is written (the program's own time); with BRLAPI_HOST naming a running BRLTTY the
// "Brltty" case writes through BrlAPI to it instead (its socket send included).
//
//   build/bin/braille_bench
//   BRLAPI_HOST=:N build/bin/braille_bench --benchmark_filter=Brltty
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/braille.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "platform/backend.h"
#include "platform/braille.h"
#include "platform/headless_backend.h"
#include "platform/messages.h"
#include "settings/ini.h"

namespace {

void NoSettings() {
  settings::SetIniDefaultsFile("");
  settings::StartDir = "/nonexistent";
  ::setenv("XDG_CONFIG_HOME", "/nonexistent", 1);
}

std::vector<std::string> Titles() {
  std::vector<std::string> titles;
  for (int n = 1; n <= 20; ++n) {
    titles.push_back("Resultado " + std::to_string(n) +
                     ": gatos dom\xE9sticos, cuidados, ra\xE7" "as e curiosidades de um t\xEDtulo longo de busca");
  }
  return titles;
}

void WriteEntry(const std::string& text, int row, int colour) {
  console::GotoXY(1, row);
  console::TextColor(colour);
  console::Write(text.substr(0, 80));
  console::GotoXY(1, row);
}

// One menu of 20 titles on rows 4-23; each iteration is one Down key from its event to the
// display's new line.
// paced: a key every 10 ms, as fast as a user holds a key down, not as fast as the loop runs
// (BRLTTY then keeps up, and no write waits for room in its socket).
void MoveFocus(benchmark::State& state, bool paced = false) {
  const std::vector<std::string> titles = Titles();
  for (int n = 0; n < 20; ++n) WriteEntry(titles[static_cast<size_t>(n)], 4 + n, 15);
  int current = 0;
  WriteEntry(titles[0], 4, 14);
  console::BrailleFocusLine(titles[0], 0);
  console::KeyPressed();
  const int writesBefore = platform::FakeBrailleShown().writes;
  for (auto _ : state) {
    if (paced) {
      state.PauseTiming();
      platform::WaitMessageFor(10);
      state.ResumeTiming();
    }
    platform::PostKeyDown(platform::vk::kDown, 0);
    console::KeyPressed();
    console::ReadKey();
    console::ReadKey();
    WriteEntry(titles[static_cast<size_t>(current)], 4 + current, 15);
    current = (current + 1) % 20;
    WriteEntry(titles[static_cast<size_t>(current)], 4 + current, 14);
    console::BrailleFocusLine(titles[static_cast<size_t>(current)], 0);
    console::KeyPressed();
  }
  if (!paced) {
    state.counters["writes_per_key"] =
        static_cast<double>(platform::FakeBrailleShown().writes - writesBefore) / static_cast<double>(state.iterations());
  }
}

void BM_FocusMoveToFakeDisplay(benchmark::State& state) {
  NoSettings();
  console::ResetConsole();
  platform::UseHeadlessBackend();
  platform::UseFakeBrailleDisplay(static_cast<int>(state.range(0)));
  console::StartBraille();
  console::InitConsole();
  MoveFocus(state);
  platform::UseFakeBrailleDisplay(0);
  console::ResetConsole();
}
BENCHMARK(BM_FocusMoveToFakeDisplay)->Arg(40)->Arg(80)->Unit(benchmark::kMicrosecond);

void BM_FocusMoveToBrltty(benchmark::State& state) {
  if (!std::getenv("BRLAPI_HOST")) {
    state.SkipWithError("BRLAPI_HOST names no BRLTTY");
    return;
  }
  NoSettings();
  console::ResetConsole();
  platform::UseHeadlessBackend();
  console::StartBraille();
  console::InitConsole();
  if (!platform::BrailleReady()) {
    state.SkipWithError("BRLTTY could not be reached");
    return;
  }
  MoveFocus(state, true);
  platform::BrailleStop();
  console::ResetConsole();
}
BENCHMARK(BM_FocusMoveToBrltty)->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
