// The sound server going away under the program, through the real wave player and SDL2 on a
// private PulseAudio server (null sink) that this program starts and stops itself.
//
//   build/bin/sound_server_bench
//
// NextSoundToFirstSample: from calling WavePlayBuffer to the device's callback handing over the
//   first sample, while the program's last stream is still open. "kept": the server stayed;
//   "lost": the program's connection was cut and the server was back at once (a quick restart
//   of the server, as when a headset comes or goes), so the dead stream is replaced on the way;
//   "cold": no stream was open (for comparison: a lost stream costs what a first open costs).
//   Counters: period_ms, one device period of the stream; queued_ms, the program's own part:
//   from the call until the sound is queued on the (new) stream, the lost one replaced.
//   A null sink answers a new stream's first request late (its idle latency is long), so with
//   it a fresh stream's first sample comes far later than with a sound card.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "console/keyboard.h"
#include "platform/audio.h"
#include "platform/headless_backend.h"
#include "sound/wave.h"
#include "sound/wave_header.h"

namespace {

using Image = std::vector<uint8_t>;

// A private server: the program's socket and a control socket for pactl.
struct Server {
  std::string dir, program, control;
  bool running = false;
};
Server server;

int Shell(const std::string& command) { return std::system(command.c_str()); }

std::string Pactl(const std::string& arguments) {
  return "env PULSE_SERVER=unix:" + server.control + " HOME=" + server.dir + " pactl " + arguments;
}

bool StartServer() {
  if (Shell("command -v pulseaudio >/dev/null && command -v pactl >/dev/null") != 0) return false;
  server.dir = std::filesystem::temp_directory_path().string() + "/kalimo-sound-bench-" + std::to_string(::getpid());
  std::filesystem::create_directories(server.dir + "/run");
  server.program = server.dir + "/native";
  server.control = server.dir + "/control";
  std::ofstream(server.dir + "/server.pa") << "load-module module-native-protocol-unix socket=" << server.program
                                           << " auth-anonymous=1\nload-module module-native-protocol-unix socket="
                                           << server.control
                                           << " auth-anonymous=1\nload-module module-null-sink sink_name=nulo\n"
                                              "set-default-sink nulo\n";
  Shell("env HOME=" + server.dir + " XDG_RUNTIME_DIR=" + server.dir + "/run PULSE_RUNTIME_PATH=" + server.dir +
        "/run pulseaudio -n -F " + server.dir + "/server.pa --daemonize=no --exit-idle-time=-1 --use-pid-file=no "
        "--disable-shm=yes >" + server.dir + "/server.log 2>&1 & echo $! > " + server.dir + "/pid");
  for (int i = 0; i < 200; ++i) {
    if (Shell(Pactl("info >/dev/null 2>&1")) == 0) {
      server.running = true;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

void StopServer() {
  if (!server.running) return;
  Shell("kill $(cat " + server.dir + "/pid) 2>/dev/null");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::filesystem::remove_all(server.dir);
  server.running = false;
}

// Drops the program's connection and opens its socket again at once.
void CutTheProgramsConnection() {
  Shell(Pactl("unload-module $(" + Pactl("list short modules") + " | grep 'socket=" + server.program +
              " ' | cut -f1) >/dev/null 2>&1"));
  Shell(Pactl("load-module module-native-protocol-unix socket=" + server.program + " auth-anonymous=1 >/dev/null"));
}

Image MakeImage(uint32_t bytes) {
  Image image(44 + bytes);
  sound::MakeWaveHeader(image.data(), bytes, 16000, 1, 16);
  for (uint32_t i = 0; i < bytes; ++i) image[44 + i] = static_cast<uint8_t>((i * 37) % 251);
  return image;
}

void WaitForFirstSample(int64_t after) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (platform::AudioDeviceTimes().firstBlockByte < after && std::chrono::steady_clock::now() < limit) {
    console::PumpMessages();
    std::this_thread::yield();
  }
}

void NextSoundToFirstSample(benchmark::State& state) {
  if (!server.running) {
    state.SkipWithError("no private PulseAudio server (pulseaudio and pactl are needed)");
    return;
  }
  const bool lost = state.range(0) == 1;
  const bool cold = state.range(0) == 2;
  const Image image = MakeImage(3200);  // 100 ms
  platform::SetAudioLinger(cold ? 0 : 2000);
  double queued = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sound::WavePlayBuffer(image.data());  // the stream is open and used
    WaitForFirstSample(platform::AudioClockNow() - 1);
    while (sound::WaveBusy()) console::Delay(5);
    if (lost) CutTheProgramsConnection();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // SDL notices the server gone
    state.ResumeTiming();
    const int64_t start = platform::AudioClockNow();
    sound::WavePlayBuffer(image.data());
    queued += (platform::AudioClockNow() - start) / 1e9;
    WaitForFirstSample(start);
    const int64_t first = platform::AudioDeviceTimes().firstBlockByte;
    if (first < start) state.SkipWithError("the sound never reached the device");
    state.SetIterationTime((first - start) / 1e9);
    while (sound::WaveBusy()) console::Delay(5);
  }
  const platform::AudioTimes times = platform::AudioDeviceTimes();
  state.counters["period_ms"] = times.deviceRate ? 1000.0 * times.periodFrames / times.deviceRate : 0;
  state.counters["queued_ms"] = 1000.0 * queued / static_cast<double>(state.iterations());
  state.SetLabel(lost ? "lost" : cold ? "cold" : "kept");
}
BENCHMARK(NextSoundToFirstSample)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const bool started = StartServer();
  if (started) {
    ::setenv("PULSE_SERVER", ("unix:" + server.program).c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
  }
  platform::UseHeadlessBackend();
  platform::HeadlessSetStarvationLimit(0);
  platform::UseSdlAudio();
  console::KeyPressed();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  platform::AudioShutdown();
  StopServer();
  return 0;
}
