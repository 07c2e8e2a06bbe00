// The later pages of a long or scanned PDF, read on their worker while the first ones are read
// aloud: taken into the page as they come, shown at once when the screen is the reader's own
// (not under a menu or the help), and heard: a soft waiting sound while nothing is being said.
// Esc, or leaving the page, stops them and keeps what was read.
#include <chrono>

#include "console/keyboard.h"
#include "navelo/reader_internal.h"
#include "platform/messages.h"
#include "platform/text_encoding.h"
#include "speech/speak.h"

namespace navelo::internal {
namespace {

using Clock = std::chrono::steady_clock;

// How often the reader looks for pages that came.
constexpr int kPagesTickMs = 100;

struct ComingPages {
  std::shared_ptr<PdfPages> pages;
  Clock::time_point nextSound;
  bool readerWaiting = false;
};
ComingPages Coming;

void TakeWhatCame() {
  if (!TakePdfPages(*Coming.pages, Reader.document)) return;
  LayOut(Reader.document);
  ToConsoleText(Reader.document);
  if (Coming.readerWaiting) DrawScreen();
}

void OnTick(bool /*readable*/) {
  if (!Coming.pages) return;
  const bool finished = PdfPagesFinished(*Coming.pages);
  TakeWhatCame();
  if (finished) {
    Coming.pages.reset();
    return;
  }
  const Clock::time_point now = Clock::now();
  if (Coming.readerWaiting && now >= Coming.nextSound && !speech::SpeechBusy()) {
    speech::PlayWaitingSound();
    Coming.nextSound = now + std::chrono::milliseconds(net::kWaitingSoundEveryMs);
  }
  platform::WatchInput(-1, kPagesTickMs, OnTick);
}

}  // namespace

void ExpectPages(std::shared_ptr<PdfPages> pages) {
  StopComingPages(false);
  if (!pages) return;
  Coming.pages = std::move(pages);
  Coming.nextSound = Clock::now() + std::chrono::milliseconds(net::kFirstWaitingSoundMs);
  platform::WatchInput(-1, kPagesTickMs, OnTick);
}

bool PagesComing() { return Coming.pages != nullptr; }

bool StopComingPages(bool tell) {
  if (!Coming.pages) return false;
  platform::StopWatchingInput(OnTick);
  const bool allRead = PdfPagesFinished(*Coming.pages) && PdfPagesRead(*Coming.pages) >= Coming.pages->pageCount;
  StopPdfPages(*Coming.pages);
  const bool stopped = PdfPagesRead(*Coming.pages) < Coming.pages->pageCount;
  TakeWhatCame();
  Coming.pages.reset();
  if (tell && stopped && !Reader.document.source.empty()) {
    speech::StopSpeech();
    Say(platform::Utf8ToCp1252(Reader.document.source.back().text));
  }
  return !allRead;
}

bool WaitForMoreRows() {
  const size_t rows = Reader.document.lines.size();
  Coming.readerWaiting = true;
  while (Coming.pages && Reader.document.lines.size() == rows && !console::KeyPressed()) console::Delay(50);
  Coming.readerWaiting = false;
  return Reader.document.lines.size() > rows;
}

void SetReaderWaiting(bool waiting) { Coming.readerWaiting = waiting; }

}  // namespace navelo::internal
