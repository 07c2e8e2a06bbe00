// Reading the newer services' answers into results: a DuckDuckGo page of 30 results (about
// 60 KB of HTML, with the markup around the results that the real page has) and a SearXNG
// page of 20 results, each read and its titles and contents cleaned.
#include <benchmark/benchmark.h>

#include <string>

#include "app/html_to_text.h"
#include "app/search_pages.h"
#include "platform/text_encoding.h"

namespace {

std::string DuckDuckGoPageOfThirty() {
  std::string html =
      "<!DOCTYPE html><html><head><meta charset='UTF-8'><title>caf\xC3\xA9 at DuckDuckGo</title>"
      "<link rel='stylesheet' href='/dist/h.css'></head><body><div id='links_wrapper'>"
      "<form action='/html/' method='post'><input name='q' value='caf\xC3\xA9' type='text'></form>"
      "<div class='serp__results'><div id='links' class='results'>";
  html += "<div class='result results_links results_links_deep result--ad '><div class='links_main result__body'>"
          "<h2 class='result__title'><a class='result__a' href='https://duckduckgo.com/y.js?ad=1'>An\xC3\xBAncio</a>"
          "</h2><a class='result__snippet' href='x'>Patrocinado</a></div></div>";
  for (int n = 1; n <= 30; ++n) {
    const std::string number = std::to_string(n);
    html += "<div class='result results_links results_links_deep web-result '>"
            "<div class='links_main links_deep result__body'><h2 class='result__title'>"
            "<a rel='nofollow' class='result__a' href='//duckduckgo.com/l/?uddg=https%3A%2F%2Fwww.exemplo" + number +
            ".com.br%2Freceitas%2Fcafe%3Fa%3D1&amp;rut=9d8f7e6a5b4c3d2e1f0a9b8c7d6e5f4a3b2c1d0e'>Receitas de "
            "<b>caf\xC3\xA9</b> &amp; doces - Exemplo " + number + "</a></h2>"
            "<div class='result__extras'><div class='result__extras__url'><span class='result__icon'>"
            "<a href='//duckduckgo.com/l/?uddg=https%3A%2F%2Fwww.exemplo" + number + ".com.br'>"
            "<img class='result__icon__img' width='16' height='16' alt='' src='//external-content.duckduckgo.com/"
            "ip3/www.exemplo" + number + ".com.br.ico' name='i15'></a></span>"
            "<a class='result__url' href='//duckduckgo.com/l/?uddg=https%3A%2F%2Fwww.exemplo" + number +
            ".com.br'>www.exemplo" + number + ".com.br/receitas/cafe</a></div></div>"
            "<a class='result__snippet' href='//duckduckgo.com/l/?uddg=https%3A%2F%2Fwww.exemplo" + number +
            ".com.br'>Aprenda a preparar o <b>caf\xC3\xA9</b> perfeito: moagem, \xC3\xA1gua na temperatura certa "
            "&amp; o tempo de extra\xC3\xA7\xC3\xA3o. S\xC3\xA3o dicas simples para o dia a dia, com gr\xC3\xA3os "
            "mo\xC3\xAD" "dos na hora e \xC3\xA1gua filtrada &hellip;</a>"
            "<div class='clear'></div></div></div>";
  }
  html += "</div><div class='nav-link'><form action='/html/' method='post'>"
          "<input type='submit' class='btn btn--alt' value='Next'><input type='hidden' name='q' value='caf\xC3\xA9'>"
          "<input type='hidden' name='s' value='30'><input type='hidden' name='nextParams' value=''>"
          "<input type='hidden' name='v' value='l'><input type='hidden' name='o' value='json'>"
          "<input type='hidden' name='dc' value='31'><input type='hidden' name='api' value='d.js'>"
          "<input type='hidden' name='vqd' value='4-211936212369271418128553335744232356'>"
          "<input type='hidden' name='kl' value='br-pt'></form></div></div></div></body></html>";
  return html;
}

std::string SearxngPageOfTwenty() {
  std::string results;
  for (int n = 1; n <= 20; ++n) {
    if (n > 1) results += ",";
    const std::string number = std::to_string(n);
    results += "{\"url\":\"https://www.exemplo" + number + ".com.br/receitas/cafe\",\"title\":\"Receitas de "
               "caf\\u00e9 & doces - Exemplo " + number + "\",\"content\":\"Aprenda a preparar o caf\\u00e9 perfeito: "
               "moagem, \\u00e1gua na temperatura certa e o tempo de extra\\u00e7\\u00e3o.\",\"engine\":\"duckduckgo\","
               "\"parsed_url\":[\"https\",\"www.exemplo.com.br\",\"/receitas/cafe\",\"\",\"\",\"\"],\"template\":"
               "\"default.html\",\"engines\":[\"duckduckgo\",\"brave\"],\"positions\":[1,2],\"score\":2.5,"
               "\"category\":\"general\"}";
  }
  return "{\"query\":\"caf\\u00e9\",\"number_of_results\":0,\"results\":[" + results +
         "],\"answers\":[],\"corrections\":[],\"infoboxes\":[],\"suggestions\":[],\"unresponsive_engines\":[]}";
}

template <typename Reader>
void ReadAndClean(benchmark::State& state, const std::string& page, Reader read) {
  std::size_t count = 0;
  for (auto _ : state) {
    const app::ServicePage read_page = read(page);
    for (const app::ServiceResult& result : read_page.results) {
      benchmark::DoNotOptimize(app::HtmlToText(platform::Utf8ToCp1252(result.title)));
      benchmark::DoNotOptimize(app::HtmlToText(platform::Utf8ToCp1252(result.content)));
    }
    count = read_page.results.size();
  }
  state.counters["results"] = static_cast<double>(count);
  state.counters["page_bytes"] = static_cast<double>(page.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

void BM_DuckDuckGoPageOfThirty(benchmark::State& state) {
  ReadAndClean(state, DuckDuckGoPageOfThirty(), app::ReadDuckDuckGoPage);
}
BENCHMARK(BM_DuckDuckGoPageOfThirty)->Unit(benchmark::kMicrosecond);

void BM_SearxngPageOfTwenty(benchmark::State& state) {
  ReadAndClean(state, SearxngPageOfTwenty(), app::ReadSearxngPage);
}
BENCHMARK(BM_SearxngPageOfTwenty)->Unit(benchmark::kMicrosecond);

}  // namespace
