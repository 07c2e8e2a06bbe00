// A page from its text: walked (walk.h), its article found (article.h), laid out (layout.cpp).
#include "console/keyboard.h"
#include "navelo/article.h"
#include "navelo/decode.h"
#include "navelo/document.h"
#include "navelo/walk.h"
#include "platform/text_encoding.h"

namespace navelo {
namespace {

// A page that shows less text than this and runs scripts is drawn by them.
constexpr size_t kScriptPageText = 100;
// A page whose <noscript> asks for JavaScript, with less text than this, is drawn by scripts.
constexpr size_t kNoscriptPageText = 300;

// Windows-1252, as all the program's own text; put in the page as UTF-8.
// The browser key named as it reaches the program: a terminal sends no Ctrl+Enter.
std::string NeedsScriptNotice() {
  return std::string("Esta p\xe1gina precisa de JavaScript, que o Navelo n\xe3o executa. Tecle ") +
         (console::CtrlEnterArrives() ? "Control Enter" : "Alt Enter") + " para abri-la no navegador.";
}

// Links whose text never reached a block cannot be reached: dropped, the rest renumbered.
void DropUnreachableLinks(WalkedPage& page) {
  std::vector<int> renumber(page.links.size(), -1);
  for (const SourceBlock& block : page.blocks) {
    for (const LinkRange& range : block.links) renumber[static_cast<size_t>(range.link)] = 0;
  }
  std::vector<Link> kept;
  for (size_t i = 0; i < page.links.size(); ++i) {
    if (renumber[i] < 0) continue;
    renumber[i] = static_cast<int>(kept.size());
    kept.push_back(std::move(page.links[i]));
  }
  page.links = std::move(kept);
  for (SourceBlock& block : page.blocks) {
    for (LinkRange& range : block.links) range.link = renumber[static_cast<size_t>(range.link)];
  }
}

bool DrawnByScript(const WalkedPage& page) {
  return (page.scripts > 0 && page.shownCharacters < kScriptPageText) ||
         (page.noscriptNamesScript && page.shownCharacters < kNoscriptPageText);
}

}  // namespace

Document ParseHtmlPage(std::string_view utf8, std::string_view address, std::string_view charset, bool scriptsRun) {
  Document document;
  document.address = std::string(address);
  document.charset = std::string(charset);
  // libxml2 stops at malformed UTF-8: such a text is repaired first (a decoded page never is).
  std::string repaired;
  std::string_view source = utf8;
  if (FirstMalformedUtf8(utf8) != std::string_view::npos) {
    repaired = RepairUtf8(utf8);
    source = repaired;
  }
  WalkedPage page = WalkPage(source, AddressAsUrl(address));
  const ArticleBounds article = FindArticle(page);
  DropUnreachableLinks(page);
  document.title = !page.title.empty() ? page.title : page.firstHeading;
  document.source = std::move(page.blocks);
  document.anchorBlocks = std::move(page.anchorBlocks);
  document.articleFirstBlock = article.first;
  document.articleLastBlock = article.last;
  document.fromEngine = scriptsRun;
  const bool noticeFirst = !scriptsRun && DrawnByScript(page);
  // Found before a notice is put first, which shifts every block by one.
  document.structure = FindStructure(page.containers, document.source, noticeFirst ? 1 : 0);
  if (noticeFirst) {
    // Told first; what the page shows without scripts (its <noscript>) is read after it.
    document.needsScript = true;
    SourceBlock notice;
    notice.text = platform::Cp1252ToUtf8(NeedsScriptNotice());
    document.source.insert(document.source.begin(), std::move(notice));
    for (auto& [anchor, block] : document.anchorBlocks) ++block;
    document.articleFirstBlock = document.articleLastBlock = -1;
  }
  LineUpColumns(document.structure, document.source);
  document.links = std::move(page.links);
  document.fields = std::move(page.fields);
  document.forms = std::move(page.forms);
  LayOut(document);
  return document;
}

}  // namespace navelo
