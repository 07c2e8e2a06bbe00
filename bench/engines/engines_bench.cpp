// Speed of the eSpeak NG adapter.
//
//   build/bin/bench_engines
//
// EspeakSpeakToFirstSample: from handing a one-word text to the engine to its first samples
//   being handed to the sound device (the capture device): eSpeak NG's thread synthesizing the
//   first piece, the wake-up and the main thread feeding the wave player. Budget: 20 ms.
// EspeakKeyToSilence: a key arrives while a long text plays; from the key to the device reset
//   (one busy check), after which nothing of the text reaches the device.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "console/keyboard.h"
#include "platform/audio.h"
#include "platform/audio_capture.h"
#include "platform/headless_backend.h"
#include "platform/messages.h"
#include "settings/ini.h"
#include "sound/wave.h"
#include "speech/speak.h"
#include "speech/state.h"
#include "speech/synth_select.h"

namespace {

constexpr int kEspeak = 4;
int64_t firstQueued = 0;

bool OpenOnce() {
  static int opened = -1;
  if (opened >= 0) return opened == 1;
  const std::string empty = (std::filesystem::temp_directory_path() / "kalimo-bench-engines").string();
  std::filesystem::create_directories(empty);
  ::setenv("XDG_CONFIG_HOME", empty.c_str(), 1);
  settings::StartDir = empty;
  platform::UseHeadlessBackend();
  platform::HeadlessSetStarvationLimit(0);
  console::KeyPressed();
  platform::UseCaptureAudio();
  opened = speech::SynthOpen(1, 0, 0, "", kEspeak) ? 1 : 0;
  speech::SynthActive = opened == 1;
  speech::SynthType = kEspeak;
  return opened == 1;
}

void EspeakSpeakToFirstSample(benchmark::State& state) {
  if (!OpenOnce()) {
    state.SkipWithError("eSpeak NG cannot be opened");
    return;
  }
  for (auto _ : state) {
    sound::WaveStop();  // the capture device is cleared under a closed player
    platform::CaptureClear();
    platform::CaptureOnQueue([](size_t) {
      if (firstQueued == 0) firstQueued = platform::AudioClockNow();
    });
    firstQueued = 0;
    const int64_t start = platform::AudioClockNow();
    speech::SynthSpeak("pesquisa");
    while (firstQueued == 0 && speech::SynthBusy(0)) platform::WaitMessageFor(5);
    state.SetIterationTime(static_cast<double>(firstQueued - start) / 1e9);
    if (firstQueued == 0) state.SkipWithError("nothing reached the device");
    while (speech::SynthBusy(0)) platform::WaitMessageFor(5);
  }
  platform::CaptureClear();
}
BENCHMARK(EspeakSpeakToFirstSample)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

void EspeakKeyToSilence(benchmark::State& state) {
  if (!OpenOnce()) {
    state.SkipWithError("eSpeak NG cannot be opened");
    return;
  }
  for (auto _ : state) {
    sound::WaveStop();
    platform::CaptureClear();
    platform::CaptureSetAutoComplete(false);
    speech::SynthSpeak("Um texto comprido que ainda toca quando a tecla chega, e continua depois disso.");
    while (platform::CaptureQueuedBlocks() == 0) {
      speech::SynthBusy(0);
      platform::WaitMessageFor(5);
    }
    platform::HeadlessChar('x');
    const int64_t start = platform::AudioClockNow();
    while (speech::SpeechBusy()) platform::WaitMessage();
    const int64_t silent = platform::AudioClockNow();
    state.SetIterationTime(static_cast<double>(silent - start) / 1e9);
    if (platform::CapturedAudio().resets + platform::CapturedAudio().closes == 0) state.SkipWithError("not silenced");
    while (console::KeyPressed()) console::ReadKey();
  }
  platform::CaptureClear();
}
BENCHMARK(EspeakKeyToSilence)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
