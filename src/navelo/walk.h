// The second stage of reading a page: libxml2's HTML parser reports the page element by
// element (no tree is built: pages are large) and the walk gathers blocks of text with their
// links and form fields. Each block remembers the innermost element around it that holds
// blocks (a div, a section, a list...), and those elements remember their parent, their kind
// and what their class and id say, so the article can be found afterwards.
#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "navelo/document.h"

namespace navelo {

enum class ContainerTag { kPage, kMain, kArticle, kSection, kDiv, kHeader, kFooter, kAside, kNav, kList, kTable, kForm, kFigure, kQuote, kOther };

struct Container {
  int parent = -1;  // -1 for the page itself (container 0)
  ContainerTag tag = ContainerTag::kOther;
  int classWeight = 0;  // +25 for each of class and id whose words speak for an article, -25 against
  size_t classKey = 0;  // a hash of its class attribute, 0 without one: parts of one article share it
  bool main = false;     // <main> or role="main"
  bool article = false;  // <article> or role="article"
  bool clutter = false;  // a role, class or id that is never an article's text (navigation, comments...)
  int firstBlock = 0;    // its blocks: [firstBlock, endBlock)
  int endBlock = 0;
  // Its role for the reader's landmarks: the page's role attribute, else "form" for a <form> and
  // "search" for a <search>; its aria-label names it.
  std::string role;
  std::string label;
};

struct WalkedPage {
  std::string title;
  std::string firstHeading;
  std::vector<SourceBlock> blocks;
  std::vector<Link> links;
  std::vector<Field> fields;
  std::vector<Form> forms;
  std::vector<Container> containers;
  std::map<std::string, int> anchorBlocks;
  int scripts = 0;              // <script> elements
  size_t shownCharacters = 0;   // characters of text outside <noscript>, blanks left out
  bool noscriptNamesScript = false;  // a <noscript> says the page needs JavaScript
  // The page's own metadata: its og:title, and the text of its JSON-LD scripts (0x1E after each).
  std::string ogTitle;
  std::string jsonLd;
};

// The page's blocks. address is the page's absolute address: links resolve against it until a
// <base> element names another base, and a form without an action sends to it.
WalkedPage WalkPage(std::string_view utf8, const std::string& address);

}  // namespace navelo
