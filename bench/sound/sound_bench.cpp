// Sound latency and allocation, through the real wave player and the real SDL2 device. By
// default SDL's "dummy" driver stands in for the sound server (a callback thread with real
// timing, no hardware); set SDL_AUDIODRIVER to measure another.
//
//   build/bin/sound_bench
//
// PlayBufferToFirstSample: from calling WavePlayBuffer to the callback handing the first
//   sample to the device. "warm": the stream is still open from the last sound (the usual
//   case while the program talks); "cold": it has to be opened. The budget is 1 ms plus one
//   device period; the counters give the period and the time spent inside the call.
// KeyToSilence: a key arrives from another thread while a long sound plays and the main
//   thread waits; measured to the device reset, after which no sample of the sound reaches
//   the device (what was handed over before plays out within one period).
// AllocationsWhilePlaying: every malloc, calloc and realloc (operator new included) made
//   while a sound of six blocks plays, split by thread.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "console/keyboard.h"
#include "platform/audio.h"
#include "platform/headless_backend.h"
#include "platform/messages.h"
#include "sound/wave.h"
#include "sound/wave_header.h"
#include "speech/speak.h"

// A counting allocator under everything in the process, C and C++ alike.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

namespace {
std::atomic<bool> counting{false};
std::atomic<long> mainThreadAllocations{0};
std::atomic<long> otherThreadAllocations{0};
thread_local bool onMainThread = false;

void Count() {
  if (!counting.load(std::memory_order_relaxed)) return;
  (onMainThread ? mainThreadAllocations : otherThreadAllocations).fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" {
void* malloc(size_t size) {
  Count();
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  Count();
  return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
  Count();
  return __libc_realloc(block, size);
}
void free(void* block) { __libc_free(block); }
}

namespace {

using Image = std::vector<uint8_t>;

Image MakeImage(uint32_t bytes, uint32_t rate, uint16_t channels, uint16_t bits) {
  Image image(44 + bytes);
  sound::MakeWaveHeader(image.data(), bytes, rate, channels, bits);
  for (uint32_t i = 0; i < bytes; ++i) image[44 + i] = static_cast<uint8_t>(40 + (i * 7) % 170);
  return image;
}

void SetUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  onMainThread = true;
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  platform::UseHeadlessBackend();
  platform::HeadlessSetStarvationLimit(0);
  platform::UseSdlAudio();
  console::KeyPressed();  // the console is up
}

void WaitForFirstSample(int64_t after) {
  while (platform::AudioDeviceTimes().firstBlockByte < after) std::this_thread::yield();
}

void PlayBufferToFirstSample(benchmark::State& state) {
  SetUpOnce();
  const bool warm = state.range(0) == 1;
  platform::SetAudioLinger(warm ? 2000 : 0);
  const Image image = MakeImage(2000, 11025, 1, 8);
  sound::WavePlayBuffer(image.data());  // SDL started once before measuring
  sound::WaveStop();
  double callSeconds = 0;
  for (auto _ : state) {
    const int64_t start = platform::AudioClockNow();
    sound::WavePlayBuffer(image.data());
    const int64_t returned = platform::AudioClockNow();
    WaitForFirstSample(start);
    const int64_t first = platform::AudioDeviceTimes().firstBlockByte;
    state.SetIterationTime((first - start) / 1e9);
    callSeconds += (returned - start) / 1e9;
    sound::WaveStop();
  }
  const platform::AudioTimes times = platform::AudioDeviceTimes();
  state.counters["period_ms"] = times.deviceRate ? 1000.0 * times.periodFrames / times.deviceRate : 0;
  state.counters["call_us"] = 1e6 * callSeconds / static_cast<double>(state.iterations());
  state.SetLabel(warm ? "warm" : "cold");
}
BENCHMARK(PlayBufferToFirstSample)->Arg(1)->Arg(0)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

void KeyToSilence(benchmark::State& state) {
  SetUpOnce();
  platform::SetAudioLinger(2000);
  const Image image = MakeImage(4 * sound::kWaveBlockBytes, 11025, 1, 8);  // 24 s, four blocks
  double stopSeconds = 0;
  for (auto _ : state) {
    std::atomic<int64_t> pressed{0};
    const int64_t start = platform::AudioClockNow();
    sound::WavePlayBuffer(image.data());
    std::thread presser([&] {
      WaitForFirstSample(start);
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
      pressed = platform::AudioClockNow();
      platform::HeadlessChar('x');
    });
    speech::WaitWhileSpeechBusy();
    const int64_t back = platform::AudioClockNow();
    presser.join();
    const int64_t reset = platform::AudioDeviceTimes().reset;
    state.SetIterationTime((reset - pressed) / 1e9);
    stopSeconds += (back - pressed) / 1e9;
    if (reset < pressed) state.SkipWithError("the sound was not stopped by the key");
    console::ReadKey();
  }
  const platform::AudioTimes times = platform::AudioDeviceTimes();
  state.counters["period_ms"] = times.deviceRate ? 1000.0 * times.periodFrames / times.deviceRate : 0;
  state.counters["wait_returned_us"] = 1e6 * stopSeconds / static_cast<double>(state.iterations());
}
BENCHMARK(KeyToSilence)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void AllocationsWhilePlaying(benchmark::State& state) {
  SetUpOnce();
  platform::SetAudioLinger(2000);
  const bool fromFile = state.range(0) == 1;
  // Six blocks of 16-bit stereo at 44100: the player waits for free blocks on the way.
  const Image image = MakeImage(6 * sound::kWaveBlockBytes, 44100, 2, 16);
  const std::string path = "/tmp/kalimo_sound_bench_" + std::to_string(::getpid()) + ".wav";
  if (fromFile) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(image.data(), 1, image.size(), file);
    std::fclose(file);
  }
  sound::WavePlayBuffer(image.data(), 44 + 1000);  // the stream is open before counting
  speech::WaitWhileSpeechBusy();
  for (auto _ : state) {
    mainThreadAllocations = 0;
    otherThreadAllocations = 0;
    counting = true;
    if (fromFile) {
      sound::WavePlayFile(path);
    } else {
      sound::WavePlayBuffer(image.data());
      speech::WaitWhileSpeechBusy();
    }
    counting = false;
  }
  if (fromFile) std::remove(path.c_str());
  state.counters["main_thread_allocs"] = static_cast<double>(mainThreadAllocations.load());
  state.counters["other_thread_allocs"] = static_cast<double>(otherThreadAllocations.load());
  state.SetLabel(fromFile ? "WavePlayFile" : "WavePlayBuffer");
}
BENCHMARK(AllocationsWhilePlaying)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
