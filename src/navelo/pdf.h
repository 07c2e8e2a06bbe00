// PDF documents, read with poppler, never shown as bytes: a tagged one with its structure in
// the author's reading order, an untagged one page by page ("Página N" headings, headings
// where the type stands out), a scanned one by optical character recognition (pdf_ocr.h).
// What comes out is a document like any page's, so everything after the fetch reads it alike.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "navelo/document.h"
#include "navelo/pdf_pages.h"
#include "net/http.h"

namespace navelo {

// A PDF by its Content-Type or by its "%PDF" signature.
bool IsPdf(std::string_view contentType, std::string_view body);

enum class PdfOutcome { kRead, kNeedsPassword, kWrongPassword, kBroken };

struct PdfReading {
  PdfOutcome outcome = PdfOutcome::kBroken;
  Document document;  // kRead: the document, its first paragraph naming its title and pages
  std::string cause;  // for the log, never the password
  // A long or scanned document: its later pages, read on a thread of their own (pdf_pages.h);
  // null when the document holds them all.
  std::shared_ptr<PdfPages> rest;
};

// Pages read before the document is handed over; a longer one's others come with rest.
constexpr int kPdfFirstPages = 3;

// Reads the PDF's bytes (address: where it came from). A password given opens an encrypted
// one. wait: the sound and Esc of the recognition of scanned pages.
PdfReading ReadPdf(const std::string& address, std::string_view bytes, const std::string& password,
                   const net::HttpWait& wait);

// Said for each outcome that is not kRead.
extern const char kPdfNeedsPassword[];
extern const char kPdfWrongPassword[];
extern const char kPdfBroken[];

// One row of text on a page as it was drawn or recognised, top to bottom.
struct PageLine {
  std::string text;  // UTF-8
  double size = 0;   // the type's height
  double top = 0, bottom = 0;
  bool paragraphStart = false;  // the recognition saw a new paragraph here
};
// A page's lines as blocks: paragraphs where the gap between lines opens, headings (level 2
// for the largest type, 3 below it) where the type is clearly larger than bodySize.
std::vector<SourceBlock> BlocksOfLines(const std::vector<PageLine>& lines, double bodySize);

}  // namespace navelo
