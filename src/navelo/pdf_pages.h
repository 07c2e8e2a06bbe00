// The later pages of a long or scanned PDF, read on a thread of their own while the first ones
// are read aloud: the reader takes them as they come, and can stop the reading, keeping what
// has been read.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "navelo/document.h"

namespace navelo {

struct PdfPages {
  std::mutex mutex;
  // Guarded by mutex: blocks read and not yet taken, with the links they hold (a LinkRange's
  // link indexes `links`), and how far the reading has gone.
  std::vector<SourceBlock> blocks;
  std::vector<Link> links;
  int pagesRead = 0;
  bool finished = false;

  int pageCount = 0;
  std::atomic<bool> stop{false};  // asked by the reader: the worker ends after the page it reads
  std::thread worker;

  PdfPages() = default;
  PdfPages(const PdfPages&) = delete;
  PdfPages& operator=(const PdfPages&) = delete;
  ~PdfPages();  // stops the worker and waits for it
};

// Reads one page (0-based) into part (its source blocks and links); false when stop was set
// on the way and the page was left unread.
using ReadOnePage = std::function<bool(int page, Document& part, const std::atomic<bool>& stop)>;
// What the reading of one page says when it was stopped: "... N de M páginas lidas."
// (Windows-1252), and the log's line.
using StoppedNote = std::function<std::string(int pagesRead, int pageCount)>;

// Starts reading pages first ... pageCount - 1 on the worker; pagesRead counts from first.
// readPage and stopped run on the worker and own what they capture until it ends.
std::shared_ptr<PdfPages> StartPdfPages(int first, int pageCount, ReadOnePage readPage, StoppedNote stopped);

// Appends to document the blocks and links read since the last call (links renumbered, their
// names made Windows-1252 when the document's already are); true when any came. LayOut is the
// caller's. Main thread.
bool TakePdfPages(PdfPages& pages, Document& document);
// Whether every page has been read or the reading was stopped and has ended.
bool PdfPagesFinished(PdfPages& pages);
// Pages read so far, of pageCount.
int PdfPagesRead(PdfPages& pages);
// Asks the worker to stop and waits for it; what was read (and the sentence that the reading
// was stopped, when pages were left) is then there to take.
void StopPdfPages(PdfPages& pages);
// Waits until every page is read (--dump), then takes them and lays the document out.
void FinishPdfPages(PdfPages& pages, Document& document);

}  // namespace navelo
