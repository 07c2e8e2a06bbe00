// Speed of the Portuguese voice with the built data: text to synthesizer lines (normalisation,
// word classes, contours, letter-to-phone rules, durations and pitch), the synthesizer left
// out. Goals: at least 1 MB of text per second; a 100-character sentence under 100 us; the
// everyday-text reading (money, dates, times, units) adds at most 20 us to a 20-word sentence.
#include <benchmark/benchmark.h>

#include <string>

#include "ptvoice/normalize.h"
#include "ptvoice/pronunciation.h"
#include "ptvoice/prosody.h"

namespace {

// Search-result text in Windows-1252, about 600 bytes, with numbers and abbreviations.
const std::string kText =
    "Not\xED" "cias do Brasil e do mundo: pol\xEDtica, economia, esportes e cultura. "
    "A prefeitura anunciou hoje um novo programa de vacina\xE7\xE3o para 12.500 crian\xE7" "as das escolas "
    "municipais, que come\xE7" "a na pr\xF3xima semana em todos os postos de sa\xFA" "de da cidade. "
    "Veja tamb\xE9m as receitas mais procuradas, a previs\xE3o do tempo para o fim de semana e "
    "as ofertas de emprego publicadas pelas empresas da regi\xE3o. Informa\xE7\xF5" "es sobre "
    "hor\xE1rios de \xF4nibus, tel. (11) 3333-4444, Av. Paulista, 1.578, com o Dr. Souza? ";

// A sentence of 100 characters.
const std::string kSentence =
    "A busca encontrou 25 resultados sobre a previs\xE3o do tempo em S\xE3o Paulo para o fim de semana inteira.";

// A sentence of 20 words full of what the everyday reading rewrites, and the same words
// without it.
const std::string kEverydaySentence =
    "No dia 18/12/2026 às 14h30 o Dr. Lima pagou R$ 1.234,56 por 3 kg de café, 15% a mais que no sé" "culo XX, "
    "diz o IBGE.";
const std::string kPlainSentence =
    "No dia de hoje pela tarde o doutor Lima pagou muito dinheiro por três quilos de café, bem mais que antes, "
    "diz o instituto.";

bool Start() {
  static bool started = [] {
    const std::string stem = std::string(KALIMO_BENCH_DATA) + "/orevatts/portug";
    return ptvoice::LoadPronunciation(stem + ".nrl", stem + ".exc") && ptvoice::LoadAbbreviations(stem + ".abr") &&
           ptvoice::LoadProsody(stem + ".pro") && ptvoice::LoadDiphoneList(stem + ".dfn");
  }();
  return started;
}

std::vector<std::string> TextToLines(const std::string& text) {
  const auto phones = ptvoice::BuildPhoneList(
      ptvoice::AssignContours(ptvoice::ClassifyWords(ptvoice::NormalizeText(text)), true));
  return ptvoice::BuildMbrolaLines(phones, 1.0, 0.8);
}

void BM_TextToMbrolaLines(benchmark::State& state) {
  if (!Start()) {
    state.SkipWithError("no data of the Portuguese voice");
    return;
  }
  std::string text;
  while (text.size() < 64 * 1024) text += kText;
  for (auto _ : state) benchmark::DoNotOptimize(TextToLines(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TextToMbrolaLines)->Unit(benchmark::kMillisecond);

void BM_SentenceToMbrolaLines(benchmark::State& state) {
  if (!Start()) {
    state.SkipWithError("no data of the Portuguese voice");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(TextToLines(kSentence));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSentence.size()));
}
BENCHMARK(BM_SentenceToMbrolaLines)->Unit(benchmark::kMicrosecond);

void BM_NormalizeSentence(benchmark::State& state, const std::string* sentence) {
  if (!Start()) {
    state.SkipWithError("no data of the Portuguese voice");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(ptvoice::NormalizeText(*sentence));
}
BENCHMARK_CAPTURE(BM_NormalizeSentence, everyday_20_words, &kEverydaySentence)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NormalizeSentence, plain_20_words, &kPlainSentence)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
