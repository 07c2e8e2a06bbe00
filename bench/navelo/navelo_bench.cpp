// The page reader's speed, with the built speech data and the installed settings on the capture
// sound device and the headless console (the figures are the program's own time):
//   - a 1 MB article (UTF-8, declared in the header) decoded, parsed with libxml2's HTML parser
//     and laid out in 80-column rows with its links and headings (budget: under 30 ms);
//   - its article found among the walked blocks (budget: 5 ms on top of the layout);
//   - from the last byte of that article (a local file read) to the first word of its title
//     handed to the synthesizer, the page drawn first (budget: under 50 ms): the own voice's
//     first unit looked up, and the title's UTF-8 handed to eSpeak NG;
//   - a line key (Down) to the first unit of the row's speech looked up (budget: 5 ms plus one
//     device period).
//
//   build/bin/navelo_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "console/console.h"
#include "console/keyboard.h"
#include "diphone/diphone.h"
#include "navelo/article.h"
#include "navelo/fetch.h"
#include "navelo/walk.h"
#include "navelo/reader.h"
#include "platform/audio.h"
#include "platform/audio_capture.h"
#include "platform/headless_backend.h"
#include "platform/messages.h"
#include "speech/config.h"
#include "speech/engines/espeak_engine.h"
#include "speech/speak.h"
#include "speech/state.h"
#include "speech/synth_select.h"

namespace {

std::string Article(size_t bytes) {
  std::string html = "<!DOCTYPE html><html><head><title>Artigo longo</title><style>p{}</style></head><body>";
  int n = 0;
  while (html.size() < bytes) {
    ++n;
    html += "<h2 id=\"s" + std::to_string(n) + "\">Se\xC3\xA7\xC3\xA3o " + std::to_string(n) + "</h2>";
    html += "<p>O gato dom\xC3\xA9stico &eacute; um mam&iacute;fero carn&iacute;voro da fam\xC3\xADlia dos "
            "fel\xC3\xAD" "deos, muito popular como animal de estima\xC3\xA7\xC3\xA3o. Veja <a href=\"/p/" +
            std::to_string(n) + "\">a p\xC3\xA1gina " + std::to_string(n) +
            "</a> e <a href=\"https://outro.example/x?n=" + std::to_string(n) +
            "\">o outro site</a> para saber mais sobre ra\xC3\xA7" "as, cuidados e hist\xC3\xB3ria.</p>";
    html += "<ul><li>\xC3\x81gua fresca</li><li>Ra\xC3\xA7\xC3\xA3o</li><li>Carinho</li></ul>";
    html += "<table><tr><th>Nome</th><th>Idade</th></tr><tr><td>Mimi</td><td>" + std::to_string(n % 20) +
            "</td></tr></table><script>var x = " + std::to_string(n) + ";</script>";
  }
  return html + "</body></html>";
}

void BM_OneMegabyteArticleLaidOut(benchmark::State& state) {
  const std::string body = Article(1 << 20);
  size_t rows = 0;
  for (auto _ : state) {
    const navelo::PageResult page = navelo::PageFromBody("https://gatos.example/artigo", "text/html; charset=utf-8", body);
    rows = page.document.lines.size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_OneMegabyteArticleLaidOut)->Unit(benchmark::kMillisecond);

void BM_OneMegabyteArticleFound(benchmark::State& state) {
  const navelo::WalkedPage walked = navelo::WalkPage(Article(1 << 20), "https://gatos.example/artigo");
  int first = -1;
  for (auto _ : state) {
    state.PauseTiming();
    navelo::WalkedPage page = walked;
    state.ResumeTiming();
    first = navelo::FindArticle(page).first;
    benchmark::DoNotOptimize(first);
  }
  state.counters["blocks"] = static_cast<double>(walked.blocks.size());
  state.counters["article_start"] = first;
}
BENCHMARK(BM_OneMegabyteArticleFound)->Unit(benchmark::kMillisecond);

using Clock = std::chrono::steady_clock;
Clock::time_point handed;
bool handedSeen = false;

// The first unit looked up is the moment speech has the text; a key then ends the reading.
void OnLookup(std::string_view, int, diphone::LookupOutcome) {
  if (handedSeen) return;
  handed = Clock::now();
  handedSeen = true;
  platform::PostMessage({platform::kMsgChar, 27, 0});
}

void SetUpSpeech() {
  static bool done = false;
  if (done) return;
  done = true;
  platform::UseHeadlessBackend();
  platform::UseCaptureAudio();
  console::ConsoleStart();
  speech::SetInitialVoiceParams();
  speech::SpeechStart(0, "c:\\tesmar\\som\\navelo");
  // The own voice, whose first unit looked up is the moment measured, whatever voice the
  // installed settings choose.
  speech::SynthClose();
  speech::SynthActive = false;
  platform::HeadlessSetStarvationLimit(0);
  console::InitConsole();
  diphone::SetLookupObserver(OnLookup);
}

void DropKeys() {
  while (console::KeyPressed()) console::ReadKey();
  speech::StopSpeech();
  platform::CaptureClear();
}

// The 1 MB article written to path, opened, drawn and its title said, each iteration timed to
// the moment its first word is handed over (handed, set by the observer of the route in use).
void TimeLastByteToTitleHanded(benchmark::State& state, const std::string& path) {
  std::ofstream(path, std::ios::binary) << Article(1 << 20);
  for (auto _ : state) {
    handedSeen = false;
    const auto start = Clock::now();
    navelo::OpenFirstPage(path);
    navelo::Arrive();
    if (!handedSeen) {
      state.SkipWithError("the title was never spoken");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(handed - start).count());
    state.PauseTiming();
    DropKeys();
    state.ResumeTiming();
  }
  std::remove(path.c_str());
}

void BM_LastByteToTitleHanded(benchmark::State& state) {
  SetUpSpeech();
  TimeLastByteToTitleHanded(state, "/tmp/navelo_bench_article.html");
}
BENCHMARK(BM_LastByteToTitleHanded)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_LineKeyToFirstUnit(benchmark::State& state) {
  SetUpSpeech();
  navelo::Reader = navelo::ReaderState{};
  navelo::Reader.document = navelo::PageFromBody("https://gatos.example/", "text/html", Article(64 * 1024)).document;
  navelo::ToConsoleText(navelo::Reader.document);
  navelo::DrawScreen();
  for (auto _ : state) {
    if (navelo::Reader.line + 1 >= static_cast<int>(navelo::Reader.document.lines.size())) navelo::Reader.line = 0;
    // A row with text, so that something is spoken.
    while (navelo::Reader.document.lines[static_cast<size_t>(navelo::Reader.line + 1)].text.empty()) ++navelo::Reader.line;
    handedSeen = false;
    const auto start = Clock::now();
    navelo::HandleKey(0, 80);
    if (!handedSeen) {
      state.SkipWithError("the row was never spoken");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(handed - start).count());
    state.PauseTiming();
    DropKeys();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LineKeyToFirstUnit)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// Last: it leaves eSpeak NG in place of the voice the settings chose.
void OnHandedToEspeak(std::string_view) { OnLookup({}, 0, diphone::LookupOutcome{}); }

void BM_LastByteToTitleHandedToEspeak(benchmark::State& state) {
  SetUpSpeech();
  if (!speech::SynthOpen(1, 0, 0, "", speech::kEspeakType)) {
    state.SkipWithError("eSpeak NG cannot be opened");
    return;
  }
  speech::SynthActive = true;
  speech::engines::SetEspeakHandOverObserver(OnHandedToEspeak);
  TimeLastByteToTitleHanded(state, "/tmp/navelo_bench_article_espeak.html");
  speech::engines::SetEspeakHandOverObserver(nullptr);
}
BENCHMARK(BM_LastByteToTitleHandedToEspeak)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
