// Scanned PDFs: poppler draws each page, tesseract reads it in Portuguese, and the lines it
// recognises are laid out like any PDF page's. Page by page, with the waiting sound; Esc stops
// the recognition and keeps the pages read so far.
#pragma once
#include <memory>
#include <string>

#include "navelo/pdf.h"

struct _PopplerDocument;

namespace navelo {

// A document's bytes and poppler's reading of them, kept together: poppler reads the bytes in
// place for as long as the document lives, on the worker that reads its later pages too.
struct OpenPdf {
  std::string data;
  _PopplerDocument* pdf = nullptr;
  OpenPdf() = default;
  OpenPdf(const OpenPdf&) = delete;
  OpenPdf& operator=(const OpenPdf&) = delete;
  ~OpenPdf();
};

// Said when the recognition's Portuguese data is not installed.
extern const char kOcrMissing[];

// The document's pages recognised into document (which holds the opening paragraph first,
// then gets "Página N" and the recognised text of each page). opening: that paragraph's text.
// The first page is recognised here, with the wait's sound and Esc; the others on a worker
// (the reading's rest), each page handed over as soon as it is read.
PdfReading RecognisePdf(const std::string& address, std::shared_ptr<OpenPdf> source, Document document,
                        const net::HttpWait& wait, const std::string& opening);

// The resolution pages are drawn at for the recognition.
constexpr double kOcrDpi = 150;

}  // namespace navelo
