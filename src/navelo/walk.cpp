// The walk over the page's elements: blocks of text with their links and fields, the
// elements that hold them, the title, the anchors, the forms and their fields.
#include "navelo/walk.h"

#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "navelo/article_signs.h"
#include "navelo/decode.h"

namespace navelo {
namespace {

// Feeds a page to libxml2's HTML parser and builds blocks, links, fields, forms and containers
// from its start, end and text events. Start pushes one Frame for each element and End pops it, so
// the frame has to record all that the end must undo. Text gathers in current_, and EndBlock moves
// it into page.blocks once it holds something; while a button, select or text area is open, its
// content is captured aside instead. Finish must come last: it closes what is still open and joins
// fields to labels and forms that may stand later in the page.
constexpr size_t kMaxCapture = 64 * 1024;  // text kept of one button, option or text area
constexpr size_t kMaxLabel = 1024;
constexpr size_t kMaxNoscriptText = 4096;
constexpr size_t kMaxContainerDepth = 256;
// Wider spans than any real table has are taken as this (the rest would only be empty room).
constexpr int kMaxCellSpan = 1000;
constexpr size_t kMaxJsonLd = 1024 * 1024;  // of a page's JSON-LD metadata, all scripts together

// Changes A to Z alone, whatever the locale, so the bytes of UTF-8 letters pass through untouched.
std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

// Lets a style be searched for "display:none" however the page spaced it.
std::string WithoutBlanks(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

bool IsBlank(char c, bool nonBreaking) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || (nonBreaking && c == '\xa0');
}

// Runs of blanks as one, none at either end. nonBreaking: the text is Windows-1252, where 0xA0
// is a blank too (in UTF-8 it is part of a character).
std::string Collapsed(std::string_view text, bool nonBreaking = true) {
  std::string out;
  bool space = false;
  for (char c : text) {
    if (IsBlank(c, nonBreaking)) {
      // The blank is only remembered here and written before the next visible character, so none
      // is left at the end; at the start there is nothing before it and it is dropped. "  a \n b "
      // becomes "a b".
      space = !out.empty();
    } else {
      if (space) out += ' ';
      space = false;
      out += c;
    }
  }
  return out;
}

// What the walk needs to know of an element, looked up once by name (pages have many elements).
struct ElementInfo {
  bool leftOut = false;      // shows nothing a reader wants: code, styles, embedded objects
  bool startsBlock = false;  // its text is a block of its own
  bool container = false;    // holds blocks, for the article finder
  bool field = false;        // a form field
  bool inHead = false;       // may stand in the head
  ContainerTag tag = ContainerTag::kOther;
};

// One element may appear in several lists, and its flags add up: noscript starts a block, is a
// container and may stand in the head. The keys view string literals and the table is static, so
// the returned reference stays valid; unknown names share one entry with nothing set.
const ElementInfo& InfoOf(std::string_view name) {
  static const std::unordered_map<std::string_view, ElementInfo> table = [] {
    std::unordered_map<std::string_view, ElementInfo> t;
    for (const char* n : {"script", "style", "template", "iframe", "object", "embed", "svg", "canvas", "datalist",
                          "audio", "video", "map", "frameset", "noembed", "noframes", "math"}) {
      t[n].leftOut = true;
    }
    for (const char* n : {"p", "div", "section", "article", "main", "header", "footer", "aside", "blockquote", "address",
                          "figure", "figcaption", "form", "fieldset", "legend", "dl", "dt", "dd", "center", "ul", "ol",
                          "menu", "table", "caption", "hr", "details", "summary", "body", "html", "tbody", "thead",
                          "tfoot", "noscript", "h7", "nav", "search"}) {
      t[n].startsBlock = true;
    }
    const std::pair<const char*, ContainerTag> containers[] = {
        {"div", ContainerTag::kDiv},         {"section", ContainerTag::kSection}, {"article", ContainerTag::kArticle},
        {"main", ContainerTag::kMain},       {"header", ContainerTag::kHeader},   {"footer", ContainerTag::kFooter},
        {"aside", ContainerTag::kAside},     {"nav", ContainerTag::kNav},         {"ul", ContainerTag::kList},
        {"ol", ContainerTag::kList},         {"menu", ContainerTag::kList},       {"dl", ContainerTag::kList},
        {"table", ContainerTag::kTable},     {"form", ContainerTag::kForm},       {"fieldset", ContainerTag::kForm},
        {"figure", ContainerTag::kFigure},   {"blockquote", ContainerTag::kQuote}, {"details", ContainerTag::kSection},
        {"center", ContainerTag::kDiv},      {"address", ContainerTag::kOther},   {"noscript", ContainerTag::kOther},
        {"search", ContainerTag::kOther}};
    for (const auto& [n, tag] : containers) {
      t[n].container = true;
      t[n].tag = tag;
    }
    for (const char* n : {"input", "select", "textarea", "button"}) t[n].field = true;
    for (const char* n : {"meta", "link", "style", "noscript", "object", "param"}) t[n].inHead = true;
    return t;
  }();
  static const ElementInfo none;
  const auto found = table.find(name);
  return found == table.end() ? none : found->second;
}


// An attribute of a start tag (name and value pairs, a value may be missing); nullptr when absent.
const xmlChar* const* FindAttribute(const xmlChar** attributes, const char* name) {
  // libxml2 passes a null pointer when an element has no attributes. Otherwise names and values
  // alternate and a null name ends the list, hence the step of two.
  if (!attributes) return nullptr;
  for (const xmlChar** a = attributes; *a; a += 2) {
    if (std::strcmp(reinterpret_cast<const char*>(*a), name) == 0) return a;
  }
  return nullptr;
}

// True also for an attribute without a value, as in <input disabled>, where Attribute gives an
// empty string.
bool HasAttribute(const xmlChar** attributes, const char* name) { return FindAttribute(attributes, name) != nullptr; }

// UTF-8, as the page wrote it.
std::string Attribute(const xmlChar** attributes, const char* name) {
  const xmlChar* const* found = FindAttribute(attributes, name);
  if (!found || !found[1]) return {};
  return reinterpret_cast<const char*>(found[1]);
}

// Windows-1252, for what fields show and the editor types.
std::string ShownAttribute(const xmlChar** attributes, const char* name) {
  return Collapsed(PageText(Attribute(attributes, name)));
}

// UTF-8 with every letter kept, for the page's own text.
std::string TextAttribute(const xmlChar** attributes, const char* name) {
  return Collapsed(PageTextUtf8(Attribute(attributes, name)), false);
}

// Hidden by the page itself: the hidden attribute, aria-hidden, or a style that hides it.
bool HiddenByPage(const xmlChar** attributes) {
  if (!attributes) return false;
  // The attribute's presence is enough, whatever its value.
  if (HasAttribute(attributes, "hidden")) return true;
  if (LowerAscii(Attribute(attributes, "aria-hidden")) == "true") return true;
  if (!HasAttribute(attributes, "style")) return false;
  const std::string style = WithoutBlanks(LowerAscii(Attribute(attributes, "style")));
  return style.find("display:none") != std::string::npos || style.find("visibility:hidden") != std::string::npos;
}

// Tells End which of the walk's states the element changed. kCapture, kOption and kCaptureInline
// belong to the content of fields.
enum class FrameKind {
  kSkip, kHead, kTitle, kHeading, kList, kTable, kRow, kPre, kLink, kBlockInRow, kBlock, kInline,
  kCapture, kOption, kCaptureInline
};

// The flags stand beside the kind because one element can be several things at once: a form is a
// block, a container and a form, and End has to close all three.
struct Frame {
  FrameKind kind = FrameKind::kInline;
  bool container = false;
  bool form = false;
  bool noscript = false;
  bool label = false;
  bool disabledFieldset = false;
  bool inert = false;  // a skip whose fields are not the page's (a template, an embedded object)
  bool jsonLd = false;  // a script of JSON-LD metadata: its text is kept aside
  bool cell = false;    // a table row's td or th: its text is kept as the cell's
};

// Labels can be nested, so the open ones form a stack, and page text goes into each of them.
struct OpenLabel {
  std::string text;
  std::string forId;
  std::vector<int> fields;  // fields inside it
};

// Holds the state of one walk and the page it builds. Fields, links and containers are referred to
// by index, since their vectors grow while the walk goes on.
class Walker {
 public:
  explicit Walker(const std::string& address) : base_(address), pageAddress_(address) {
    // Container 0 stands for the page and stays on the stack until the end, so that a block has a
    // container to belong to even outside every element.
    page.containers.emplace_back().tag = ContainerTag::kPage;
    containerStack_.push_back(0);
  }

  WalkedPage page;

  void Start(const char* name, const xmlChar** attributes) {
    // An open field takes all elements inside it; none of them may start blocks or links of its
    // own.
    if (capture_ >= 0) {
      StartInCapture(name, attributes);
      return;
    }
    // Counted before anything is skipped, so scripts in hidden parts count too.
    if (std::strcmp(name, "script") == 0) ++page.scripts;
    const ElementInfo& info = InfoOf(name);
    const bool field = info.field;
    // A field in a part the page hides is still recorded with its form, but gets no place in the
    // text. Inside a template or another left-out element inert_ is above 0 and no field is
    // recorded.
    if (field && inert_ == 0 && head_ == 0) {
      StartField(name, attributes, skipping_ == 0 && !HiddenByPage(attributes));
      return;
    }
    // A hidden form is opened all the same, so that the fields inside it find it. Its frame is a
    // skip that also closes the form.
    if (std::strcmp(name, "form") == 0 && skipping_ > 0 && inert_ == 0) {
      Frame frame{FrameKind::kSkip};
      frame.form = OpenForm(attributes);
      ++skipping_;
      frames_.push_back(frame);
      return;
    }
    // Has to come before the general skip below, which would drop this script like any other.
    if (skipping_ == 0 && std::strcmp(name, "script") == 0 &&
        LowerAscii(Collapsed(Attribute(attributes, "type"))) == "application/ld+json") {
      ++skipping_;
      ++inert_;
      Frame frame{FrameKind::kSkip};
      frame.inert = frame.jsonLd = true;
      jsonLd_ = true;
      frames_.push_back(frame);
      return;
    }
    // An element nested in a skipped part raises the count again and its end lowers it, so text is
    // taken in again when the outermost one closes. A hidden div around a p goes 1, 2, 1, 0.
    if (skipping_ > 0 || info.leftOut || HiddenByPage(attributes)) {
      ++skipping_;
      Frame frame{FrameKind::kSkip};
      frame.inert = info.leftOut;
      if (frame.inert) ++inert_;
      frames_.push_back(frame);
      return;
    }
    if (std::strcmp(name, "head") == 0) {
      ++head_;
      frames_.push_back({FrameKind::kHead});
      return;
    }
    if (std::strcmp(name, "title") == 0) {
      frames_.push_back({FrameKind::kTitle});
      ++inTitle_;
      return;
    }
    if (std::strcmp(name, "base") == 0) {
      const std::string href = Attribute(attributes, "href");
      if (!href.empty()) {
        // Links and actions read from here on are resolved against the new base; those already
        // read keep their addresses.
        const std::string resolved = ResolveAddress(href, base_);
        if (!resolved.empty()) base_ = resolved;
      }
      frames_.push_back({FrameKind::kInline});
      return;
    }
    if (std::strcmp(name, "meta") == 0 && page.ogTitle.empty() && Attribute(attributes, "property") == "og:title") {
      page.ogTitle = TextAttribute(attributes, "content");
    }
    if (head_ > 0 && !info.inHead) {
      // A page without <body> whose first element the parser does not know (header, main)
      // gets it inside the head: what the head cannot hold starts the body.
      head_ = 0;
    }
    if (head_ > 0) {  // the rest of the head (meta, link) shows nothing
      frames_.push_back({FrameKind::kInline});
      return;
    }
    // An anchor waits until a block with content is stored, so one on an empty element leads to
    // the text that follows. The first element with a name keeps it.
    for (const char* key : {"id", "name"}) {
      if (!attributes) break;
      const std::string anchor = Attribute(attributes, key);
      if (!anchor.empty() && !page.anchorBlocks.contains(anchor)) pendingAnchors_.push_back(anchor);
    }

    Frame frame;
    // Only elements that hold or start blocks matter to the article finder.
    const bool heading = name[0] == 'h' && name[1] >= '1' && name[1] <= '6' && name[2] == '\0';
    const bool blockLevel = info.startsBlock || heading || std::strcmp(name, "li") == 0;
    const std::string role = attributes && blockLevel ? LowerAscii(Attribute(attributes, "role")) : std::string();
    if (info.container || (info.startsBlock && (role == "main" || role == "article"))) {
      // Deeper than any real page nests, elements no longer count as containers: the article
      // finder walks from each container up to the page.
      if (!(tableRow_ > 0 && current_.kind == BlockKind::kTableRow) && containerStack_.size() < kMaxContainerDepth) {
        OpenContainer(info.tag, attributes, role, name);
        frame.container = true;
      }
    }
    if (std::strcmp(name, "form") == 0) frame.form = OpenForm(attributes);
    if (std::strcmp(name, "fieldset") == 0 && HasAttribute(attributes, "disabled")) {
      frame.disabledFieldset = true;
      ++disabledFieldsets_;
    }
    if (std::strcmp(name, "noscript") == 0) {
      frame.noscript = true;
      ++noscript_;
    }
    if (std::strcmp(name, "label") == 0) {
      frame.label = true;
      labels_.push_back(OpenLabel{{}, Attribute(attributes, "for"), {}});
    }

    // The weight of an element that became a container is kept there, so the block gets none from
    // it.
    const int weight =
        attributes && blockLevel && !frame.container ? BlockClassWeight(Attribute(attributes, "class"), Attribute(attributes, "id")) : 0;
    if (heading) {
      StartBlock(BlockKind::kHeading, name[1] - '0');
      current_.classWeight = weight;
      frame.kind = FrameKind::kHeading;
    } else if (std::strcmp(name, "li") == 0) {
      StartBlock(BlockKind::kListItem, 0);
      current_.classWeight = weight;
      // The counter holds the next number: with start="5" the third item gets "7. ". An item
      // outside any list, or in an unordered one, gets the bullet.
      if (!listCounters_.empty() && listCounters_.back() > 0) {
        current_.text = std::to_string(listCounters_.back()++) + ". ";
      } else {
        current_.text = "\xe2\x80\xa2 ";  // a bullet
      }
      // The number or bullet is not content. Remembering its length lets EndBlock drop an item
      // that holds nothing else.
      prefixLength_ = current_.text.size();
      frame.kind = FrameKind::kBlock;
    } else if (std::strcmp(name, "ul") == 0 || std::strcmp(name, "ol") == 0 || std::strcmp(name, "menu") == 0) {
      EndBlock();
      int start = 0;
      if (name[0] == 'o') {
        start = 1;
        const std::string first = Attribute(attributes, "start");
        // Text that is no number reads as 0 and becomes 1. The lower bound also matters because 0
        // in the counters means an unordered list.
        if (!first.empty()) start = std::clamp(std::atoi(first.c_str()), 1, 1000000);
      }
      listCounters_.push_back(start);
      // Numbers are never used twice, so blocks of two lists that follow each other can be told
      // apart.
      groups_.push_back(++groupCount_);
      frame.kind = FrameKind::kList;
    } else if (std::strcmp(name, "table") == 0) {
      EndBlock();
      groups_.push_back(++groupCount_);
      frame.kind = FrameKind::kTable;
    } else if (std::strcmp(name, "tr") == 0) {
      StartBlock(BlockKind::kTableRow, 0);
      ++tableRow_;
      frame.kind = FrameKind::kRow;
    } else if (std::strcmp(name, "td") == 0 || std::strcmp(name, "th") == 0) {
      // The separator goes in front of a cell once the row holds something, so a row does not
      // begin with one. Blanks around it are removed first to keep its width the same.
      if (current_.kind == BlockKind::kTableRow && (current_.text.size() > 0 || !current_.fields.empty())) {
        TrimTrailingBlanks();
        current_.text += " | ";
        pendingSpace_ = false;
      }
      if (current_.kind == BlockKind::kTableRow) {
        current_.cells.push_back(CellOf(name, attributes));
        // Set after the separator, so that the cell's own text begins behind it.
        cellStart_ = current_.text.size();
        frame.cell = true;
      }
      frame.kind = FrameKind::kInline;
    } else if (std::strcmp(name, "pre") == 0 || std::strcmp(name, "listing") == 0 || std::strcmp(name, "xmp") == 0) {
      StartBlock(BlockKind::kPreformatted, 0);
      ++preformatted_;
      frame.kind = FrameKind::kPre;
    } else if (std::strcmp(name, "br") == 0) {
      // Blanks at the end of a line go, and the pending one is dropped so that the new line does
      // not begin with it.
      TrimTrailingBlanks();
      current_.text += '\n';
      pendingSpace_ = false;
      frame.kind = FrameKind::kInline;
    } else if (std::strcmp(name, "img") == 0 || std::strcmp(name, "area") == 0) {
      const std::string alt = TextAttribute(attributes, "alt");
      // An image named after the page itself (a headline's photo, a gallery's thumbnails) says
      // nothing its title does not.
      const bool namesThePage = alt.size() >= 20 && (page.title.find(alt) != std::string::npos || page.ogTitle.find(alt) != std::string::npos);
      if (!alt.empty() && !namesThePage) {
        // Set before and after, so the image's text stands as words of its own. Inside a link this
        // text also becomes the link's.
        pendingSpace_ = true;
        current_.images.push_back(alt);
        AppendText(alt);
        pendingSpace_ = true;
      }
      frame.kind = FrameKind::kInline;
    } else if (std::strcmp(name, "a") == 0 && HasAttribute(attributes, "href") && link_ < 0) {
      const std::string address = ResolveAddress(Attribute(attributes, "href"), base_);
      if (address.empty()) {
        frame.kind = FrameKind::kInline;
      } else {
        link_ = static_cast<int>(page.links.size());
        page.links.push_back(Link{"", address, -1, 1});
        // The range starts at the first visible character, which MarkLinkStart finds, and not at
        // the tag.
        linkStart_ = std::string::npos;
        frame.kind = FrameKind::kLink;
      }
    } else if (info.startsBlock) {
      if (tableRow_ > 0 && current_.kind == BlockKind::kTableRow) {
        pendingSpace_ = true;  // a cell's paragraphs stay in its row
        frame.kind = FrameKind::kBlockInRow;
      } else {
        // A list item's first paragraph is the item itself.
        if (current_.text.size() > prefixLength_ || !current_.fields.empty()) EndBlock();
        // With a prefix already written, the block is a list item and keeps the weight of its li.
        if (current_.text.empty()) current_.classWeight = weight;
        frame.kind = FrameKind::kBlock;
      }
    } else {
      frame.kind = FrameKind::kInline;
    }
    frames_.push_back(frame);
  }

  void End() {
    // An end without an open element is ignored.
    if (frames_.empty()) return;
    const Frame frame = frames_.back();
    frames_.pop_back();
    switch (frame.kind) {
      case FrameKind::kSkip:
        --skipping_;
        if (frame.inert) --inert_;
        if (frame.jsonLd) {
          jsonLd_ = false;
          if (page.jsonLd.size() < kMaxJsonLd) page.jsonLd += '\x1e';  // between one script and the next
        }
        break;
      // An element the head cannot hold may already have set the count to 0, and it must not fall
      // below that when the head's own end comes.
      case FrameKind::kHead: head_ = std::max(0, head_ - 1); break;
      case FrameKind::kTitle:
        --inTitle_;
        // The first title that is not empty stays; the source is converted whole, since the parser
        // may deliver it in pieces that cut a character reference or a word.
        if (page.title.empty()) page.title = Collapsed(PageTextUtf8(titleSource_), false);
        titleSource_.clear();
        break;
      case FrameKind::kHeading:
        // Read before EndBlock, which empties the block.
        if (page.firstHeading.empty()) page.firstHeading = current_.text;
        EndBlock();
        break;
      case FrameKind::kList:
        groups_.pop_back();
        listCounters_.pop_back();
        EndBlock();
        break;
      case FrameKind::kTable:
        groups_.pop_back();
        EndBlock();
        break;
      case FrameKind::kRow:
        --tableRow_;
        EndBlock();
        break;
      case FrameKind::kPre:
        --preformatted_;
        EndBlock();
        break;
      case FrameKind::kLink:
        // A link that went on into another block was closed when its first block ended and
        // keeps what that block holds; one without text is dropped at layout.
        CloseLink(current_);
        link_ = -1;
        linkStart_ = std::string::npos;
        break;
      case FrameKind::kBlockInRow: pendingSpace_ = true; break;
      case FrameKind::kBlock: EndBlock(); break;
      case FrameKind::kInline: break;
      case FrameKind::kCapture: EndCapture(); break;
      case FrameKind::kOption: EndOption(); break;
      case FrameKind::kCaptureInline: break;
    }
    // A cell's frame is of the inline kind, so its row is still being written here and its text
    // can be cut out of it.
    if (frame.cell) EndCell();
    if (frame.label) EndLabel();
    if (frame.noscript) {
      --noscript_;
      if (LowerAscii(noscriptText_).find("javascript") != std::string::npos) page.noscriptNamesScript = true;
      noscriptText_.clear();
    }
    if (frame.disabledFieldset) --disabledFieldsets_;
    if (frame.form) form_ = -1;
    // Comes last, so that a block ended above is still stored with this container.
    if (frame.container) CloseContainer();
  }

  void Characters(const char* text, int length) {
    if (length <= 0) return;
    const std::string_view raw(text, static_cast<size_t>(length));
    // The tests go from the narrowest state to the widest: an open field first, then JSON-LD,
    // which lies in a skipped part and would be lost if skipping were tested before it.
    if (capture_ >= 0) {
      std::string& into = option_ >= 0 ? optionText_ : captureText_;
      if (into.size() < kMaxCapture) into.append(raw.substr(0, kMaxCapture - into.size()));
      return;
    }
    if (jsonLd_) {
      if (page.jsonLd.size() < kMaxJsonLd) page.jsonLd.append(raw.substr(0, kMaxJsonLd - page.jsonLd.size()));
      return;
    }
    if (skipping_ > 0) return;
    if (inTitle_ > 0) {
      if (titleSource_.size() < kMaxCapture) titleSource_.append(raw);
      return;
    }
    if (head_ > 0) return;
    const std::string shown = PageTextUtf8(raw);
    if (noscript_ > 0) {
      if (noscriptText_.size() < kMaxNoscriptText) noscriptText_ += shown;
    } else {
      // Counts characters instead of bytes by leaving out UTF-8 continuation bytes: an accented
      // letter of two bytes counts once. Text inside noscript is not counted.
      for (char c : shown) page.shownCharacters += !IsBlank(c, false) && (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    if (!labels_.empty()) {  // a field's label is Windows-1252, as the field is
      const std::string label1252 = PageText(raw);
      // The label's text is gathered here and also goes on into the page's text below, which is
      // why such a field is marked labelShown later.
      for (OpenLabel& label : labels_) {
        if (label.text.size() < kMaxLabel) label.text += label1252;
      }
    }
    AppendText(shown);
  }

  void Finish() {
    while (!frames_.empty()) End();
    // The order matters: captures and the last block are stored before the containers take their
    // end numbers, and labels are resolved when all fields and labels are known.
    if (capture_ >= 0) EndCapture();
    EndBlock();
    while (containerStack_.size() > 1) CloseContainer();
    page.containers[0].endBlock = static_cast<int>(page.blocks.size());
    ResolveLabelsAndForms();
  }

 private:
  void OpenContainer(ContainerTag tag, const xmlChar** attributes, const std::string& role, std::string_view name) {
    // A list item's or heading's first paragraph is the item itself.
    if (current_.text.size() > prefixLength_ || !current_.fields.empty()) EndBlock();
    Container container;
    container.parent = containerStack_.back();
    container.tag = tag;
    const std::string classes = attributes ? Attribute(attributes, "class") : std::string();
    container.classWeight = attributes ? ClassWeight(classes, Attribute(attributes, "id")) : 0;
    // Setting the lowest bit keeps the key of a class list from ever being 0.
    if (!classes.empty()) container.classKey = std::hash<std::string>{}(classes) | 1;
    container.main = container.tag == ContainerTag::kMain || role == "main";
    container.article = container.tag == ContainerTag::kArticle || role == "article";
    container.clutter = ClutterRole(role) || (attributes && ClassUnlikely(classes, Attribute(attributes, "id")));
    // Only form and search get a role from their name here; for nav, main, aside, header and
    // footer LandmarkRole works it out later from the tag.
    container.role = !role.empty() ? role : name == "form" ? "form" : name == "search" ? "search" : "";
    // Only a landmark is named for the reader.
    const bool landmark = !container.role.empty() || tag == ContainerTag::kNav || tag == ContainerTag::kMain ||
                          tag == ContainerTag::kAside || tag == ContainerTag::kHeader || tag == ContainerTag::kFooter;
    if (landmark && HasAttribute(attributes, "aria-label")) container.label = TextAttribute(attributes, "aria-label");
    // Read after EndBlock, so that text standing before the element stays outside it. A list item
    // that holds just its bullet is not ended and falls inside.
    container.firstBlock = static_cast<int>(page.blocks.size());
    containerStack_.push_back(static_cast<int>(page.containers.size()));
    page.containers.push_back(container);
  }

  // A table cell as the page describes it; its text comes at its end.
  static CellMark CellOf(const char* name, const xmlChar** attributes) {
    CellMark cell;
    cell.header = name[1] == 'h';
    if (!attributes) return cell;
    cell.scope = LowerAscii(Collapsed(Attribute(attributes, "scope")));
    // A missing or unreadable span reads as 0 and becomes 1; 5000 becomes 1000. This bounds the
    // grid one cell can ask for.
    cell.colSpan = std::clamp(std::atoi(Attribute(attributes, "colspan").c_str()), 1, kMaxCellSpan);
    cell.rowSpan = std::clamp(std::atoi(Attribute(attributes, "rowspan").c_str()), 1, kMaxCellSpan);
    cell.id = Attribute(attributes, "id");
    cell.headers = Attribute(attributes, "headers");
    return cell;
  }

  void EndCell() {
    // A block inside the cell (a nested table) may have ended its row: the cell keeps no text then.
    if (current_.kind != BlockKind::kTableRow || current_.cells.empty() || cellStart_ > current_.text.size()) return;
    std::string text = current_.text.substr(cellStart_);
    // A line break inside a cell becomes a blank, as a cell is kept as one line.
    std::replace(text.begin(), text.end(), '\n', ' ');
    current_.cells.back().text = Collapsed(text, false);
    cellStart_ = current_.text.size();
  }

  void CloseContainer() {
    EndBlock();
    // The end is exclusive, so a container without blocks has the same first and end number, which
    // FindStructure passes over.
    page.containers[static_cast<size_t>(containerStack_.back())].endBlock = static_cast<int>(page.blocks.size());
    containerStack_.pop_back();
  }

  // True when this starts a form (one inside another counts as part of the outer one, as in browsers).
  bool OpenForm(const xmlChar** attributes) {
    // The inner element's frame then does not carry the form flag, and its end leaves the outer
    // form open.
    if (form_ >= 0) return false;
    Form form;
    const std::string action = Attribute(attributes, "action");
    // A missing or blank action means the page's own address, which a base element does not
    // change; any other is resolved against the base.
    form.action = action.find_first_not_of(" \t\n\r\f") == std::string::npos ? pageAddress_ : ResolveAddress(action, base_);
    form.method = LowerAscii(Collapsed(Attribute(attributes, "method")));
    form.enctype = LowerAscii(Collapsed(Attribute(attributes, "enctype")));
    form.acceptCharset = LowerAscii(Collapsed(Attribute(attributes, "accept-charset")));
    form.id = Attribute(attributes, "id");
    form_ = static_cast<int>(page.forms.size());
    page.forms.push_back(std::move(form));
    return true;
  }

  // Records the field and, when it has no content of its own, places it in the text at once. A
  // button, select or text area is placed by EndCapture, when its content is known.
  void StartField(const char* name, const xmlChar** attributes, bool shown) {
    Field field;
    field.name = Attribute(attributes, "name");
    field.id = Attribute(attributes, "id");
    field.form = form_;
    const std::string formId = Attribute(attributes, "form");
    if (!formId.empty()) fieldFormIds_.emplace_back(static_cast<int>(page.fields.size()), formId);
    field.disabled = HasAttribute(attributes, "disabled") || disabledFieldsets_ > 0;
    field.label = ShownAttribute(attributes, "aria-label");
    FrameKind frame = FrameKind::kInline;
    if (std::strcmp(name, "input") == 0) {
      field.type = LowerAscii(Collapsed(Attribute(attributes, "type")));
      if (field.type.empty()) field.type = "text";
      if (field.type == "file") {  // nothing can be chosen from a page read aloud
        // The frame is pushed even though no field is kept, because the element's end will pop
        // one.
        frames_.push_back({FrameKind::kInline});
        return;
      }
      field.value = Attribute(attributes, "value");
      field.checked = HasAttribute(attributes, "checked");
      if (field.type == "hidden") {
        field.kind = FieldKind::kHidden;
        shown = false;
      } else if (field.type == "checkbox" || field.type == "radio") {
        field.kind = field.type == "checkbox" ? FieldKind::kCheckbox : FieldKind::kRadio;
        // A box without a value attribute gets "on"; one with an empty value keeps it empty.
        if (!HasAttribute(attributes, "value")) field.value = "on";
      } else if (field.type == "submit" || field.type == "image" || field.type == "reset" || field.type == "button") {
        field.kind = FieldKind::kButton;
        if (field.label.empty() && field.type == "image") field.label = ShownAttribute(attributes, "alt");
        // The label comes from aria-label, then alt for an image button, then the value, and last
        // a word that fits the type.
        if (field.label.empty()) field.label = Collapsed(PageText(field.value));
        if (field.label.empty()) field.label = field.type == "reset" ? "Redefinir" : field.type == "button" ? "Bot\xe3o" : "Enviar";
      } else {
        field.kind = field.type == "password" ? FieldKind::kPassword : FieldKind::kText;
        std::string text = PageText(field.value);
        std::erase_if(text, [](char c) { return c == '\n' || c == '\r'; });  // a one-line field holds no line break
        field.text = text;
      }
    } else if (std::strcmp(name, "button") == 0) {
      field.kind = FieldKind::kButton;
      field.type = LowerAscii(Collapsed(Attribute(attributes, "type")));
      // A missing or unknown type makes a submit button, as in HTML.
      if (field.type != "reset" && field.type != "button") field.type = "submit";
      field.value = Attribute(attributes, "value");
      frame = FrameKind::kCapture;
    } else if (std::strcmp(name, "select") == 0) {
      field.kind = FieldKind::kSelect;
      field.type = "select";
      frame = FrameKind::kCapture;
    } else {
      field.kind = FieldKind::kTextArea;
      field.type = "textarea";
      frame = FrameKind::kCapture;
    }
    if (field.kind == FieldKind::kButton) {
      field.hasAction = HasAttribute(attributes, "formaction");
      if (field.hasAction) {
        const std::string action = Attribute(attributes, "formaction");
        field.action = action.find_first_not_of(" \t\n\r\f") == std::string::npos ? pageAddress_ : ResolveAddress(action, base_);
      }
      field.method = LowerAscii(Collapsed(Attribute(attributes, "formmethod")));
      field.enctype = LowerAscii(Collapsed(Attribute(attributes, "formenctype")));
    }
    const std::string maxLength = Attribute(attributes, "maxlength");
    if (!maxLength.empty()) field.maxLength = std::clamp(std::atoi(maxLength.c_str()), 0, 1000000);
    // Title, or else placeholder, is set aside until Finish, so that a label found later in the
    // page still goes first.
    if (field.label.empty() && field.kind != FieldKind::kButton) {
      fallbackLabels_.emplace_back(static_cast<int>(page.fields.size()),
                                   !ShownAttribute(attributes, "title").empty() ? ShownAttribute(attributes, "title")
                                                                               : ShownAttribute(attributes, "placeholder"));
    }
    field.initialText = field.text;
    field.initialChecked = field.checked;
    const int index = static_cast<int>(page.fields.size());
    if (shown) {
      // Hidden fields are left out, so a label does not give its text to one of them.
      for (OpenLabel& label : labels_) label.fields.push_back(index);
    }
    page.fields.push_back(std::move(field));
    if (frame == FrameKind::kCapture) {
      capture_ = index;
      // Kept until EndCapture, since by then the attributes that decided it are gone.
      captureShown_ = shown;
      captureText_.clear();
      option_ = -1;
    } else if (shown) {
      PlaceField(index);
    }
    frames_.push_back({frame});
  }

  void StartInCapture(const char* name, const xmlChar** attributes) {
    Field& field = page.fields[static_cast<size_t>(capture_)];
    if (field.kind == FieldKind::kSelect && std::strcmp(name, "option") == 0) {
      // An option may lack its end tag; the next one closes it. When that was already done, the
      // call does nothing.
      EndOption();
      FieldOption option;
      option.disabled = HasAttribute(attributes, "disabled");
      if (HasAttribute(attributes, "value")) {
        option.value = Attribute(attributes, "value");
        optionHasValue_ = true;
      } else {
        optionHasValue_ = false;
      }
      optionLabel_ = ShownAttribute(attributes, "label");
      // The index the new option is about to get. If several are marked selected, the last one
      // wins.
      if (HasAttribute(attributes, "selected")) field.selected = static_cast<int>(field.options.size());
      field.options.push_back(std::move(option));
      option_ = static_cast<int>(field.options.size()) - 1;
      optionText_.clear();
      frames_.push_back({FrameKind::kOption});
      return;
    }
    if (field.kind == FieldKind::kButton && std::strcmp(name, "img") == 0) {
      const std::string alt = Attribute(attributes, "alt");
      // Blanks on both sides keep the image's text apart from the button's words; it is converted
      // with them in EndCapture.
      if (!alt.empty()) captureText_ += " " + alt + " ";
    }
    frames_.push_back({FrameKind::kCaptureInline});
  }

  void EndOption() {
    if (capture_ < 0 || option_ < 0) return;
    Field& field = page.fields[static_cast<size_t>(capture_)];
    FieldOption& option = field.options[static_cast<size_t>(option_)];
    option.text = !optionLabel_.empty() ? optionLabel_ : Collapsed(PageText(optionText_));
    // Without a value attribute the option's text is its value, kept in UTF-8, while the text
    // shown is Windows-1252.
    if (!optionHasValue_) option.value = Collapsed(optionText_, false);
    option_ = -1;
    optionText_.clear();
  }

  void EndCapture() {
    if (capture_ < 0) return;
    EndOption();
    const int index = capture_;
    Field& field = page.fields[static_cast<size_t>(index)];
    if (field.kind == FieldKind::kSelect) {
      // With no option marked, the first one that is not disabled is chosen. If all are disabled,
      // the index stays negative.
      if (field.selected < 0) {
        for (size_t i = 0; i < field.options.size(); ++i) {
          if (!field.options[i].disabled) {
            field.selected = static_cast<int>(i);
            break;
          }
        }
      }
      field.initialSelected = field.selected;
    } else if (field.kind == FieldKind::kTextArea) {
      std::string value = captureText_;
      if (value.starts_with("\r\n")) value.erase(0, 2);
      else if (value.starts_with("\n")) value.erase(0, 1);
      // Line breaks become a single \n: "a\r\nb\rc" gives "a\nb\nc". The one break right after the
      // tag was removed before this, so it does not show as an empty first line.
      std::string normalized;
      for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\r') {
          normalized += '\n';
          if (i + 1 < value.size() && value[i + 1] == '\n') ++i;
        } else {
          normalized += value[i];
        }
      }
      field.value = normalized;
      field.text = PageText(normalized);
      // Set again because StartField copied the text before the content had been read.
      field.initialText = field.text;
    } else if (field.kind == FieldKind::kButton && field.label.empty()) {
      // An aria-label would have filled the label already; the button's content comes next, then
      // its value, then the word for its type.
      field.label = Collapsed(PageText(captureText_));
      if (field.label.empty()) field.label = Collapsed(PageText(field.value));
      if (field.label.empty()) field.label = field.type == "reset" ? "Redefinir" : field.type == "button" ? "Bot\xe3o" : "Enviar";
    }
    captureText_.clear();
    capture_ = -1;
    if (captureShown_) PlaceField(index);
  }

  void EndLabel() {
    if (labels_.empty()) return;
    OpenLabel label = std::move(labels_.back());
    labels_.pop_back();
    const std::string text = Collapsed(label.text);
    if (text.empty()) return;
    if (!label.forId.empty()) labelsFor_.emplace(label.forId, text);
    // Inserting does not replace, and an inner label ends before the outer one, so a field inside
    // both takes the inner text.
    for (int field : label.fields) wrappingLabels_.emplace(field, text);
  }

  // Labels from <label for> and wrapping <label>s, then title and placeholder; fields that
  // name their form by its id.
  void ResolveLabelsAndForms() {
    // An aria-label is already in place by now. A wrapping label goes before one with a for
    // attribute, and title or placeholder come last; buttons keep the label they made themselves.
    for (const auto& [field, text] : wrappingLabels_) {
      Field& f = page.fields[static_cast<size_t>(field)];
      if (f.label.empty() && f.kind != FieldKind::kButton) {
        f.label = text;
        f.labelShown = true;
      }
    }
    for (Field& f : page.fields) {
      if (!f.label.empty() || f.id.empty() || f.kind == FieldKind::kButton) continue;
      const auto found = labelsFor_.find(f.id);
      if (found != labelsFor_.end()) {
        f.label = found->second;
        f.labelShown = true;
      }
    }
    for (const auto& [field, text] : fallbackLabels_) {
      Field& f = page.fields[static_cast<size_t>(field)];
      if (f.label.empty()) f.label = text;
    }
    if (fieldFormIds_.empty()) return;
    // If two forms share an id, the first one stands for it.
    std::map<std::string, int> formsById;
    for (size_t i = 0; i < page.forms.size(); ++i) {
      if (!page.forms[i].id.empty()) formsById.emplace(page.forms[i].id, static_cast<int>(i));
    }
    for (const auto& [field, id] : fieldFormIds_) {
      // A field that names a form the page does not have belongs to none, even when it stands
      // inside another form.
      const auto found = formsById.find(id);
      page.fields[static_cast<size_t>(field)].form = found == formsById.end() ? -1 : found->second;
    }
  }

  void StartBlock(BlockKind kind, int level) {
    EndBlock();
    current_.kind = kind;
    current_.level = level;
    // Group 0 means outside every list and table; the count of groups starts at 1.
    current_.group = groups_.empty() ? 0 : groups_.back();
  }

  // Trailing blanks may go, but never from before a field's place.
  size_t TrimFloor() const {
    // A field is kept as a position in the text. Cutting characters before it would leave that
    // position past the end.
    size_t floor = prefixLength_;
    if (!current_.fields.empty()) floor = std::max(floor, current_.fields.back().at);
    return floor;
  }

  void TrimTrailingBlanks() {
    const size_t floor = TrimFloor();
    while (current_.text.size() > floor && current_.text.back() == ' ') current_.text.pop_back();
  }

  // Gives the open link its range and text, both without trailing blanks. When nothing visible was
  // written, no range is added. Resetting link_ is left to the caller.
  void CloseLink(SourceBlock& block) {
    if (link_ < 0 || linkStart_ == std::string::npos) return;
    size_t end = block.text.size();
    while (end > linkStart_ && (block.text[end - 1] == ' ' || block.text[end - 1] == '\n')) --end;
    if (end > linkStart_) {
      block.links.push_back({linkStart_, end, link_});
      std::string text = block.text.substr(linkStart_, end - linkStart_);
      std::replace(text.begin(), text.end(), '\n', ' ');
      page.links[static_cast<size_t>(link_)].text = text;
    }
  }

  void EndBlock() {
    // This applies only once the link has text. For <a><h3>Title</h3></a> it has none when the
    // heading starts, so the link stays open and takes "Title" from the new block.
    if (link_ >= 0 && linkStart_ != std::string::npos) {
      CloseLink(current_);
      linkStart_ = std::string::npos;
      link_ = -1;  // the rest of the link's text is plain text of the next block
    }
    std::string& text = current_.text;
    // The prefix is left out of this floor on purpose: a lone bullet loses its blank, becomes
    // shorter than the prefix and counts as empty below.
    const size_t floor = current_.fields.empty() ? 0 : current_.fields.back().at;
    while (text.size() > floor && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
    const bool empty = text.size() <= prefixLength_ && current_.fields.empty();
    if (!empty) {
      // Anchors that waited through empty blocks all lead to this one, whose number is the size
      // before the push.
      for (const std::string& anchor : pendingAnchors_) page.anchorBlocks.emplace(anchor, static_cast<int>(page.blocks.size()));
      pendingAnchors_.clear();
      // Trimming may have shortened the text, so ranges and field positions are drawn back inside
      // it.
      for (LinkRange& range : current_.links) range.end = std::min(range.end, text.size());
      for (FieldMark& mark : current_.fields) mark.at = std::min(mark.at, text.size());
      current_.container = containerStack_.back();
      page.blocks.push_back(std::move(current_));
    }
    current_ = SourceBlock{};
    prefixLength_ = 0;
    pendingSpace_ = false;
  }

  // A field stands in the text like a word of its own.
  void PlaceField(int index) {
    std::string& out = current_.text;
    const bool afterField = !current_.fields.empty() && current_.fields.back().at == out.size();
    // The position takes up no character, so two fields in a row need a blank to have different
    // places. After "Nome" the first stands at 5 and the next at 6.
    if (afterField || (out.size() > prefixLength_ && out.back() != ' ' && out.back() != '\n')) out += ' ';
    current_.fields.push_back({out.size(), index});
    pendingSpace_ = true;
  }

  void AppendText(const std::string& text) {
    std::string& out = current_.text;
    if (preformatted_ > 0) {
      for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n' && out.empty()) continue;  // the line break that opens a <pre>
        if (c == '\t') {
          const size_t lineStart = out.rfind('\n') == std::string::npos ? 0 : out.rfind('\n') + 1;
          // A tab goes to the next multiple of 8, counted in characters from the start of the
          // line: after "abc" it adds 5 blanks, after 8 characters another 8.
          const size_t column = CodePoints(std::string_view(out).substr(lineStart));
          out.append(8 - column % 8, ' ');
          continue;
        }
        if (c != '\n') MarkLinkStart();
        out += c;
      }
      return;
    }
    for (char c : text) {
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
        // Only remembered, and kept between calls, so a blank at the end of one element and
        // another at the start of the next give a single one.
        pendingSpace_ = true;
        continue;
      }
      const bool afterField = !current_.fields.empty() && current_.fields.back().at == out.size();
      if (afterField || (pendingSpace_ && out.size() > prefixLength_ && out.back() != ' ' && out.back() != '\n')) {
        out += ' ';
      }
      pendingSpace_ = false;
      // Comes after the blank has been written, so that the link's range begins at its first
      // letter.
      MarkLinkStart();
      out += c;
    }
  }

  void MarkLinkStart() {
    if (link_ >= 0 && linkStart_ == std::string::npos) linkStart_ = current_.text.size();
  }

  std::string base_;
  // Stays the same when a base element changes base_; forms without an action need it.
  std::string pageAddress_;
  std::vector<Frame> frames_;
  int skipping_ = 0;
  // Counts the skipped elements whose fields are not recorded; skipping_ counts these and the
  // hidden ones together.
  int inert_ = 0;
  bool jsonLd_ = false;
  int head_ = 0;
  int inTitle_ = 0;
  int noscript_ = 0;
  std::string titleSource_;
  std::string noscriptText_;
  SourceBlock current_;
  size_t prefixLength_ = 0;
  size_t cellStart_ = 0;  // where the open cell's text begins in its row
  bool pendingSpace_ = false;
  int preformatted_ = 0;
  int tableRow_ = 0;
  int link_ = -1;
  // npos as long as the open link has no visible text.
  size_t linkStart_ = std::string::npos;
  std::vector<int> groups_;  // the lists and tables open around the walk
  int groupCount_ = 0;
  std::vector<int> listCounters_;  // 0 for an unordered list, else the next number
  std::vector<std::string> pendingAnchors_;
  std::vector<int> containerStack_;
  // Forms and fields.
  int form_ = -1;
  int disabledFieldsets_ = 0;
  int capture_ = -1;  // the field whose content is being read (a button, a combo box, a text area)
  bool captureShown_ = false;
  std::string captureText_;
  int option_ = -1;
  bool optionHasValue_ = false;
  std::string optionLabel_;
  std::string optionText_;
  std::vector<OpenLabel> labels_;
  std::map<std::string, std::string> labelsFor_;
  std::map<int, std::string> wrappingLabels_;
  std::vector<std::pair<int, std::string>> fallbackLabels_;
  std::vector<std::pair<int, std::string>> fieldFormIds_;
};

void OnStartElement(void* context, const xmlChar* name, const xmlChar** attributes) {
  static_cast<Walker*>(context)->Start(reinterpret_cast<const char*>(name), attributes);
}
// The name is not needed: ends come in the reverse order of the starts, and the frame on top tells
// what closes.
void OnEndElement(void* context, const xmlChar*) { static_cast<Walker*>(context)->End(); }
void OnCharacters(void* context, const xmlChar* text, int length) {
  static_cast<Walker*>(context)->Characters(reinterpret_cast<const char*>(text), length);
}

}  // namespace

WalkedPage WalkPage(std::string_view utf8, const std::string& address) {
  static std::once_flag once;
  // The library's global setup is done once, even when several threads walk pages.
  std::call_once(once, [] { xmlInitParser(); });
  Walker walker(address);
  // Room for what a page of this size holds, taken at once: growing a vector block by block
  // copies it and touches its memory twice (pages are megabytes).
  walker.page.blocks.reserve(utf8.size() / 64 + 16);
  walker.page.containers.reserve(utf8.size() / 128 + 16);
  walker.page.links.reserve(utf8.size() / 128 + 16);
  htmlParserCtxtPtr parser =
      htmlCreateMemoryParserCtxt(utf8.data(), static_cast<int>(std::min<size_t>(utf8.size(), 0x7fffffff)));
  if (parser) {
    htmlSAXHandler handler;
    // A handler left null is not called, so the library builds no tree of its own and the walk is
    // the only record of the page.
    std::memset(&handler, 0, sizeof handler);
    handler.startElement = OnStartElement;
    handler.endElement = OnEndElement;
    handler.characters = OnCharacters;
    // The parser hands over the content of scripts this way; without it the JSON-LD would not
    // arrive.
    handler.cdataBlock = OnCharacters;
    handler.ignorableWhitespace = OnCharacters;  // blanks between inline elements separate words
    std::memcpy(parser->sax, &handler, sizeof handler);
    parser->userData = &walker;
    htmlCtxtUseOptions(parser, HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                                   HTML_PARSE_IGNORE_ENC);
    // The text is already UTF-8. The encoding is set here and the one the page declares is ignored
    // by the option above; otherwise its letters would be decoded a second time.
    xmlSwitchEncoding(parser, XML_CHAR_ENCODING_UTF8);
    htmlParseDocument(parser);
    if (parser->myDoc) xmlFreeDoc(parser->myDoc);
    htmlFreeParserCtxt(parser);
  }
  // Runs even when no parser could be made; the result is then an empty page that still has its
  // container 0.
  walker.Finish();
  // A member of a local object is not moved on return by itself, so without the explicit move the
  // whole page would be copied.
  return std::move(walker.page);
}

}  // namespace navelo
