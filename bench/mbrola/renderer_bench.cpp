// The renderer's real-time factor: seconds of work per second of speech, for a sentence of
// phone lines as the Portuguese voice writes them (about 2.4 s of speech), through the entry
// points, on the database the build made.
//
//   build/bin/bench_mbrola
//
// RenderSentence: write every line, flush, read every sample. The counter "x_realtime" is
//   seconds of speech rendered per second of work: the real-time factor is its inverse
//   (below 0.002 means above 500).
// FirstSamples: from the first write of a sentence to the first samples that can be read, the
//   latency the voice adds before the wave player gets its first block.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "mbrola/mbrola_api.h"

namespace {

const std::vector<std::string>& Sentence() {
  static const std::vector<std::string> lines = {
      "_ 100",        ";o",          "o 90 50 125",   "",           ";resultado",   "rr 70",       "e 60 50 130",
      "z 70",         "u 60 50 135", "w 40",          "t 60",       "a 160 20 150 80 140", "d 50", "u 80 50 115",
      "",             ";fala",       "f 80",          "a 170 30 130 80 118", "l 60", "@ 120 50 100", "",
      ";de",          "dj 70",       "i 60 50 110",   "",           ";busca",       "b 60",        "u 150 30 125 90 120",
      "s2 80",        "k 70",        "@ 130 50 95",   "_ 300",      ""};
  return lines;
}

double SentenceSeconds() {
  double ms = 0;
  for (const std::string& line : Sentence()) {
    if (!line.empty() && line[0] != ';') ms += std::stod(line.substr(line.find(' ') + 1));
  }
  return ms / 1000;
}

bool Open() {
  static bool opened = [] {
    std::string path = std::string(KALIMO_BENCH_DATA) + "/orevatts/br4";
    if (init_MBR(path.data()) < 0) {
      std::fprintf(stderr, "bench_mbrola: cannot open %s\n", path.c_str());
      return false;
    }
    setNoError_MBR(1);
    return true;
  }();
  return opened;
}

void RenderSentence(benchmark::State& state) {
  if (!Open()) {
    state.SkipWithError("no database");
    return;
  }
  std::vector<short> buffer(16000);
  long samples = 0;
  for (auto _ : state) {
    reset_MBR();
    for (const std::string& line : Sentence()) {
      std::string text = line + "\r\n";
      write_MBR(text.data());
    }
    flush_MBR();
    for (int n; (n = read_MBR(buffer.data(), 16000)) > 0;) samples += n;
  }
  const double perIteration = SentenceSeconds();
  state.counters["x_realtime"] =
      benchmark::Counter(perIteration * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["samples"] = static_cast<double>(samples) / static_cast<double>(state.iterations());
}
BENCHMARK(RenderSentence)->Unit(benchmark::kMillisecond);

void FirstSamples(benchmark::State& state) {
  if (!Open()) {
    state.SkipWithError("no database");
    return;
  }
  std::vector<short> buffer(16000);
  for (auto _ : state) {
    reset_MBR();
    int got = 0;
    for (const std::string& line : Sentence()) {
      std::string text = line + "\r\n";
      write_MBR(text.data());
      got = read_MBR(buffer.data(), 16000);
      if (got > 0) break;
    }
    benchmark::DoNotOptimize(got);
  }
}
BENCHMARK(FirstSamples)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
