#include "navelo/dump.h"

#include <cstdio>

#include "console/text.h"
#include "navelo/fetch.h"
#include "platform/log.h"
#include "platform/text_encoding.h"

namespace navelo {
namespace {

void WriteUtf8Line(std::FILE* stream, const std::string& utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stream);
  std::fputc('\n', stream);
}

// The program's own messages are Windows-1252.
void WriteLine(std::FILE* stream, const std::string& text) { WriteUtf8Line(stream, platform::Cp1252ToUtf8(text)); }

// The heading the article opens with, when it only says again what the title line says
// ("Chuva forte" under "Chuva forte - Jornal"): printed once, as the title line.
int PastHeadingOfTitle(const Document& document, int row, bool articleOnly) {
  if (row < 0) return row;
  const int block = document.lines[static_cast<size_t>(row)].block;
  if (block < 0) return row;
  const Block& heading = document.blocks[static_cast<size_t>(block)];
  if (heading.kind != BlockKind::kHeading || heading.firstLine != row || heading.text.size() < 10) return row;
  if (console::LowerAscii(document.title).find(console::LowerAscii(heading.text)) == std::string::npos) return row;
  int next = NextReadingRow(document, row + heading.lineCount - 1, articleOnly);
  while (next >= 0 && document.lines[static_cast<size_t>(next)].block < 0) next = NextReadingRow(document, next, articleOnly);
  return next >= 0 ? next : row;
}

}  // namespace

int DumpPage(const std::string& address, bool wholePage) {
  PageResult result = FetchPage(address);
  if (result.morePages) FinishPdfPages(*result.morePages, result.document);
  if (!result.ok) {
    WriteLine(stderr, "navelo: " + result.failure);
    platform::LogLine("--dump " + result.address + ": " + result.failure + " (" + result.cause + ")");
    return 1;
  }
  const Document& document = result.document;
  // The page's text is printed as the page wrote it, every letter kept.
  WriteUtf8Line(stdout, PageTitle(document));
  const int anchor = RowOfFragment(document, address);
  // A word cut at a row's width (a long address, a line of Chinese) is printed whole.
  std::string pending;
  for (int row = anchor >= 0 ? anchor : PastHeadingOfTitle(document, OpeningRow(document, !wholePage), !wholePage); row >= 0;) {
    const Line& line = document.lines[static_cast<size_t>(row)];
    pending += line.text;
    const int next = NextReadingRow(document, row, !wholePage);
    if (!(line.continues && next == row + 1)) {
      WriteUtf8Line(stdout, pending);
      pending.clear();
    }
    row = next;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace navelo
