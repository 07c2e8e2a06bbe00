// Speed of speaking with the built data.
//
//   build/bin/bench_speech
//
// SpeakToFirstSample: from calling Speak with one word to its first sample reaching the sound
//   device: translation, unit lookup, joining the units and handing the buffer over. "capture":
//   to the hand-over of the first block (the speech layer's own work); "sdl": to the SDL
//   callback taking the first sample, on SDL's "dummy" driver with the stream still open from
//   the last sound (set SDL_AUDIODRIVER to measure another). Budget: 5 ms.
// SpeakToFirstBlockPortugueseVoice: Speak of a sentence of about 100 characters through the
//   synthesizer selector with the Portuguese voice open (our renderer, the built data) to the
//   first block handed to the wave player (the capture device). Budget: 10 ms.
// SpokenNumber: fifteen-digit numbers as words. Budget: over a million a second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "console/keyboard.h"
#include "platform/audio.h"
#include "platform/audio_capture.h"
#include "platform/headless_backend.h"
#include "platform/paths.h"
#include "speech/config.h"
#include "settings/ini.h"
#include "speech/numbers.h"
#include "speech/speak.h"
#include "speech/state.h"
#include "speech/synth_select.h"
#include "sound/wave.h"

namespace {

const char* const kWord = "pesquisa";

// Speech started once with the installed data and no user settings; false without the data.
bool StartSpeechOnce() {
  static int started = -1;
  if (started >= 0) return started == 1;
  started = 0;
  if (!platform::FileExists(platform::DataDir() + "som/difones/DIFONES2.IND")) return false;
  const std::string empty = (std::filesystem::temp_directory_path() / "kalimo-bench-speech").string();
  std::filesystem::create_directories(empty);
  ::setenv("XDG_CONFIG_HOME", empty.c_str(), 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  settings::StartDir = empty;
  platform::UseHeadlessBackend();
  platform::HeadlessSetStarvationLimit(0);
  console::KeyPressed();  // the console is up
  speech::SpeechStart(3, platform::DataDir() + "som/tavirel");
  started = 1;
  return true;
}

int64_t firstQueued = 0;

void SpeakToFirstSampleCapture(benchmark::State& state) {
  if (!StartSpeechOnce()) {
    state.SkipWithError("no built speech data");
    return;
  }
  sound::WaveStop();
  platform::UseCaptureAudio();
  for (auto _ : state) {
    platform::CaptureClear();  // which also forgets the hook
    platform::CaptureOnQueue([](size_t) {
      if (firstQueued == 0) firstQueued = platform::AudioClockNow();
    });
    firstQueued = 0;
    const int64_t start = platform::AudioClockNow();
    speech::Speak(kWord);
    state.SetIterationTime(static_cast<double>(firstQueued - start) / 1e9);
    if (firstQueued == 0) state.SkipWithError("nothing reached the device");
    state.counters["samples"] = static_cast<double>(platform::CapturedBytes().size());
  }
  platform::CaptureClear();
  state.SetLabel("capture");
}
BENCHMARK(SpeakToFirstSampleCapture)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

void SpeakToFirstSampleSdl(benchmark::State& state) {
  if (!StartSpeechOnce()) {
    state.SkipWithError("no built speech data");
    return;
  }
  sound::WaveStop();
  platform::UseSdlAudio();
  platform::SetAudioLinger(2000);
  speech::Speak(kWord);  // SDL started, the stream open
  for (auto _ : state) {
    const int64_t start = platform::AudioClockNow();
    // Once the first sample is at the device the rest need not be heard: a key ends it.
    std::thread stopper([start] {
      while (platform::AudioDeviceTimes().firstBlockByte < start) std::this_thread::yield();
      platform::HeadlessChar('x');
    });
    speech::Speak(kWord);
    stopper.join();
    state.SetIterationTime(static_cast<double>(platform::AudioDeviceTimes().firstBlockByte - start) / 1e9);
    while (console::KeyPressed()) console::ReadKey();
  }
  sound::WaveStop();
  const platform::AudioTimes times = platform::AudioDeviceTimes();
  state.counters["period_ms"] = times.deviceRate ? 1000.0 * times.periodFrames / times.deviceRate : 0;
  state.SetLabel("sdl");
}
BENCHMARK(SpeakToFirstSampleSdl)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

// A search result of about 100 characters, Windows-1252.
const std::string kSentence =
    "Previs\xE3o do tempo para S\xE3o Paulo: sol com algumas nuvens e m\xE1xima de 28 graus no fim de semana.";

void SpeakToFirstBlockPortugueseVoice(benchmark::State& state) {
  if (!StartSpeechOnce()) {
    state.SkipWithError("no built speech data");
    return;
  }
  sound::WaveStop();
  platform::UseCaptureAudio();
  if (!speech::SynthOpen(0, 0, 0, "", 3)) {
    state.SkipWithError("the Portuguese voice did not open (built data and our renderer needed)");
    return;
  }
  speech::SynthActive = true;
  for (auto _ : state) {
    sound::WaveStop();
    speech::SynthStop();
    platform::CaptureClear();
    platform::CaptureOnQueue([](size_t) {
      if (firstQueued == 0) firstQueued = platform::AudioClockNow();
    });
    firstQueued = 0;
    const int64_t start = platform::AudioClockNow();
    speech::Speak(kSentence);
    if (firstQueued == 0) {
      state.SkipWithError("nothing reached the device");
      break;
    }
    state.SetIterationTime(static_cast<double>(firstQueued - start) / 1e9);
  }
  speech::SynthStop();
  sound::WaveStop();
  speech::SynthClose();
  speech::SynthActive = false;
  platform::CaptureClear();
}
BENCHMARK(SpeakToFirstBlockPortugueseVoice)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

void SpokenNumber(benchmark::State& state) {
  std::mt19937_64 random(20260611);
  std::uniform_int_distribution<int64_t> fifteenDigits(100'000'000'000'000, speech::kLargestSpokenNumber);
  std::vector<int64_t> numbers(1024);
  for (int64_t& n : numbers) n = fifteenDigits(random);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(speech::SpokenNumber(numbers[i]));
    i = (i + 1) % numbers.size();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(SpokenNumber);

}  // namespace

BENCHMARK_MAIN();
