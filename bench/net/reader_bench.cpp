// Reading a 1 MB answer from a server on 127.0.0.1 through the line client's reader, byte
// by byte as the search's body loop does, and line by line.
#include <benchmark/benchmark.h>

#include <string>

#include "console/keyboard.h"
#include "net/local_server.h"
#include "net/tcp.h"
#include "platform/headless_backend.h"

namespace {

constexpr std::size_t kBodyBytes = 1 << 20;

// Connects, sends a request and gives the open socket.
int Request(const testserver::LocalServer& server) {
  const int sock = net::TcpConnect("127.0.0.1", server.Port());
  net::TcpSendLine(sock, "GET / HTTP/1.0");
  net::TcpSendLine(sock, "");
  return sock;
}

void BM_ReadBodyByteByByte(benchmark::State& state) {
  testserver::LocalServer server;
  const std::string body(kBodyBytes, 'x');
  std::string collected;
  // Reserved once, and clear() in practice keeps the capacity, so the appends in the timed loop
  // don't reallocate.
  collected.reserve(kBodyBytes);
  for (auto _ : state) {
    state.PauseTiming();
    // Queued before the request connects, with the clock stopped so that handing the server its 1
    // MB stays out of the figure.
    server.QueueBytes(body);
    state.ResumeTiming();
    const int sock = Request(server);
    net::TcpReader* reader = net::TcpReaderOpen(sock);
    collected.clear();
    uint8_t byte;
    for (;;) {
      // Only a failed TcpReaderGetChar ends the loop, and it is tried only once the reader says it
      // is ready; until then the loop waits and asks again.
      if (net::TcpReaderReady(reader)) {
        if (!net::TcpReaderGetChar(reader, byte)) break;
        collected += static_cast<char>(byte);
      } else {
        console::Delay(100);
      }
    }
    net::TcpReaderFree(reader);
    net::TcpClose(sock);
    if (collected.size() != kBodyBytes) state.SkipWithError("short body");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodyBytes));
}
// Wall-clock time, because the waits for the server use little processor time and would otherwise
// drop out of the figure and inflate the rate.
BENCHMARK(BM_ReadBodyByteByByte)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadBodyLineByLine(benchmark::State& state) {
  testserver::LocalServer server;
  // Rows of 78 letters plus CR LF, 80 bytes each. The last row passes 1 MB: 13108 rows make
  // 1048640 bytes, so the count and the rate below use body.size(), not kBodyBytes.
  std::string body;
  while (body.size() < kBodyBytes) body += std::string(78, 'l') + "\r\n";
  for (auto _ : state) {
    state.PauseTiming();
    server.QueueBytes(body);
    state.ResumeTiming();
    const int sock = Request(server);
    net::TcpReader* reader = net::TcpReaderOpen(sock);
    std::string line;
    std::size_t lines = 0;
    while (net::TcpReaderReadLine(reader, line, 5)) ++lines;
    net::TcpReaderFree(reader);
    net::TcpClose(sock);
    if (lines != body.size() / 80) state.SkipWithError("lines missing");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_ReadBodyLineByLine)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Written out in place of BENCHMARK_MAIN so that the backend is chosen before a benchmark opens a
// socket.
int main(int argc, char** argv) {
  platform::UseHeadlessBackend();  // the reader's waits pump the console's messages
  net::NetAvailable();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
