// Speed of the diphone voice with the built data: translation of text to phones, and the
// synthesizer filling its whole output buffer (the sound device left out through the buffer
// hook, so only the synthesizer's own work is timed).
#include <benchmark/benchmark.h>

#include <string>

#include "diphone/diphone.h"
#include "diphone/translator.h"

namespace {

// Search-result text in Windows-1252, about 600 bytes.
const std::string kText =
    "Not\xED" "cias do Brasil e do mundo: pol\xEDtica, economia, esportes e cultura. "
    "A prefeitura anunciou hoje um novo programa de vacina\xE7\xE3o para as crian\xE7" "as das escolas "
    "municipais, que come\xE7" "a na pr\xF3xima semana em todos os postos de sa\xFA" "de da cidade. "
    "Veja tamb\xE9m as receitas mais procuradas, a previs\xE3o do tempo para o fim de semana e "
    "as ofertas de emprego publicadas pelas empresas da regi\xE3o. Informa\xE7\xF5" "es sobre "
    "hor\xE1rios de \xF4nibus, telefones \xFAteis e endere\xE7os das bibliotecas p\xFA" "blicas. ";

bool started = false;

void Start() {
  if (started) return;
  const std::string units = std::string(KALIMO_BENCH_DATA) + "/som/difones";
  diphone::DiphoneDbName = "DIFONES2";
  // The letter recordings are not needed here: any existing directory will do.
  if (diphone::DiphoneInit(units, units) != 0) return;
  started = true;
}

void DropBuffer(const uint8_t*, size_t) {}

void BM_TranslateToPhones(benchmark::State& state) {
  Start();
  if (!started) {
    state.SkipWithError("no diphone data");
    return;
  }
  std::string text;
  while (text.size() < 64 * 1024) text += kText;
  for (auto _ : state) benchmark::DoNotOptimize(diphone::TranslateToPhones(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TranslateToPhones)->Unit(benchmark::kMillisecond);

size_t filled = 0;
void CountBuffer(const uint8_t*, size_t size) { filled += size; }

// One phone string that makes a little under one full buffer (64000 bytes with its header).
std::string OneBufferOfPhones() {
  diphone::SetBufferHook(CountBuffer);
  std::string phones;
  const std::string piece = diphone::TranslateToPhones(kText);
  for (;;) {
    filled = 0;
    const std::string longer = phones + piece;
    diphone::DiphoneSpeak(longer, false);
    if (filled > 64000 || filled == 0) break;  // would take a second buffer
    phones = longer;
  }
  // Add word by word up to the edge.
  size_t at = 0;
  while (at < piece.size()) {
    const size_t end = piece.find(']', at);
    if (end == std::string::npos) break;
    filled = 0;
    diphone::DiphoneSpeak(phones + piece.substr(at, end + 1 - at), false);
    if (filled > 64000) break;
    phones += piece.substr(at, end + 1 - at);
    at = end + 1;
  }
  diphone::SetBufferHook(nullptr);
  return phones;
}

void BM_DiphoneSpeakFullBuffer(benchmark::State& state) {
  Start();
  if (!started) {
    state.SkipWithError("no diphone data");
    return;
  }
  diphone::DiphoneSetParams(900, 800, 300);
  const std::string phones = OneBufferOfPhones();
  filled = 0;
  diphone::SetBufferHook(CountBuffer);
  diphone::DiphoneSpeak(phones, false);
  const size_t bytes = filled;
  diphone::SetBufferHook(DropBuffer);
  for (auto _ : state) diphone::DiphoneSpeak(phones, false);
  diphone::SetBufferHook(nullptr);
  state.counters["buffer_bytes"] = static_cast<double>(bytes);
  state.counters["sound_seconds"] = static_cast<double>(bytes - 44) / 11025.0;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_DiphoneSpeakFullBuffer)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
