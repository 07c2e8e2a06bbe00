// The page's elements as keys go to them: links, headings, landmarks and form fields in page
// order, the next one from where the reader stands, and the elements list (F7) over them.
#include <algorithm>
#include <iterator>

#include "console/braille.h"
#include "console/console.h"
#include "navelo/forms.h"
#include "navelo/reader_internal.h"
#include "speech/speak.h"
#include "ui/menu.h"

namespace navelo::internal {
namespace {

constexpr uint8_t kTitleAttr = 0x1F;
constexpr uint8_t kTextAttr = 0x07;

struct KindNames {
  ElementKind kind;
  const char* list;  // said when the list shows this kind
  const char* none;  // said when the page has none of it
};

// In the order Tab goes through them, as in a screen reader's elements list.
constexpr KindNames kListKinds[] = {
    {ElementKind::kLink, "Lista de links", "Lista de links: nenhum link nesta p\xe1gina."},
    {ElementKind::kHeading, "Lista de t\xedtulos", "Lista de t\xedtulos: nenhum t\xedtulo nesta p\xe1gina."},
    {ElementKind::kLandmark, "Lista de marcos", "Lista de marcos: nenhum marco nesta p\xe1gina."},
    {ElementKind::kField, "Lista de campos de formul\xe1rio",
     "Lista de campos de formul\xe1rio: nenhum campo nesta p\xe1gina."},
};
constexpr int kKindCount = static_cast<int>(std::size(kListKinds));

// Where the list opens: on the current link or field when the reader is on it, else its first entry.
int InitialEntry(const std::vector<Element>& elements) {
  for (size_t i = 0; i < elements.size(); ++i) {
    const Element& element = elements[i];
    if ((element.kind == ElementKind::kLink && element.index == Reader.link) ||
        (element.kind == ElementKind::kField && element.index == Reader.field)) {
      return static_cast<int>(i) + 1;
    }
  }
  return elements.empty() ? 0 : 1;
}

// A link's or heading's entry in the elements list as UTF-8; empty for the kinds whose text is
// Windows-1252 already (fields, landmarks).
std::string ElementUtf8(const Element& element) {
  const Document& document = Reader.document;
  switch (element.kind) {
    case ElementKind::kLink: return document.links[static_cast<size_t>(element.index)].utf8;
    case ElementKind::kHeading: {
      const Block& heading = document.blocks[static_cast<size_t>(element.index)];
      return heading.utf8.empty() ? std::string() : heading.utf8 + ", n\xc3\xadvel " + std::to_string(heading.level);
    }
    default: return {};
  }
}

}  // namespace

std::vector<Element> Elements(ElementKind kind) {
  const Document& document = Reader.document;
  std::vector<Element> elements;
  switch (kind) {
    case ElementKind::kLink:
      for (size_t i = 0; i < document.links.size(); ++i) {
        elements.push_back({kind, static_cast<int>(i), document.links[i].line, document.links[i].column});
      }
      break;
    case ElementKind::kField:
      for (size_t i = 0; i < document.fields.size(); ++i) {
        if (document.fields[i].line < 0) continue;  // hidden
        elements.push_back({kind, static_cast<int>(i), document.fields[i].line, document.fields[i].column});
      }
      break;
    case ElementKind::kHeading:
      for (size_t b = 0; b < document.blocks.size(); ++b) {
        if (document.blocks[b].kind == BlockKind::kHeading) elements.push_back({kind, static_cast<int>(b), document.blocks[b].firstLine, 0});
      }
      break;
    case ElementKind::kLandmark: {
      const auto& regions = document.structure.regions;
      for (size_t r = 0; r < regions.size(); ++r) {
        if (regions[r].kind != RegionKind::kLandmark) continue;
        const int line = document.blocks[static_cast<size_t>(regions[r].firstBlock)].firstLine;
        elements.push_back({kind, static_cast<int>(r), line, 0});
      }
      break;
    }
  }
  return elements;
}

int CurrentColumn() {
  const Document& document = Reader.document;
  if (Reader.link >= 0 && document.links[static_cast<size_t>(Reader.link)].line == Reader.line) {
    return document.links[static_cast<size_t>(Reader.link)].column;
  }
  if (Reader.field >= 0 && document.fields[static_cast<size_t>(Reader.field)].line == Reader.line) {
    return document.fields[static_cast<size_t>(Reader.field)].column;
  }
  return 0;
}

int NextElement(const std::vector<Element>& elements, bool forward) {
  const int line = Reader.line;
  const int column = CurrentColumn();
  // An element that takes its whole row (column 0) is never the next one on the reader's own row.
  if (forward) {
    for (size_t i = 0; i < elements.size(); ++i) {
      const Element& e = elements[i];
      if (e.line > line || (e.line == line && e.column > 0 && e.column > column)) return static_cast<int>(i);
    }
  } else {
    for (size_t i = elements.size(); i-- > 0;) {
      const Element& e = elements[i];
      if (e.line < line || (e.line == line && e.column > 0 && column > 0 && e.column < column)) return static_cast<int>(i);
    }
  }
  return -1;
}

std::string ElementText(const Element& element) {
  const Document& document = Reader.document;
  switch (element.kind) {
    case ElementKind::kLink: return document.links[static_cast<size_t>(element.index)].text;
    case ElementKind::kField: return SpokenField(document.fields[static_cast<size_t>(element.index)]);
    case ElementKind::kHeading: {
      const Block& heading = document.blocks[static_cast<size_t>(element.index)];
      return heading.text + ", n\xedvel " + std::to_string(heading.level);
    }
    case ElementKind::kLandmark: {
      const Region& region = document.structure.regions[static_cast<size_t>(element.index)];
      return EnteringText(document.structure, region);
    }
  }
  return {};
}

void GoToElement(const Element& element) {
  const Document& document = Reader.document;
  switch (element.kind) {
    case ElementKind::kLink:
      MoveTo(element.line, element.index);
      SayUtf8(document.links[static_cast<size_t>(element.index)].utf8);
      break;
    case ElementKind::kField:
      MoveTo(element.line, -1, element.index);
      Say(SpokenField(document.fields[static_cast<size_t>(element.index)]));
      break;
    case ElementKind::kHeading: {
      const Block& heading = document.blocks[static_cast<size_t>(element.index)];
      MoveTo(element.line);
      SayUtf8("T\xc3\xadtulo n\xc3\xadvel " + std::to_string(heading.level) + ", " + heading.utf8);
      break;
    }
    case ElementKind::kLandmark: GoToRegion(element.index); break;
  }
}

void ElementsList() {
  int kind = 0;
  for (;;) {
    const KindNames& names = kListKinds[kind];
    const std::vector<Element> elements = Elements(names.kind);
    WriteAt(1, std::string(" ") + names.list + " (Tab muda o tipo, Esc volta)", kTitleAttr);
    for (int row = kFirstTextRow; row <= kStatusRow; ++row) WriteAt(row, "", kTextAttr);
    console::TextAttr = kTextAttr;
    Say(elements.empty() ? names.none : names.list);
    console::BrailleFocusLine(elements.empty() ? names.none : names.list, 0);
    speech::WaitWhileSpeechBusy();
    ui::Menu menu = ui::MenuStart(1, kFirstTextRow, console::ScreenCols);
    menu.tabSwitches = true;
    // Links and headings by their UTF-8, so that speech and braille get every letter of them.
    for (const Element& element : elements) {
      const std::string utf8 = ElementUtf8(element);
      if (utf8.empty()) {
        ui::MenuAddOption(menu, "", ElementText(element));
      } else {
        ui::MenuAddUtf8Option(menu, utf8);
      }
    }
    const int chosen = ui::MenuSelect(menu, InitialEntry(elements));
    if (menu.switched != 0) {
      kind = (kind + menu.switched + kKindCount) % kKindCount;
      continue;
    }
    DrawScreen();
    if (chosen <= 0) return;
    const Element& element = elements[static_cast<size_t>(chosen - 1)];
    if (element.kind == ElementKind::kLink) {
      MoveTo(element.line, element.index);
      FollowLink(element.index);
    } else {
      GoToElement(element);
    }
    return;
  }
}

}  // namespace navelo::internal
