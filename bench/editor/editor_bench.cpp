// The echo of typing, through the real field editor, wave player and SDL2 device. SDL's
// "dummy" driver stands in for the sound server by default (a callback thread with real
// timing, no hardware); set SDL_AUDIODRIVER to measure another.
//
//   build/bin/bench_editor
//
// KeyToEcho: another thread posts a key event (as the back end's input thread would) while
//   the editor waits for a key; measured to the device callback handing over the first sample
//   of the letter's recording. The budget is 5 ms plus one device period (counter period_ms).
//   "typing": the previous echo ended a moment ago (the sound stream is still open);
//   "first key": the stream has to be opened.
// FastTypingEcho: keys 30 ms apart, each cutting the previous echo short; the same moment,
//   measured for every key of the burst (mean as the time, median, 95th percentile and
//   maximum as counters).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "console/keyboard.h"
#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/headless_backend.h"
#include "sound/wave.h"
#include "sound/wave_header.h"
#include "speech/speak.h"
#include "speech/state.h"
#include "ui/editor.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string LettersDir() {
  static const std::string dir = [] {
    const std::string path = "/tmp/kalimo_editor_bench_" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(path);
    // The recording of every letter: 0.2 s of sound, 8-bit mono 11025 Hz.
    const uint32_t samples = 2205;
    std::vector<uint8_t> image(44 + samples);
    sound::MakeWaveHeader(image.data(), samples, 11025, 1, 8);
    for (uint32_t i = 0; i < samples; ++i) image[44 + i] = static_cast<uint8_t>(60 + (i * 13) % 140);
    for (char c = 'a'; c <= 'z'; ++c) {
      std::ofstream(path + "_" + std::to_string(static_cast<int>(c)) + ".wav", std::ios::binary)
          .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
    return path;
  }();
  struct Cleanup {
    std::string path;
    ~Cleanup() { std::filesystem::remove_all(path); }
  };
  static const Cleanup cleanup{dir};  // made after dir, so gone before it
  return dir;
}

void SetUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  platform::UseHeadlessBackend();
  platform::HeadlessSetStarvationLimit(0);
  platform::UseSdlAudio();
  console::KeyPressed();  // the console is up
  speech::LettersDir = LettersDir();
  speech::SynthActive = false;
  speech::SynthHandedText = false;
  speech::EchoTyping = true;
  sound::WaveFast = false;
  sound::WaveCut = false;
}

// Waits until the device has taken the first byte of a block after the moment given;
// false after a second without it.
bool WaitForFirstSample(int64_t after) {
  const auto deadline = Clock::now() + std::chrono::seconds(1);
  while (platform::AudioDeviceTimes().firstBlockByte < after) {
    if (Clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

void PressLetter(char c) { platform::HeadlessPress(platform::vk::kA + static_cast<uint32_t>(c - 'a'), 0, static_cast<uint8_t>(c)); }
void PressEnter() { platform::HeadlessPress(platform::vk::kReturn, 0, 13); }

// The device period of the open stream, noted while an echo plays (the stream may be closed
// when the benchmark ends).
std::atomic<double> periodMs{0};
void NotePeriod() {
  const platform::AudioTimes times = platform::AudioDeviceTimes();
  if (times.deviceRate) periodMs = 1000.0 * times.periodFrames / times.deviceRate;
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1))];
}

// Types keys from another thread into one EditField call; latencies in seconds, one per key.
std::vector<double> TypeIntoField(int keys, std::chrono::milliseconds before, std::chrono::milliseconds gap) {
  std::vector<double> latencies;
  std::atomic<bool> failed{false};
  std::thread typist([&] {
    std::this_thread::sleep_for(before);  // the editor waits for its first key by now
    for (int k = 0; k < keys; ++k) {
      const int64_t pressed = platform::AudioClockNow();
      PressLetter(static_cast<char>('a' + k % 26));
      if (!WaitForFirstSample(pressed)) failed = true;
      NotePeriod();
      latencies.push_back((platform::AudioDeviceTimes().firstBlockByte - pressed) / 1e9);
      std::this_thread::sleep_for(gap);
    }
    PressEnter();
  });
  std::string text;
  ui::EditField(text, 1, 1, true, 78, 255);
  typist.join();
  if (failed) latencies.clear();
  return latencies;
}

void KeyToEcho(benchmark::State& state) {
  SetUpOnce();
  const bool typing = state.range(0) == 1;
  platform::SetAudioLinger(typing ? 2000 : 0);
  TypeIntoField(1, std::chrono::milliseconds(20), std::chrono::milliseconds(250));  // SDL started once
  for (auto _ : state) {
    const std::vector<double> latencies =
        TypeIntoField(1, std::chrono::milliseconds(typing ? 20 : 60), std::chrono::milliseconds(250));
    if (latencies.empty()) {
      state.SkipWithError("no echo reached the device");
      break;
    }
    state.SetIterationTime(latencies.front());
  }
  state.counters["period_ms"] = periodMs.load();
  state.SetLabel(typing ? "typing" : "first key");
}
BENCHMARK(KeyToEcho)->Arg(1)->Arg(0)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

void FastTypingEcho(benchmark::State& state) {
  SetUpOnce();
  platform::SetAudioLinger(2000);
  std::vector<double> all;
  for (auto _ : state) {
    const std::vector<double> latencies = TypeIntoField(20, std::chrono::milliseconds(20), std::chrono::milliseconds(30));
    if (latencies.empty()) {
      state.SkipWithError("an echo never reached the device");
      break;
    }
    double sum = 0;
    for (double latency : latencies) sum += latency;
    all.insert(all.end(), latencies.begin(), latencies.end());
    state.SetIterationTime(sum / static_cast<double>(latencies.size()));
  }
  state.counters["p50_ms"] = Percentile(all, 0.5) * 1000;
  state.counters["p95_ms"] = Percentile(all, 0.95) * 1000;
  state.counters["max_ms"] = Percentile(all, 1.0) * 1000;
  state.counters["period_ms"] = periodMs.load();
}
BENCHMARK(FastTypingEcho)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
