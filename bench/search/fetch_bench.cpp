// One whole page request against a server on 127.0.0.1 whose answer carries a 1 MB body:
// connect, send, header, wrapper and the body loop of the search.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/search.h"
#include "net/http.h"
#include "net/local_server.h"
#include "net/tcp.h"
#include "settings/ini.h"

namespace {

void BM_FetchPageOneMegabyte(benchmark::State& state) {
  testserver::LocalServer server;
  char pattern[] = "/tmp/tavirel-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::string home = pattern;
  std::filesystem::create_directories(home + "/kalimo");
  std::ofstream(home + "/kalimo/KALIMO.INI") << "[TAVIREL]\nSERVIDOR=127.0.0.1\nPORTA=" << server.Port() << "\n";
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  settings::SetIniDefaultsFile("");

  const std::string json = "{\"responseData\": {\"results\":[{\"title\":\"fim\"}]}, \"padding\": \"" +
                           std::string(1 << 20, 'x') + "\"}";
  const std::string answer = "HTTP/1.0 200 OK\r\nContent-Type: text/javascript\r\n\r\nresponse(" + json + ")";
  for (auto _ : state) {
    state.PauseTiming();
    server.QueueBytes(answer);
    state.ResumeTiming();
    // The page's one result comes only when the whole body was read.
    const app::PageOutcome page = app::FetchPage(app::SearchService::kGoogle, "caf\xE9", app::PageCursor{}, {});
    if (page.results.size() != 1) state.SkipWithError("page not read whole");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.size()));
  settings::ResetIniDefaultsFile();
  std::filesystem::remove_all(home);
}
BENCHMARK(BM_FetchPageOneMegabyte)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
