#include "navelo/pdf_ocr.h"

#include <cairo.h>
#include <poppler.h>
#include <tesseract/capi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "platform/log.h"
#include "platform/shared_library.h"
#include "platform/text_encoding.h"

namespace navelo {

const char kOcrMissing[] = "Este PDF s\xf3 tem imagens; instale o tesseract-ocr-por para l\xea-lo.";

namespace {

using Clock = std::chrono::steady_clock;

// What tesseract's cancel test, asked now and then while it reads, needs: on the main thread
// the wait's sound and Esc; on the worker, the reader's request to stop.
struct Progress {
  const net::HttpWait* wait = nullptr;
  const std::atomic<bool>* stop = nullptr;
  Clock::time_point nextSound;
  bool cancelled = false;
};

bool CancelAsked(void* context, int /*words*/) {
  auto* progress = static_cast<Progress*>(context);
  if (progress->wait) {
    const Clock::time_point now = Clock::now();
    if (progress->wait->waitingSound && now >= progress->nextSound) {
      progress->wait->waitingSound();
      progress->nextSound = now + std::chrono::milliseconds(net::kWaitingSoundEveryMs);
    }
    if (!progress->cancelled && progress->wait->cancelled && progress->wait->cancelled()) progress->cancelled = true;
  }
  if (progress->stop && *progress->stop) progress->cancelled = true;
  return progress->cancelled;
}

// The page drawn in grey at kOcrDpi on white.
std::vector<unsigned char> DrawPage(PopplerPage* page, int& width, int& height) {
  double pageWidth = 0, pageHeight = 0;
  poppler_page_get_size(page, &pageWidth, &pageHeight);
  const double scale = kOcrDpi / 72.0;
  width = std::clamp(static_cast<int>(pageWidth * scale), 1, 8000);
  height = std::clamp(static_cast<int>(pageHeight * scale), 1, 8000);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_scale(cr, scale, scale);
  poppler_page_render_for_printing(page, cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  std::vector<unsigned char> grey(static_cast<size_t>(width) * static_cast<size_t>(height));
  const unsigned char* pixels = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(pixels + static_cast<ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      const uint32_t p = row[x];
      grey[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          static_cast<unsigned char>((((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100);
    }
  }
  cairo_surface_destroy(surface);
  return grey;
}

// The lines tesseract found on the page, top to bottom, their height as their size.
std::vector<PageLine> RecognisedLines(TessBaseAPI* api) {
  std::vector<PageLine> lines;
  TessResultIterator* it = TessBaseAPIGetIterator(api);
  if (!it) return lines;
  TessPageIterator* page = TessResultIteratorGetPageIterator(it);
  do {
    char* text = TessResultIteratorGetUTF8Text(it, tesseract::RIL_TEXTLINE);
    if (!text) continue;
    PageLine line;
    line.text = text;
    TessDeleteText(text);
    while (!line.text.empty() && (line.text.back() == '\n' || line.text.back() == ' ')) line.text.pop_back();
    int left = 0, top = 0, right = 0, bottom = 0;
    TessPageIteratorBoundingBox(page, tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom);
    line.top = top;
    line.bottom = bottom;
    line.size = bottom - top;
    line.paragraphStart = TessPageIteratorIsAtBeginningOf(page, tesseract::RIL_PARA);
    if (line.text.find_first_not_of(' ') != std::string::npos) lines.push_back(std::move(line));
  } while (TessPageIteratorNext(page, tesseract::RIL_TEXTLINE));
  TessResultIteratorDelete(it);
  return lines;
}

// The size most lines are set in: the median line height.
double MedianSize(std::vector<PageLine> lines) {
  if (lines.empty()) return 0;
  std::nth_element(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(lines.size() / 2), lines.end(),
                   [](const PageLine& a, const PageLine& b) { return a.size < b.size; });
  return lines[lines.size() / 2].size;
}

}  // namespace

namespace {

// One recognition engine, used by one thread at a time: the main thread for the first page,
// then the worker for the others.
struct Recogniser {
  TessBaseAPI* api = nullptr;
  ETEXT_DESC* monitor = nullptr;
  Progress progress;
  Recogniser() = default;
  Recogniser(const Recogniser&) = delete;
  Recogniser& operator=(const Recogniser&) = delete;
  ~Recogniser() {
    if (monitor) TessMonitorDelete(monitor);
    if (api) {
      TessBaseAPIEnd(api);
      TessBaseAPIDelete(api);
    }
  }
};

// Tesseract runs parts of its work in OpenMP teams (four threads for each step of its neural
// network), whose threads spin while they wait for one another. On a machine of two cores that
// is doing anything else, the spinning costs five times the work itself (13 s of CPU for an A4
// page against 2.5 s): every team of the process is made to run on the thread that meets it.
// libgomp comes with Debian's libtesseract; without it there is nothing to do.
void WithoutOpenMpTeams() {
  static const bool done = [] {
    platform::SharedLibrary gomp = platform::OpenSharedLibrary("libgomp.so.1");
    if (!gomp) return false;
    using SetLevels = void (*)(int);
    if (auto* set = reinterpret_cast<SetLevels>(platform::FindSharedSymbol(gomp, "omp_set_max_active_levels"))) set(0);
    platform::CloseSharedLibrary(gomp);
    return true;
  }();
  (void)done;
}

// Ready to read Portuguese; false without its data.
bool StartRecogniser(Recogniser& recogniser) {
  WithoutOpenMpTeams();
  recogniser.api = TessBaseAPICreate();
  if (!recogniser.api) return false;
  // Quiet: tesseract writes its notes to standard error, which is our console.
  TessBaseAPISetVariable(recogniser.api, "debug_file", "/dev/null");
  if (TessBaseAPIInit3(recogniser.api, nullptr, "por") != 0) return false;
  // Scanned letters are dark on light: the search for inverted text would double the time.
  TessBaseAPISetVariable(recogniser.api, "tessedit_do_invert", "0");
  recogniser.monitor = TessMonitorCreate();
  TessMonitorSetCancelFunc(recogniser.monitor, CancelAsked);
  TessMonitorSetCancelThis(recogniser.monitor, &recogniser.progress);
  return true;
}

// The page recognised into part after its "Página N" heading; false when cancelled.
bool RecognisePage(Recogniser& recogniser, PopplerDocument* pdf, int index, Document& part) {
  PopplerPage* page = poppler_document_get_page(pdf, index);
  if (!page) return true;
  int width = 0, height = 0;
  const std::vector<unsigned char> grey = DrawPage(page, width, height);
  g_object_unref(page);
  TessBaseAPISetImage(recogniser.api, grey.data(), width, height, 1, width);
  TessBaseAPISetSourceResolution(recogniser.api, static_cast<int>(kOcrDpi));
  if (TessBaseAPIRecognize(recogniser.api, recogniser.monitor) != 0 || CancelAsked(&recogniser.progress, 0)) {
    return false;
  }
  const std::vector<PageLine> lines = RecognisedLines(recogniser.api);
  SourceBlock heading;
  heading.kind = BlockKind::kHeading;
  heading.level = 1;
  heading.text = platform::Cp1252ToUtf8("P\xe1gina " + std::to_string(index + 1));
  part.source.push_back(std::move(heading));
  for (SourceBlock& block : BlocksOfLines(lines, MedianSize(lines))) part.source.push_back(std::move(block));
  return true;
}

std::string StoppedRecognition(int read, int count) {
  return "Reconhecimento interrompido: " + std::to_string(read) + " de " + std::to_string(count) +
         " p\xe1ginas lidas.";
}

}  // namespace

PdfReading RecognisePdf(const std::string& address, std::shared_ptr<OpenPdf> source, Document document,
                        const net::HttpWait& wait, const std::string& opening) {
  PdfReading reading;
  reading.outcome = PdfOutcome::kRead;
  const int pageCount = poppler_document_get_n_pages(source->pdf);
  auto recogniser = std::make_shared<Recogniser>();
  if (!StartRecogniser(*recogniser)) {
    std::string first = opening.substr(0, opening.find(" O texto foi reconhecido"));
    document.source.front().text = first;
    SourceBlock missing;
    missing.text = platform::Cp1252ToUtf8(kOcrMissing);
    document.source.push_back(std::move(missing));
    LayOut(document);
    reading.document = std::move(document);
    reading.cause = "tesseract: no Portuguese data";
    return reading;
  }
  document.source.front().text = opening;
  // The first page while the user waits, heard; Esc gives it up.
  recogniser->progress.wait = &wait;
  recogniser->progress.nextSound = Clock::now() + std::chrono::milliseconds(net::kFirstWaitingSoundMs);
  const bool firstRead = RecognisePage(*recogniser, source->pdf, 0, document);
  recogniser->progress.wait = nullptr;
  if (!firstRead) {
    SourceBlock stopped;
    stopped.text = platform::Cp1252ToUtf8(StoppedRecognition(0, pageCount));
    document.source.push_back(std::move(stopped));
    platform::LogLine("recognition of " + address + " stopped before its first page");
  } else if (pageCount > 1) {
    // The others on the worker, which owns the recogniser from now on.
    reading.rest = StartPdfPages(1, pageCount, [source, recogniser](int index, Document& part, const std::atomic<bool>& stop) {
      recogniser->progress.stop = &stop;
      return RecognisePage(*recogniser, source->pdf, index, part);
    }, StoppedRecognition);
  }
  LayOut(document);
  reading.document = std::move(document);
  return reading;
}

}  // namespace navelo
