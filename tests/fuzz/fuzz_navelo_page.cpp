// FUZZ_LIBS: kalimo_navelo
// The page reader's decoding, parsing, article finding, forms, layout and --dump's reading on
// arbitrary bytes: no crash, well-formed UTF-8 rows never wider than the screen, the console's
// Windows-1252 form of each row as wide as the row, every link, field and heading pointing at a row that
// exists, the article within the page, continuous reading that ends, and every form that can be
// sent built without a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "navelo/decode.h"
#include "navelo/document.h"
#include "navelo/fetch.h"
#include "navelo/forms.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // The first byte picks how the body is announced.
  std::string contentType = "text/html";
  if (!input.empty()) {
    static const char* const kTypes[] = {"text/html", "text/html; charset=iso-8859-1", "text/plain", "",
                                         "text/html; charset=shift_jis", "application/xhtml+xml; charset=utf-16"};
    contentType = kTypes[static_cast<uint8_t>(input[0]) % 6];
    input.remove_prefix(1);
  }
  const navelo::PageResult page = navelo::PageFromBody("http://s.com/d/p.html", contentType, input);
  if (!page.ok) return 0;
  const navelo::Document& document = page.document;
  const int rows = static_cast<int>(document.lines.size());
  for (const navelo::Line& line : document.lines) {
    if (navelo::FirstMalformedUtf8(line.text) != std::string_view::npos) std::abort();
    if (navelo::CodePoints(line.text) > static_cast<size_t>(navelo::kLineWidth)) std::abort();
    for (const navelo::LinkSpan& span : line.links) {
      if (span.column < 1 || span.length < 1 || span.column + span.length - 1 > static_cast<int>(navelo::CodePoints(line.text))) std::abort();
      if (span.link < 0 || span.link >= static_cast<int>(document.links.size())) std::abort();
    }
  }
  for (const navelo::Link& link : document.links) {
    if (link.line < 0 || link.line >= rows || link.text.empty()) std::abort();
  }
  for (const navelo::Line& line : document.lines) {
    for (const navelo::FieldSpan& span : line.fields) {
      if (span.column < 1 || span.length < 1 || span.column + span.length - 1 > static_cast<int>(navelo::CodePoints(line.text))) std::abort();
      if (span.field < 0 || span.field >= static_cast<int>(document.fields.size())) std::abort();
    }
  }
  for (const navelo::Field& field : document.fields) {
    if (field.line >= rows) std::abort();
    if (field.form >= static_cast<int>(document.forms.size())) std::abort();
    if (field.selected >= static_cast<int>(field.options.size())) std::abort();
  }
  if ((document.articleStart < 0) != (document.articleEnd < 0)) std::abort();
  if (document.articleStart >= 0 && (document.articleStart > document.articleEnd || document.articleEnd >= rows)) std::abort();
  int steps = 0;
  for (int row = navelo::OpeningRow(document, true); row >= 0; row = navelo::NextReadingRow(document, row, true)) {
    if (row >= rows || ++steps > rows) std::abort();
  }
  for (size_t form = 0; form < document.forms.size() && form < 8; ++form) {
    const navelo::Submission sent = navelo::BuildSubmission(document, static_cast<int>(form), -1);
    if (sent.ok == sent.url.empty()) std::abort();
  }
  for (const navelo::Block& block : document.blocks) {
    if (block.firstLine < 0 || block.firstLine + block.lineCount > rows) std::abort();
  }
  for (const auto& [anchor, row] : document.anchors) {
    if (row < 0 || row >= rows) std::abort();
  }
  navelo::Document shown = document;
  navelo::ToConsoleText(shown);
  for (size_t row = 0; row < shown.lines.size(); ++row) {
    if (shown.lines[row].text.size() != navelo::CodePoints(document.lines[row].text)) std::abort();
    if (shown.lines[row].utf8 != document.lines[row].text) std::abort();  // the original kept for speech and braille
  }
  return 0;
}
