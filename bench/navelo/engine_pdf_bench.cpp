// Pages drawn by scripts and PDF documents (the figures are the program's own time):
//   - a script-drawn page from a local HTTP server read through the warm browser engine, from
//     the request to the laid-out document (budget with the speech's handoff: 150 ms);
//   - the same with the engine started for it (cold; budget 1.2 s);
//   - a 200-page untagged PDF read into a document from its bytes, until its first pages can be
//     read aloud (budget: first word 300 ms after the last byte), and until every page is in;
//   - one scanned A4 page at 150 dpi recognised (budget: 3 s), and the first of two pages, which
//     is read while the second is recognised.
//
//   build/bin/navelo_engine_pdf_bench
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdio>
#include <string>

#include "navelo/engine.h"
#include "navelo/fetch.h"
#include "navelo/pdf.h"
#include "net/http.h"
#include "net/local_server.h"

namespace {

const char kPage[] =
    "<html><head><title>Loja</title></head><body><div id=app></div><script>"
    "document.getElementById('app').innerHTML = '<main><h1>Ofertas</h1><p>Caf\\u00e9 torrado em promo\\u00e7\\u00e3o, "
    "pacote de meio quilo, s\\u00f3 hoje na loja do bairro.</p></main>';</script></body></html>";

std::string Answer() {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
         std::to_string(sizeof kPage - 1) + "\r\nConnection: close\r\n\r\n" + kPage;
}

void ReadThroughEngine(benchmark::State& state, bool cold) {
  net::HttpStart();
  testserver::LocalServer server;
  const std::string address = "http://127.0.0.1:" + std::to_string(server.Port()) + "/loja.html";
  if (!cold) {
    server.QueueBytes(Answer());
    navelo::FetchWithEngine(address);
  }
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      navelo::EndEngine();
      state.ResumeTiming();
    }
    server.QueueBytes(Answer());
    const navelo::PageResult page = navelo::FetchWithEngine(address);
    if (!page.ok) state.SkipWithError(page.cause.c_str());
    benchmark::DoNotOptimize(page.document.lines.size());
  }
  navelo::EndEngine();
}
void BM_WarmEngineScriptPage(benchmark::State& state) { ReadThroughEngine(state, false); }
void BM_ColdEngineScriptPage(benchmark::State& state) { ReadThroughEngine(state, true); }
BENCHMARK(BM_WarmEngineScriptPage)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ColdEngineScriptPage)->Unit(benchmark::kMillisecond)->Iterations(5);

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

std::string TwoHundredPages() {
  std::string bytes;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(Append, &bytes, 595, 842);
  cairo_t* cr = cairo_create(surface);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  for (int page = 1; page <= 200; ++page) {
    cairo_set_font_size(cr, 20);
    cairo_move_to(cr, 60, 80);
    cairo_show_text(cr, ("Cap\xC3\xADtulo " + std::to_string(page)).c_str());
    cairo_set_font_size(cr, 11);
    for (int line = 0; line < 45; ++line) {
      cairo_move_to(cr, 60, 120 + line * 15);
      cairo_show_text(cr, "O relat\xC3\xB3rio descreve as atividades da biblioteca municipal durante o ano.");
    }
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return bytes;
}

// Until the document handed to the reader holds its first pages (the others still coming).
void BM_TwoHundredPagePdfFirstPages(benchmark::State& state) {
  const std::string bytes = TwoHundredPages();
  for (auto _ : state) {
    navelo::PdfReading reading = navelo::ReadPdf("relatorio.pdf", bytes, "", {});
    benchmark::DoNotOptimize(reading.document.lines.size());
    state.PauseTiming();
    reading.rest.reset();  // the worker stopped outside the figure
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TwoHundredPagePdfFirstPages)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TwoHundredPagePdfAllPages(benchmark::State& state) {
  const std::string bytes = TwoHundredPages();
  for (auto _ : state) {
    navelo::PdfReading reading = navelo::ReadPdf("relatorio.pdf", bytes, "", {});
    if (reading.rest) navelo::FinishPdfPages(*reading.rest, reading.document);
    benchmark::DoNotOptimize(reading.document.lines.size());
  }
}
BENCHMARK(BM_TwoHundredPagePdfAllPages)->Unit(benchmark::kMillisecond)->Iterations(3);

std::string ScannedPages(int pages) {
  std::string bytes;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(Append, &bytes, 595, 842);
  cairo_t* cr = cairo_create(surface);
  for (int page = 0; page < pages; ++page) {
    cairo_surface_t* scan = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1240, 1754);
    cairo_t* pen = cairo_create(scan);
    cairo_set_source_rgb(pen, 1, 1, 1);
    cairo_paint(pen);
    cairo_set_source_rgb(pen, 0, 0, 0);
    cairo_select_font_face(pen, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(pen, 25);
    for (int line = 0; line < 50; ++line) {
      cairo_move_to(pen, 120, 150 + line * 30);
      cairo_show_text(pen, "A secretaria informa que o prazo de inscri\xC3\xA7\xC3\xA3o termina na sexta-feira.");
    }
    cairo_destroy(pen);
    cairo_save(cr);
    cairo_scale(cr, 72.0 / 150.0, 72.0 / 150.0);
    cairo_set_source_surface(cr, scan, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(scan);
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return bytes;
}

void BM_ScannedA4PageRecognised(benchmark::State& state) {
  const std::string bytes = ScannedPages(1);
  for (auto _ : state) {
    const navelo::PdfReading reading = navelo::ReadPdf("digitalizado.pdf", bytes, "", {});
    benchmark::DoNotOptimize(reading.document.lines.size());
  }
}
BENCHMARK(BM_ScannedA4PageRecognised)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();

// The first of two scanned pages, ready to read: the second is recognised on the worker.
void BM_ScannedFirstOfTwoPages(benchmark::State& state) {
  const std::string bytes = ScannedPages(2);
  for (auto _ : state) {
    navelo::PdfReading reading = navelo::ReadPdf("digitalizado.pdf", bytes, "", {});
    benchmark::DoNotOptimize(reading.document.lines.size());
    state.PauseTiming();
    reading.rest.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ScannedFirstOfTwoPages)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
