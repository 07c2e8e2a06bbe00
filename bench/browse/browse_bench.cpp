// From the tone that ends the last page of results to the first title being spoken: the
// result screen written, the menu of 32 titles drawn, and the first title handed to the
// diphone synthesizer (its first unit looked up) and then turned into sound (its first buffer
// ready for the device). And the same from the last byte of the last answer of a DuckDuckGo
// stand-in on 127.0.0.1 (two pages of 30 results, about 70 KB each, for level 4): that page
// read, its results cleaned, the tone, then the menu. Speech runs with the built data and the installed settings, on the
// capture device (every block done at once), so the figures are the program's own time. The
// console is the headless one (the buffer only) or the terminal back end drawing into a
// pseudo-terminal whose other end is read as fast as it is written.
//
//   build/bin/browse_bench
//
// Budget: under 20 ms to the title handed to speech, in both.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/browse.h"
#include "app/search.h"
#include "net/local_server.h"
#include "search/service_pages.h"
#include "console/console.h"
#include "diphone/diphone.h"
#include "platform/audio.h"
#include "platform/audio_capture.h"
#include "platform/backend.h"
#include "platform/headless_backend.h"
#include "platform/messages.h"
#include "platform/terminal_backend.h"
#include "platform/text_encoding.h"
#include "speech/config.h"
#include "settings/ini.h"
#include "speech/speak.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Timing {
  bool menuStarted = false;
  Clock::time_point handed{}, sounding{};
  bool handedSeen = false, soundingSeen = false;
};
Timing timing;

const std::string kFirstTitle = "Gatos - Wikip\xE9" "dia, a enciclop\xE9" "dia livre";
std::string firstTitle = kFirstTitle;  // the start of the first title of the menu awaited

// The menu is drawn when its first row holds the first title; speech before that (the prompt,
// when it has no recording) does not count.
bool MenuDrawn() {
  for (size_t i = 0; i < firstTitle.size(); ++i) {
    if (console::ScreenCharAt(static_cast<int>(i) + 1, 4) != static_cast<uint8_t>(firstTitle[i])) return false;
  }
  return true;
}

void OnLookup(std::string_view, int, diphone::LookupOutcome) {
  if (!timing.handedSeen && MenuDrawn()) {
    timing.handed = Clock::now();
    timing.handedSeen = true;
  }
}

void OnBuffer(const uint8_t*, size_t) {
  if (!timing.soundingSeen && MenuDrawn()) {
    timing.sounding = Clock::now();
    timing.soundingSeen = true;
    platform::PostMessage({platform::kMsgChar, 27, 0});  // the user leaves the menu at once
  }
}

app::ResultList ThirtyTwoResults() {
  app::ResultList results;
  for (int n = 1; n <= 32; ++n) {
    // Results hold UTF-8.
    results.push_back({platform::Cp1252ToUtf8(n == 1 ? kFirstTitle
                                                     : "Gatos dom\xE9sticos: cuidados, ra\xE7" "as e curiosidades - parte " +
                                                           std::to_string(n)),
                       platform::Cp1252ToUtf8("O gato dom\xE9stico \xE9 um mam\xED" "fero carn\xEDvoro da fam\xED" "lia dos fel\xED" "deos."),
                       "http://www.exemplo" + std::to_string(n) + ".com.br/gatos"});
  }
  return results;
}

// A pseudo-terminal whose output side is drained on a thread of its own.
class DrainedTerminal {
 public:
  DrainedTerminal() {
    struct winsize size {};
    size.ws_col = 80;
    size.ws_row = 25;
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    reader_ = std::thread([this] {
      char buffer[65536];
      while (!stop_) {
        struct pollfd fd {master_, POLLIN, 0};
        if (::poll(&fd, 1, 20) > 0 && ::read(master_, buffer, sizeof buffer) <= 0) break;
      }
    });
  }
  ~DrainedTerminal() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }
  int Slave() const { return slave_; }

 private:
  int master_ = -1, slave_ = -1;
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

void UseConsole(bool terminal, DrainedTerminal* pty) {
  console::ResetConsole();
  if (terminal) {
    platform::InstallBackend(platform::MakeTerminalBackend(pty->Slave(), pty->Slave()));
  } else {
    platform::UseHeadlessBackend();
    platform::HeadlessSetStarvationLimit(0);
  }
  console::InitConsole();
}

void SetUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  platform::UseHeadlessBackend();
  platform::UseCaptureAudio();
  console::ConsoleStart();
  speech::SetInitialVoiceParams();
  std::string dir = settings::ReadIniValue("TAVIREL", "TAVIRELDIR");
  speech::SpeechStart(0, dir.empty() ? "c:\\tesmar\\som\\tavirel" : dir);
  diphone::SetLookupObserver(OnLookup);
  diphone::SetBufferHook(OnBuffer);
}

void BM_LastToneToFirstTitle(benchmark::State& state) {
  SetUpOnce();
  const bool terminal = state.range(0) == 1;
  DrainedTerminal pty;
  UseConsole(terminal, &pty);
  state.SetLabel(terminal ? "terminal" : "headless");
  const app::ResultList results = ThirtyTwoResults();
  double toSound = 0;
  for (auto _ : state) {
    state.PauseTiming();
    speech::PlayBeep();  // the last page's tone
    platform::CaptureClear();
    timing = Timing{};
    state.ResumeTiming();
    firstTitle = kFirstTitle;
    const auto start = Clock::now();
    app::BrowseResults("site:br gatos", results);
    if (!timing.handedSeen || !timing.soundingSeen) {
      state.SkipWithError("the first title was never spoken");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(timing.handed - start).count());
    toSound += std::chrono::duration<double, std::milli>(timing.sounding - start).count();
  }
  state.counters["to_first_sound_ms"] = benchmark::Counter(toSound / static_cast<double>(state.iterations()));
  console::ResetConsole();
  platform::UseHeadlessBackend();
}
BENCHMARK(BM_LastToneToFirstTitle)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

std::string HtmlAnswer(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

void BM_LastByteToFirstTitle(benchmark::State& state) {
  SetUpOnce();
  const bool terminal = state.range(0) == 1;
  DrainedTerminal pty;
  UseConsole(terminal, &pty);
  state.SetLabel(terminal ? "terminal, DuckDuckGo" : "headless, DuckDuckGo");

  testserver::LocalServer server;
  char pattern[] = "/tmp/tavirel-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::string home = pattern;
  std::filesystem::create_directories(home + "/kalimo");
  std::ofstream(home + "/kalimo/KALIMO.INI")
      << "[TAVIREL]\nSERVICO=DUCKDUCKGO\nENDERECO=http://127.0.0.1:" << server.Port() << "/html/\n";
  const char* oldHome = std::getenv("XDG_CONFIG_HOME");
  const std::string savedHome = oldHome != nullptr ? oldHome : "";
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);

  const std::string firstPage = HtmlAnswer(bench_pages::DuckDuckGoPageOfThirty(1));
  const std::string secondPage = HtmlAnswer(bench_pages::DuckDuckGoPageOfThirty(31));
  double toSound = 0;
  for (auto _ : state) {
    server.QueueBytes(firstPage);
    server.QueueBytes(secondPage);
    platform::CaptureClear();
    timing = Timing{};
    firstTitle = "Receitas de caf\xE9 & doces";
    app::ResultList results;
    app::FetchResults("site:br caf\xE9 coado", 4, results);
    const auto lastByte = server.LastAnswerSent();
    if (results.size() != 32) {
      state.SkipWithError("the stand-in's results did not all arrive");
      break;
    }
    app::BrowseResults("site:br caf\xE9 coado", results);
    if (!timing.handedSeen || !timing.soundingSeen) {
      state.SkipWithError("the first title was never spoken");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(timing.handed - lastByte).count());
    toSound += std::chrono::duration<double, std::milli>(timing.sounding - lastByte).count();
  }
  state.counters["to_first_sound_ms"] = benchmark::Counter(toSound / static_cast<double>(state.iterations()));
  if (savedHome.empty()) unsetenv("XDG_CONFIG_HOME");
  else setenv("XDG_CONFIG_HOME", savedHome.c_str(), 1);
  std::filesystem::remove_all(home);
  console::ResetConsole();
  platform::UseHeadlessBackend();
}
BENCHMARK(BM_LastByteToFirstTitle)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
