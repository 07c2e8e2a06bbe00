// Reading one page of the search service's answer and cleaning its titles and contents,
// the HTML cleaner's throughput on typical result text, and (fetch_bench.cpp) a whole page
// request with a large body.
#include <benchmark/benchmark.h>

#include <string>

#include "app/html_to_text.h"
#include "app/search.h"
#include "app/search_line_client.h"
#include "net/tcp.h"
#include "platform/headless_backend.h"

namespace {

// A page of eight results as the service writes them: escaped markup, accents as \u
// escapes, entities in the contents.
std::string TypicalPage() {
  std::string results;
  for (int n = 1; n <= 8; ++n) {
    if (n > 1) results += ",";
    results +=
        "{\"GsearchResultClass\":\"GwebSearch\",\"unescapedUrl\":\"http://www.exemplo" + std::to_string(n) +
        ".com.br/receitas/cafe\",\"url\":\"http://www.exemplo" + std::to_string(n) +
        ".com.br/receitas/cafe\",\"visibleUrl\":\"www.exemplo.com.br\",\"cacheUrl\":\"http://www.google.com/"
        "search?q\\u003dcache:abc\",\"title\":\"Receitas de \\u003cb\\u003ecaf\\u00e9\\u003c/b\\u003e - "
        "Exemplo\",\"titleNoFormatting\":\"Receitas de caf\\u00e9 - Exemplo\",\"content\":\"Aprenda a preparar "
        "o \\u003cb\\u003ecaf\\u00e9\\u003c/b\\u003e perfeito: moagem, \\u00e1gua na temperatura certa "
        "\\u0026amp; o tempo de extra\\u00e7\\u00e3o. S\\u00e3o dicas simples para o dia a dia \\u0026hellip;\"}";
  }
  return "{\"responseData\": {\"results\":[" + results +
         "],\"cursor\":{\"pages\":[{\"start\":\"0\",\"label\":1}],\"estimatedResultCount\":\"1240000\","
         "\"currentPageIndex\":0}}, \"responseDetails\": null, \"responseStatus\": 200}";
}

void BM_ParsePageOfEight(benchmark::State& state) {
  const std::string page = TypicalPage();
  app::ResultList results;
  results.reserve(24);
  for (auto _ : state) {
    results.clear();
    benchmark::DoNotOptimize(app::AppendPageResults(page, results));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_ParsePageOfEight);

// Windows-1252 result text with highlighting tags, entities and a line break.
std::string TypicalResultText() {
  std::string text;
  while (text.size() < 64 * 1024) {
    text +=
        "Aprenda a preparar o <b>caf\xE9</b> perfeito: moagem, \xE1gua na temperatura certa &amp; o tempo "
        "de extra\xE7\xE3o.<br>S\xE3o dicas simples para o dia a dia &hellip; <b>Receitas</b> de "
        "<b>caf\xE9</b> - Exemplo\n";
  }
  return text;
}

void BM_HtmlToText(benchmark::State& state) {
  const std::string text = TypicalResultText();
  for (auto _ : state) benchmark::DoNotOptimize(app::HtmlToText(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_HtmlToText);

}  // namespace

int main(int argc, char** argv) {
  platform::UseHeadlessBackend();  // the network waits pump the console's messages
  net::NetAvailable();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
