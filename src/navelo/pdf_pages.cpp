/*
 * Reads a PDF's later pages on a worker thread and passes them to the main thread through a queue
 * of blocks and links guarded by a mutex. The worker reads a page into a Document of its own with
 * the mutex free, then locks it just to append, so a slow page holds up no caller. Link numbers
 * shift twice: with 4 links queued a page's link 0 becomes 4, and with 10 in the document it ends
 * as 14. When the worker stops early it queues a closing note.
 */
#include "navelo/pdf_pages.h"

#include <utility>

#include "platform/text_encoding.h"

namespace navelo {

// The worker uses this object's members through a plain pointer, so it must end before they are
// destroyed; destroying a thread still joinable would also terminate the program.
PdfPages::~PdfPages() {
  stop = true;
  if (worker.joinable()) worker.join();
}

std::shared_ptr<PdfPages> StartPdfPages(int first, int pageCount, ReadOnePage readPage, StoppedNote stopped) {
  auto pages = std::make_shared<PdfPages>();
  pages->pageCount = pageCount;
  pages->pagesRead = first;
  // The worker holds the state by a plain pointer: the state's destructor joins it first.
  PdfPages* shared = pages.get();
  pages->worker = std::thread([shared, first, pageCount, readPage = std::move(readPage), stopped = std::move(stopped)] {
    int read = first;
    for (int page = first; page < pageCount && !shared->stop; ++page) {
      Document part;
      if (!readPage(page, part, shared->stop)) break;
      std::lock_guard<std::mutex> lock(shared->mutex);
      const int offset = static_cast<int>(shared->links.size());
      for (SourceBlock& block : part.source) {
        for (LinkRange& range : block.links) range.link += offset;
        shared->blocks.push_back(std::move(block));
      }
      for (Link& link : part.links) shared->links.push_back(std::move(link));
      shared->pagesRead = ++read;
    }
    // The note and the finished flag are set under one lock, so a caller that sees finished can
    // still take the note.
    std::lock_guard<std::mutex> lock(shared->mutex);
    if (read < pageCount) {
      SourceBlock note;
      note.text = platform::Cp1252ToUtf8(stopped(read, pageCount));
      shared->blocks.push_back(std::move(note));
    }
    shared->finished = true;
  });
  return pages;
}

bool TakePdfPages(PdfPages& pages, Document& document) {
  std::lock_guard<std::mutex> lock(pages.mutex);
  if (pages.blocks.empty() && pages.links.empty()) return false;
  const int offset = static_cast<int>(document.links.size());
  for (SourceBlock& block : pages.blocks) {
    for (LinkRange& range : block.links) range.link += offset;
    document.source.push_back(std::move(block));
  }
  for (Link& link : pages.links) {
    if (document.namesOnConsole) link.text = platform::Utf8ToCp1252(link.text);
    document.links.push_back(std::move(link));
  }
  pages.blocks.clear();
  pages.links.clear();
  return true;
}

bool PdfPagesFinished(PdfPages& pages) {
  std::lock_guard<std::mutex> lock(pages.mutex);
  return pages.finished;
}

int PdfPagesRead(PdfPages& pages) {
  std::lock_guard<std::mutex> lock(pages.mutex);
  return pages.pagesRead;
}

void StopPdfPages(PdfPages& pages) {
  pages.stop = true;
  if (pages.worker.joinable()) pages.worker.join();
}

void FinishPdfPages(PdfPages& pages, Document& document) {
  if (pages.worker.joinable()) pages.worker.join();
  TakePdfPages(pages, document);
  LayOut(document);
}

}  // namespace navelo
