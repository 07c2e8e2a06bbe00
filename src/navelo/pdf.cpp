#include "navelo/pdf.h"

#include <glib.h>
#include <poppler.h>
#include <cpp/poppler-document.h>  // poppler-glib has a header of the same name
#include <cpp/poppler-global.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "navelo/decode.h"
#include "navelo/pdf_ocr.h"
#include "platform/text_encoding.h"

namespace navelo {

const char kPdfNeedsPassword[] = "Este PDF \xe9 protegido por senha.";
const char kPdfWrongPassword[] = "Senha incorreta.";
OpenPdf::~OpenPdf() {
  if (pdf) g_object_unref(pdf);
}

const char kPdfBroken[] = "Este arquivo PDF est\xe1 danificado ou incompleto e n\xe3o p\xf4" "de ser lido.";

namespace {

// Type this much larger than the body's is a heading.
constexpr double kHeadingRatio = 1.15;

struct GFreeDeleter {
  void operator()(void* p) const { g_free(p); }
};
using GText = std::unique_ptr<char, GFreeDeleter>;
struct UnrefDeleter {
  void operator()(void* p) const { g_object_unref(p); }
};
using PageHandle = std::unique_ptr<PopplerPage, UnrefDeleter>;

std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// The UTF-8 of one page's drawn text as lines, with their type size and place.
std::vector<PageLine> LinesOfPage(PopplerPage* page) {
  std::vector<PageLine> lines;
  GText text(poppler_page_get_text(page));
  if (!text) return lines;
  PopplerRectangle* rects = nullptr;
  guint rectCount = 0;
  poppler_page_get_text_layout(page, &rects, &rectCount);
  GList* attributes = poppler_page_get_text_attributes(page);
  // The type size of each character, from the attribute runs.
  std::vector<double> sizes(rectCount, 0);
  for (GList* at = attributes; at; at = at->next) {
    const auto* run = static_cast<const PopplerTextAttributes*>(at->data);
    for (int i = std::max(0, run->start_index); i <= run->end_index && i < static_cast<int>(rectCount); ++i) {
      sizes[static_cast<size_t>(i)] = run->font_size;
    }
  }
  poppler_page_free_text_attributes(attributes);

  const std::string_view all(text.get());
  size_t byte = 0;
  guint character = 0;
  while (byte <= all.size()) {
    size_t end = all.find('\n', byte);
    if (end == std::string_view::npos) end = all.size();
    const std::string_view row = all.substr(byte, end - byte);
    const guint rowCharacters = static_cast<guint>(g_utf8_strlen(row.data(), static_cast<gssize>(row.size())));
    PageLine line;
    line.text = Trimmed(row);
    double top = 1e9, bottom = -1e9, size = 0;
    for (guint i = character; i < character + rowCharacters && i < rectCount; ++i) {
      top = std::min(top, rects[i].y1);
      bottom = std::max(bottom, rects[i].y2);
      size = std::max(size, sizes[i]);
    }
    line.top = top > bottom ? 0 : top;
    line.bottom = top > bottom ? 0 : bottom;
    line.size = size > 0 ? size : line.bottom - line.top;
    if (!line.text.empty()) lines.push_back(std::move(line));
    character += rowCharacters + 1;  // the line's characters and its "\n"
    byte = end + 1;
  }
  g_free(rects);
  return lines;
}

// The size most of the document's characters are set in.
double BodySize(const std::vector<std::vector<PageLine>>& pages) {
  std::map<long, size_t> counts;
  for (const auto& page : pages) {
    for (const PageLine& line : page) counts[std::lround(line.size * 2)] += line.text.size();
  }
  long best = 0;
  size_t most = 0;
  for (const auto& [size, count] : counts) {
    if (count > most) most = count, best = size;
  }
  return best / 2.0;
}

SourceBlock Heading(std::string text, int level) {
  SourceBlock block;
  block.kind = BlockKind::kHeading;
  block.level = level;
  block.text = std::move(text);
  return block;
}

// The program's own words (Windows-1252) in a document, whose text is UTF-8.
std::string Own(const std::string& text) { return platform::Cp1252ToUtf8(text); }

// The web links of a page, as LinkRanges on the blocks that hold their text; blocks from
// firstBlock on are searched.
void AddLinks(PopplerPage* page, Document& document, size_t firstBlock) {
  GList* mapping = poppler_page_get_link_mapping(page);
  double width = 0, height = 0;
  poppler_page_get_size(page, &width, &height);
  for (GList* at = mapping; at; at = at->next) {
    const auto* link = static_cast<const PopplerLinkMapping*>(at->data);
    if (!link->action || link->action->type != POPPLER_ACTION_URI || !link->action->uri.uri) continue;
    const std::string uri = link->action->uri.uri;
    if (!StartsWithNoCase(uri, "http://") && !StartsWithNoCase(uri, "https://") && !StartsWithNoCase(uri, "mailto:")) {
      continue;
    }
    // The mapping's area has its origin at the bottom of the page; the text's at the top.
    PopplerRectangle area = link->area;
    area.y1 = height - link->area.y2;
    area.y2 = height - link->area.y1;
    GText shown(poppler_page_get_text_for_area(page, &area));
    std::string text = shown ? PageTextUtf8(Trimmed(shown.get())) : std::string();
    for (char& c : text) c = c == '\n' ? ' ' : c;
    if (text.empty()) text = PageTextUtf8(uri);
    const int index = static_cast<int>(document.links.size());
    Link entry;
    entry.text = text;
    entry.address = uri;
    document.links.push_back(std::move(entry));
    bool placed = false;
    for (size_t b = firstBlock; b < document.source.size() && !placed; ++b) {
      SourceBlock& block = document.source[b];
      const size_t at = block.text.find(text);
      if (at == std::string::npos) continue;
      bool taken = false;
      for (const LinkRange& range : block.links) taken |= range.start < at + text.size() && at < range.end;
      if (taken) continue;
      block.links.push_back({at, at + text.size(), index});
      std::sort(block.links.begin(), block.links.end(), [](const LinkRange& a, const LinkRange& b) { return a.start < b.start; });
      placed = true;
    }
    if (!placed) {
      // A link whose text could not be found stands after the page's text, by itself.
      SourceBlock block;
      block.text = text;
      block.links.push_back({0, text.size(), index});
      document.source.push_back(std::move(block));
    }
  }
  poppler_page_free_link_mapping(mapping);
}

// The byte PDFDocEncoding gives a character where it differs from Latin-1 (its 0x80 ... 0xA0),
// and the byte it cannot give at all (0xAD, read as U+FFFD); 0 for other characters.
unsigned char PdfDocByte(char32_t character) {
  static constexpr char32_t kHigh[] = {0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044,
                                       0x2039, 0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018,
                                       0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160,
                                       0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E};
  for (size_t i = 0; i < sizeof kHigh / sizeof kHigh[0]; ++i) {
    if (kHigh[i] == character) return static_cast<unsigned char>(0x80 + i);
  }
  if (character == 0x20AC) return 0xA0;
  // 0xAD has no character in PDFDocEncoding; as the second byte of a UTF-8 letter it is almost
  // always "\xc3\xad" (i with an acute accent), which Portuguese writes often.
  if (character == 0xFFFD) return 0xAD;
  return 0;
}

// Some writers' text (browsers' print to PDF among them) comes back from the structure tree as
// its UTF-8 bytes read as PDFDocEncoding and encoded again ("Relat\xc3\x83\xc2\xb3rio",
// "matr\xc3\x83\xef\xbf\xbd" "cula"); such a text is taken back to what it was.
std::string UndoDoubleEncoding(std::string text) {
  std::string narrowed;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    char32_t character = b;
    size_t length = 1;
    if (b >= 0xC0 && b < 0xE0 && i + 1 < text.size()) {
      character = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
      length = 2;
    } else if (b >= 0xE0 && b < 0xF0 && i + 2 < text.size()) {
      character = ((b & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
                  (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
      length = 3;
    } else if (b >= 0x80) {
      return text;  // beyond what such a text holds
    }
    if (character < 0x80 || (character >= 0xA1 && character <= 0xFF && character != 0xAD)) {
      narrowed += static_cast<char>(character);
    } else if (const unsigned char byte = PdfDocByte(character)) {
      narrowed += static_cast<char>(byte);
    } else {
      return text;  // a character PDFDocEncoding does not have: not such a text
    }
    i += length;
  }
  if (FirstMalformedUtf8(narrowed) != std::string::npos) return text;
  // Only when the narrowed bytes hold real multi-byte sequences.
  for (unsigned char c : narrowed) {
    if (c >= 0xC2) return narrowed;
  }
  return text;
}

// The text of a structure element: its marked content in order, pieces that were drawn apart
// (the lines of a paragraph) joined by a blank.
void CollectText(PopplerStructureElementIter* iter, std::string& text) {
  do {
    PopplerStructureElement* element = poppler_structure_element_iter_get_element(iter);
    if (!element) continue;
    if (poppler_structure_element_get_kind(element) == POPPLER_STRUCTURE_ELEMENT_CONTENT) {
      GText piece(poppler_structure_element_get_text(element, POPPLER_STRUCTURE_GET_TEXT_NONE));
      if (piece && *piece) {
        // Pieces drawn apart are words apart, but not from the punctuation that follows them
        // (a link's text, then the full stop after it).
        const std::string_view next(piece.get());
        if (!text.empty() && text.back() != ' ' && text.back() != '-' && next.front() != ' ' &&
            std::string_view(".,;:!?)").find(next.front()) == std::string_view::npos) {
          text += ' ';
        }
        text += piece.get();
      }
    } else if (PopplerStructureElementIter* child = poppler_structure_element_iter_get_child(iter)) {
      CollectText(child, text);
      poppler_structure_element_iter_free(child);
    }
    g_object_unref(element);
  } while (poppler_structure_element_iter_next(iter));
}

// poppler's messages ("Incorrect password") would go to the console's terminal.
void Quiet(const std::string&, void*) {}

// The bytes of the password (typed in Windows-1252) that open the file: as typed (older
// files take Latin-1) or in UTF-8 (AES-256 files); nullopt when neither does.
std::optional<std::string> PasswordThatOpens(const std::string& data, const std::string& typed) {
  poppler::set_debug_error_function(Quiet, nullptr);
  for (const std::string& form : {typed, platform::Cp1252ToUtf8(typed)}) {
    std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(data.data(), static_cast<int>(data.size()), form, form));
    if (document && !document->is_locked()) return form;
  }
  return std::nullopt;
}

// poppler-glib takes a UTF-8 password and hands poppler its Latin-1 form: these bytes, each
// written as the Latin-1 character it is, come through unchanged.
std::string AsLatin1InUtf8(const std::string& bytes) {
  std::string text;
  for (char c : bytes) platform::AppendUtf8(text, static_cast<unsigned char>(c));
  return text;
}

bool Inline(PopplerStructureElementKind kind) {
  switch (kind) {
    case POPPLER_STRUCTURE_ELEMENT_CONTENT:
    case POPPLER_STRUCTURE_ELEMENT_SPAN:
    case POPPLER_STRUCTURE_ELEMENT_QUOTE:
    case POPPLER_STRUCTURE_ELEMENT_REFERENCE:
    case POPPLER_STRUCTURE_ELEMENT_LINK:
    case POPPLER_STRUCTURE_ELEMENT_ANNOT:
    case POPPLER_STRUCTURE_ELEMENT_RUBY:
    case POPPLER_STRUCTURE_ELEMENT_WARICHU:
    case POPPLER_STRUCTURE_ELEMENT_FORMULA: return true;
    default: return false;
  }
}

// Text that stands in a grouping element outside any paragraph becomes one of its own.
void FlushLoose(std::string& loose, std::vector<SourceBlock>& blocks) {
  const std::string text = Trimmed(loose);
  loose.clear();
  if (text.empty()) return;
  SourceBlock block;
  block.text = text;
  blocks.push_back(std::move(block));
}

// A tagged PDF: its structure elements in the author's order.
void AddStructure(PopplerStructureElementIter* iter, std::vector<SourceBlock>& blocks, int group, std::string& loose) {
  do {
    PopplerStructureElement* element = poppler_structure_element_iter_get_element(iter);
    if (!element) continue;
    const PopplerStructureElementKind kind = poppler_structure_element_get_kind(element);
    auto text = [&] {
      std::string raw;
      if (kind == POPPLER_STRUCTURE_ELEMENT_CONTENT) {
        GText piece(poppler_structure_element_get_text(element, POPPLER_STRUCTURE_GET_TEXT_NONE));
        if (piece) raw = piece.get();
      } else if (PopplerStructureElementIter* child = poppler_structure_element_iter_get_child(iter)) {
        CollectText(child, raw);
        poppler_structure_element_iter_free(child);
      }
      std::string shown = PageTextUtf8(Trimmed(UndoDoubleEncoding(std::move(raw))));
      for (char& c : shown) c = c == '\n' ? ' ' : c;
      return shown;
    };
    SourceBlock block;
    bool leaf = true;
    switch (kind) {
      case POPPLER_STRUCTURE_ELEMENT_HEADING:
      case POPPLER_STRUCTURE_ELEMENT_HEADING_1: block = Heading(text(), 1); break;
      case POPPLER_STRUCTURE_ELEMENT_HEADING_2: block = Heading(text(), 2); break;
      case POPPLER_STRUCTURE_ELEMENT_HEADING_3: block = Heading(text(), 3); break;
      case POPPLER_STRUCTURE_ELEMENT_HEADING_4: block = Heading(text(), 4); break;
      case POPPLER_STRUCTURE_ELEMENT_HEADING_5: block = Heading(text(), 5); break;
      case POPPLER_STRUCTURE_ELEMENT_HEADING_6: block = Heading(text(), 6); break;
      case POPPLER_STRUCTURE_ELEMENT_PARAGRAPH:
      case POPPLER_STRUCTURE_ELEMENT_BLOCKQUOTE:
      case POPPLER_STRUCTURE_ELEMENT_CAPTION:
      case POPPLER_STRUCTURE_ELEMENT_TOC_ITEM:
      case POPPLER_STRUCTURE_ELEMENT_NOTE:
        block.text = text();
        break;
      case POPPLER_STRUCTURE_ELEMENT_CODE:
        block.kind = BlockKind::kPreformatted;
        block.text = text();
        break;
      case POPPLER_STRUCTURE_ELEMENT_LIST_ITEM: {
        block.kind = BlockKind::kListItem;
        block.group = group;
        // The item's own label (a bullet, a number) stays, a blank after it.
        std::string item = text();
        if (item.starts_with("\xe2\x80\xa2") && item.size() > 3 && item[3] != ' ') item.insert(3, " ");
        // A label drawn rather than written (a bullet as a picture) is the list's bullet.
        const bool labelled = !item.empty() && (item.starts_with("\xe2\x80\xa2") || item[0] == '-' || item[0] == '*' ||
                                                std::isdigit(static_cast<unsigned char>(item[0])));
        if (!labelled) item.insert(0, "\xe2\x80\xa2 ");
        block.text = item;
        break;
      }
      case POPPLER_STRUCTURE_ELEMENT_TABLE_ROW: {
        block.kind = BlockKind::kTableRow;
        block.group = group;
        PopplerStructureElementIter* cells = poppler_structure_element_iter_get_child(iter);
        if (cells) {
          do {
            std::string raw;
            if (PopplerStructureElementIter* content = poppler_structure_element_iter_get_child(cells)) {
              CollectText(content, raw);
              poppler_structure_element_iter_free(content);
            }
            if (!block.text.empty()) block.text += " | ";
            block.text += PageTextUtf8(Trimmed(UndoDoubleEncoding(std::move(raw))));
          } while (poppler_structure_element_iter_next(cells));
          poppler_structure_element_iter_free(cells);
        }
        break;
      }
      default: leaf = false; break;
    }
    if (leaf) {
      FlushLoose(loose, blocks);
      if (block.text.find_first_not_of(' ') != std::string::npos) blocks.push_back(std::move(block));
    } else if (Inline(kind)) {
      loose += text() + " ";
    } else if (PopplerStructureElementIter* child = poppler_structure_element_iter_get_child(iter)) {
      AddStructure(child, blocks, group * 31 + static_cast<int>(blocks.size()) + 1, loose);
      poppler_structure_element_iter_free(child);
    }
    g_object_unref(element);
  } while (poppler_structure_element_iter_next(iter));
}

// The opening paragraph: the document's kind, pages, and what else the user must know first.
std::string Opening(int pages, bool truncated, bool recognised) {
  std::string text = "Documento PDF, " + std::to_string(pages) + (pages == 1 ? " p\xe1gina." : " p\xe1ginas.");
  if (truncated) text += " O arquivo est\xe1 incompleto: leio o que foi poss\xedvel.";
  if (recognised) text += " O texto foi reconhecido das imagens das p\xe1ginas e pode conter erros.";
  return Own(text);
}

std::string FileName(const std::string& address) {
  const std::string path = address.substr(0, address.find_first_of("?#"));
  const size_t slash = path.find_last_of('/');
  return PageTextUtf8(net::PercentDecode(slash == std::string::npos ? path : path.substr(slash + 1)));
}

}  // namespace

bool IsPdf(std::string_view contentType, std::string_view body) {
  if (MediaType(contentType) == "application/pdf") return true;
  // The signature at the start, after blanks at most: a page that speaks of "%PDF-1.7" is no PDF.
  const size_t first = body.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && body.substr(first, 5) == "%PDF-";
}

std::vector<SourceBlock> BlocksOfLines(const std::vector<PageLine>& lines, double bodySize) {
  std::vector<SourceBlock> blocks;
  double largest = 0;
  for (const PageLine& line : lines) largest = std::max(largest, line.size);
  const PageLine* previous = nullptr;
  for (const PageLine& line : lines) {
    const std::string text = PageTextUtf8(line.text);
    const bool heading = bodySize > 0 && line.size >= bodySize * kHeadingRatio;
    const int level = line.size >= largest - 0.5 ? 2 : 3;
    const double height = std::max(1.0, line.bottom - line.top);
    const bool gap = previous && line.top - previous->bottom > height * 0.6;
    const bool sameKind = previous && !blocks.empty() &&
                          (blocks.back().kind == BlockKind::kHeading) == heading &&
                          (!heading || blocks.back().level == level);
    if (sameKind && !gap && !line.paragraphStart) {
      std::string& joined = blocks.back().text;
      // A word cut at the end of a line with a hyphen is joined again.
      if (!joined.empty() && joined.back() == '-' && joined.size() > 1 && std::isalpha(static_cast<unsigned char>(joined[joined.size() - 2]))) {
        joined.pop_back();
      } else {
        joined += ' ';
      }
      joined += text;
    } else if (heading) {
      blocks.push_back(Heading(text, level));
    } else {
      SourceBlock block;
      block.text = text;
      blocks.push_back(std::move(block));
    }
    previous = &line;
  }
  return blocks;
}

namespace {

// The untagged page's blocks (from its lines) and links, after its "Página N" heading.
void AddTextPage(PopplerPage* page, int index, const std::vector<PageLine>& lines, double body, Document& into) {
  const size_t first = into.source.size();
  into.source.push_back(Heading(Own("P\xe1gina " + std::to_string(index + 1)), 1));
  for (SourceBlock& block : BlocksOfLines(lines, body)) into.source.push_back(std::move(block));
  if (page) AddLinks(page, into, first);
}

std::string StoppedReading(int read, int count) {
  return "Leitura interrompida: " + std::to_string(read) + " de " + std::to_string(count) + " p\xe1ginas lidas.";
}

}  // namespace

PdfReading ReadPdf(const std::string& address, std::string_view bytes, const std::string& password,
                   const net::HttpWait& wait) {
  PdfReading reading;
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    reading.cause = "poppler: too large";
    return reading;
  }
  auto source = std::make_shared<OpenPdf>();
  std::string& data = source->data;
  data = bytes;  // poppler_document_new_from_data reads it in place: it outlives the document
  // poppler-glib 22.12 crashes when a password does not open the file (its second try with
  // the text as typed finds the file's stream gone): the password is tried with poppler's C++
  // interface first, and poppler-glib gets only one that opens it.
  std::string glibPassword;
  if (!password.empty()) {
    const std::optional<std::string> opening = PasswordThatOpens(data, password);
    if (!opening) {
      reading.outcome = PdfOutcome::kWrongPassword;
      reading.cause = "poppler: the password does not open the file";
      return reading;
    }
    glibPassword = AsLatin1InUtf8(*opening);
  }
  GError* error = nullptr;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"  // _from_bytes has the same fault
  source->pdf = poppler_document_new_from_data(data.data(), static_cast<int>(data.size()),
                                               password.empty() ? nullptr : glibPassword.c_str(), &error);
#pragma GCC diagnostic pop
  PopplerDocument* pdf = source->pdf;
  if (!pdf) {
    const bool encrypted = error && error->domain == POPPLER_ERROR && error->code == POPPLER_ERROR_ENCRYPTED;
    reading.outcome = !encrypted ? PdfOutcome::kBroken : password.empty() ? PdfOutcome::kNeedsPassword : PdfOutcome::kWrongPassword;
    reading.cause = std::string("poppler: ") + (error ? error->message : "no document");
    if (error) g_error_free(error);
    return reading;
  }
  const int pageCount = poppler_document_get_n_pages(pdf);
  if (pageCount <= 0) {
    reading.cause = "poppler: no pages";
    return reading;
  }
  // A file cut short still opens when its pages can be found again; the user is told.
  const bool truncated = bytes.substr(bytes.size() > 1024 ? bytes.size() - 1024 : 0).find("%%EOF") == std::string_view::npos;

  Document& document = reading.document;
  GText title(poppler_document_get_title(pdf));
  document.title = title && *Trimmed(title.get()).c_str() ? PageTextUtf8(Trimmed(title.get())) : FileName(address);
  document.address = address;
  document.charset = "utf-8";
  SourceBlock opening;
  document.source.push_back(opening);

  PopplerStructureElementIter* structure = poppler_structure_element_iter_new(pdf);
  if (structure) {
    std::string loose;
    AddStructure(structure, document.source, 1, loose);
    FlushLoose(loose, document.source);
    poppler_structure_element_iter_free(structure);
    for (int i = 0; i < pageCount && document.source.size() > 1; ++i) {
      if (PageHandle page{poppler_document_get_page(pdf, i)}) AddLinks(page.get(), document, 1);
    }
  }
  if (document.source.size() <= 1) {
    document.source.resize(1);
    document.links.clear();
    // The first pages are read here, and on until one holds text: a document whose pages
    // hold none is a scanned one. The others are read on the worker while these are read aloud.
    std::vector<std::vector<PageLine>> lines;
    std::vector<PageHandle> pages;
    bool anyText = false;
    for (int i = 0; i < pageCount && (!anyText || i < kPdfFirstPages); ++i) {
      pages.emplace_back(poppler_document_get_page(pdf, i));
      lines.push_back(pages.back() ? LinesOfPage(pages.back().get()) : std::vector<PageLine>{});
      anyText |= !lines.back().empty();
    }
    if (!anyText) {
      // Pages that are only pictures: a scanned document.
      pages.clear();
      reading = RecognisePdf(address, source, std::move(document), wait, Opening(pageCount, truncated, true));
      return reading;
    }
    // The body's size, from the pages read first, holds for the later ones.
    const double body = BodySize(lines);
    for (size_t i = 0; i < lines.size(); ++i) AddTextPage(pages[i].get(), static_cast<int>(i), lines[i], body, document);
    const int first = static_cast<int>(lines.size());
    pages.clear();
    if (first < pageCount) {
      reading.rest = StartPdfPages(first, pageCount, [source, body](int index, Document& part, const std::atomic<bool>&) {
        PageHandle page{poppler_document_get_page(source->pdf, index)};
        AddTextPage(page.get(), index, page ? LinesOfPage(page.get()) : std::vector<PageLine>{}, body, part);
        return true;
      }, StoppedReading);
    }
  }
  document.source.front().text = Opening(pageCount, truncated, false);
  LayOut(document);
  reading.outcome = PdfOutcome::kRead;
  return reading;
}

}  // namespace navelo
