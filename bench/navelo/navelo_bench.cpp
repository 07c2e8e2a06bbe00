// A 1 MB article (UTF-8, declared in the header) decoded, parsed with libxml2's HTML parser and
// laid out in 80-column rows with its links and headings: the time from the last byte of the
// body to a document the reader can show and read.
//
//   build/bin/navelo_bench
//
// Budget: under 30 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "navelo/fetch.h"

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

}  // namespace

BENCHMARK_MAIN();
