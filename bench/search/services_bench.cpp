// Reading the newer services' answers into results: a DuckDuckGo page of 30 results (about
// 70 KB of HTML), a SearXNG page and a Wikipedia answer of 20 results, each read and its
// titles and contents cleaned.
#include <benchmark/benchmark.h>

#include <string>

#include "app/html_to_text.h"
#include "app/search_pages.h"
#include "platform/text_encoding.h"
#include "service_pages.h"

namespace {

template <typename Reader>
void ReadAndClean(benchmark::State& state, const std::string& page, Reader read) {
  std::size_t count = 0;
  for (auto _ : state) {
    const app::ServicePage read_page = read(page);
    for (const app::ServiceResult& result : read_page.results) {
      benchmark::DoNotOptimize(app::HtmlToText(result.title, true));
      benchmark::DoNotOptimize(app::HtmlToText(result.content, true));
    }
    count = read_page.results.size();
  }
  state.counters["results"] = static_cast<double>(count);
  state.counters["page_bytes"] = static_cast<double>(page.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

void BM_DuckDuckGoPageOfThirty(benchmark::State& state) {
  ReadAndClean(state, bench_pages::DuckDuckGoPageOfThirty(), app::ReadDuckDuckGoPage);
}
BENCHMARK(BM_DuckDuckGoPageOfThirty)->Unit(benchmark::kMicrosecond);

void BM_SearxngPageOfTwenty(benchmark::State& state) {
  ReadAndClean(state, bench_pages::SearxngPageOfTwenty(), app::ReadSearxngPage);
}
BENCHMARK(BM_SearxngPageOfTwenty)->Unit(benchmark::kMicrosecond);

void BM_WikipediaAnswerOfTwenty(benchmark::State& state) {
  ReadAndClean(state, bench_pages::WikipediaPageOfTwenty(),
               [](std::string_view json) { return app::ReadWikipediaPage(json, "https://pt.wikipedia.org/wiki/"); });
}
BENCHMARK(BM_WikipediaAnswerOfTwenty)->Unit(benchmark::kMicrosecond);

}  // namespace
