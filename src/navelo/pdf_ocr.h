// Scanned PDFs: poppler draws each page, tesseract reads it in Portuguese, and the lines it
// recognises are laid out like any PDF page's. Page by page, with the waiting sound; Esc stops
// the recognition and keeps the pages read so far.
#pragma once
#include <string>

#include "navelo/pdf.h"

struct _PopplerDocument;

namespace navelo {

// Said when the recognition's Portuguese data is not installed.
extern const char kOcrMissing[];

// The document's pages recognised into document (which holds the opening paragraph first,
// then gets "Página N" and the recognised text of each page). opening: that paragraph's text.
PdfReading RecognisePdf(const std::string& address, _PopplerDocument* pdf, Document document,
                        const net::HttpWait& wait, const std::string& opening);

// The resolution pages are drawn at for the recognition.
constexpr double kOcrDpi = 150;

}  // namespace navelo
