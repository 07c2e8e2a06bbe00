// The reader's screen, speech and keys.
#include "navelo/reader.h"

#include <algorithm>

#include "console/braille.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "launcher/launcher.h"
#include "navelo/fetch.h"
#include "speech/speak.h"
#include "ui/editor.h"
#include "ui/menu.h"
#include "ui/review.h"
#include "ui/settings_menu.h"

namespace navelo {

ReaderState Reader;

namespace {

// Key codes of the console's key queue (0 and the code for the extended keys).
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kCtrlEnter = 10;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kCtrlF = 6;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kF1 = 59;
constexpr uint8_t kF3 = 61;
constexpr uint8_t kF7 = 65;
constexpr uint8_t kUp = 72;
constexpr uint8_t kDown = 80;
constexpr uint8_t kLeft = 75;
constexpr uint8_t kRight = 77;
constexpr uint8_t kPageUp = 73;
constexpr uint8_t kPageDown = 81;
constexpr uint8_t kInsert = 82;
constexpr uint8_t kCtrlUp = 113;
constexpr uint8_t kCtrlDown = 114;
constexpr uint8_t kCtrlHome = 119;
constexpr uint8_t kCtrlEnd = 117;
constexpr uint8_t kCtrlF9 = 102;  // with Alt: the screen review

// Colours: the title row white on blue, the status row black on cyan, text light grey on black,
// links light cyan, the current link yellow on blue.
constexpr uint8_t kTitleAttr = 0x1F;
constexpr uint8_t kStatusAttr = 0x30;
constexpr uint8_t kTextAttr = 0x07;
constexpr uint8_t kLinkAttr = 0x0B;
constexpr uint8_t kCurrentLinkAttr = 0x1E;

constexpr unsigned kBeforeLookupMs = 100;
constexpr unsigned kBrowserStartMs = 5000;
constexpr unsigned kFrontCheckMs = 500;

SpokenObserver spokenObserver = nullptr;

void Say(std::string_view text) {
  if (spokenObserver) spokenObserver(text);
  speech::Speak(text);
}

int LineCount() { return static_cast<int>(Reader.document.lines.size()); }

std::string Padded(std::string_view text) {
  std::string row(text.substr(0, console::ScreenCols));
  row.resize(console::ScreenCols, ' ');
  return row;
}

void WriteAt(int row, std::string_view text, uint8_t attr) {
  console::GotoXY(1, row);
  console::TextAttr = attr;
  console::Write(Padded(text));
  console::Flush();
}

void WriteStatus(std::string_view text) { WriteAt(kStatusRow, text, kStatusAttr); }

void DrawRow(int screenRow) {
  const int index = Reader.top + screenRow;
  const int row = kFirstTextRow + screenRow;
  if (index >= LineCount()) {
    WriteAt(row, "", kTextAttr);
    return;
  }
  const Line& line = Reader.document.lines[static_cast<size_t>(index)];
  if (line.links.empty()) {
    WriteAt(row, line.text, kTextAttr);
    return;
  }
  const std::string text = Padded(line.text);
  console::GotoXY(1, row);
  int column = 1;
  for (const LinkSpan& span : line.links) {
    console::TextAttr = kTextAttr;
    console::Write(std::string_view(text).substr(static_cast<size_t>(column - 1), static_cast<size_t>(span.column - column)));
    console::TextAttr = span.link == Reader.link ? kCurrentLinkAttr : kLinkAttr;
    console::Write(std::string_view(text).substr(static_cast<size_t>(span.column - 1), static_cast<size_t>(span.length)));
    column = span.column + span.length;
  }
  console::TextAttr = kTextAttr;
  console::Write(std::string_view(text).substr(static_cast<size_t>(column - 1)));
  console::Flush();
}

void PlaceCursor() {
  int column = 1;
  if (Reader.link >= 0) {
    const Link& link = Reader.document.links[static_cast<size_t>(Reader.link)];
    if (link.line == Reader.line) column = link.column;
  }
  console::TextAttr = kTextAttr;
  console::GotoXY(column, kFirstTextRow + Reader.line - Reader.top);
}

// Scrolls so that the current row is shown; true when the top row changed.
bool KeepCurrentRowShown() {
  const int before = Reader.top;
  if (Reader.line < Reader.top) Reader.top = Reader.line;
  if (Reader.line >= Reader.top + kTextRows) Reader.top = Reader.line - kTextRows + 1;
  Reader.top = std::max(0, Reader.top);
  return Reader.top != before;
}

std::string PageTitle() {
  if (!Reader.document.title.empty()) return Reader.document.title;
  return "P\xe1gina sem t\xedtulo";
}

// Moves to a row and shows it; the link stays current only when given.
void MoveTo(int line, int link = -1) {
  const int previousLink = Reader.link;
  Reader.line = std::clamp(line, 0, std::max(0, LineCount() - 1));
  Reader.link = link;
  if (KeepCurrentRowShown()) {
    DrawScreen();
    return;
  }
  // Only the rows whose link highlight changed are drawn again.
  if (previousLink != Reader.link) {
    for (int index = 0; index < kTextRows && Reader.top + index < LineCount(); ++index) {
      for (const LinkSpan& span : Reader.document.lines[static_cast<size_t>(Reader.top + index)].links) {
        if (span.link == previousLink || span.link == Reader.link) {
          DrawRow(index);
          break;
        }
      }
    }
  }
  WriteStatus(StatusText());
  PlaceCursor();
}

void SayCurrentRow() {
  if (LineCount() == 0) {
    Say("P\xe1gina vazia");
    return;
  }
  Say(SpokenRow(Reader.document.lines[static_cast<size_t>(Reader.line)].text));
}

// The end of the page, or its start: a beep, and the row stays.
void AtEdge() { speech::PlayBeep(); }

void ReadToEnd() {
  while (LineCount() > 0) {
    const std::string& text = Reader.document.lines[static_cast<size_t>(Reader.line)].text;
    if (!text.empty()) {
      Say(SpokenRow(text));
      speech::WaitWhileSpeechBusy();
    }
    if (console::KeyPressed() || Reader.line + 1 >= LineCount()) return;
    MoveTo(Reader.line + 1);
  }
}

int BlockStart(int block) { return Reader.document.blocks[static_cast<size_t>(block)].firstLine; }

int BlockOf(int line) {
  // Empty rows between blocks belong to the block above.
  for (int l = line; l >= 0; --l) {
    const int block = Reader.document.lines[static_cast<size_t>(l)].block;
    if (block >= 0) return block;
  }
  return -1;
}

void SayBlock(int block) { Say(SpokenRow(Reader.document.blocks[static_cast<size_t>(block)].text)); }

void NextParagraph() {
  const int current = LineCount() ? BlockOf(Reader.line) : -1;
  const int next = current + 1;
  if (next >= static_cast<int>(Reader.document.blocks.size())) return AtEdge();
  MoveTo(BlockStart(next));
  SayBlock(next);
}

void PreviousParagraph() {
  if (LineCount() == 0) return AtEdge();
  int block = BlockOf(Reader.line);
  if (block < 0) return AtEdge();
  // Inside a paragraph the first step goes to its start.
  if (Reader.line <= BlockStart(block) || Reader.document.lines[static_cast<size_t>(Reader.line)].block < 0) {
    if (Reader.document.lines[static_cast<size_t>(Reader.line)].block >= 0) --block;
  }
  if (block < 0) return AtEdge();
  MoveTo(BlockStart(block));
  SayBlock(block);
}

std::string HeadingText(int block) {
  const Block& heading = Reader.document.blocks[static_cast<size_t>(block)];
  return "T\xedtulo n\xedvel " + std::to_string(heading.level) + ", " + heading.text;
}

void NextHeading(bool forward) {
  const auto& blocks = Reader.document.blocks;
  const int count = static_cast<int>(blocks.size());
  int found = -1;
  if (forward) {
    for (int b = 0; b < count && found < 0; ++b) {
      if (blocks[static_cast<size_t>(b)].kind == BlockKind::kHeading && blocks[static_cast<size_t>(b)].firstLine > Reader.line) found = b;
    }
  } else {
    for (int b = count - 1; b >= 0 && found < 0; --b) {
      if (blocks[static_cast<size_t>(b)].kind == BlockKind::kHeading && blocks[static_cast<size_t>(b)].firstLine < Reader.line) found = b;
    }
  }
  if (found < 0) {
    speech::PlayBeep();
    Say(forward ? "N\xe3o h\xe1 mais t\xedtulos abaixo." : "N\xe3o h\xe1 mais t\xedtulos acima.");
    return;
  }
  MoveTo(BlockStart(found));
  Say(HeadingText(found));
}

// The position a link search starts from: the current link, or the start of the current row.
bool LinkAfter(const Link& link, int line, int column) {
  return link.line > line || (link.line == line && link.column > column);
}

void NextLink(bool forward) {
  const auto& links = Reader.document.links;
  int line = Reader.line;
  int column = 0;
  if (Reader.link >= 0 && links[static_cast<size_t>(Reader.link)].line == Reader.line) {
    column = links[static_cast<size_t>(Reader.link)].column;
  }
  int found = -1;
  if (forward) {
    for (size_t i = 0; i < links.size() && found < 0; ++i) {
      if (LinkAfter(links[i], line, column)) found = static_cast<int>(i);
    }
  } else {
    for (size_t i = links.size(); i-- > 0 && found < 0;) {
      const Link& link = links[i];
      if (link.line < line || (link.line == line && column > 0 && link.column < column)) found = static_cast<int>(i);
    }
  }
  if (found < 0) {
    speech::PlayBeep();
    Say(links.empty() ? "Esta p\xe1gina n\xe3o tem links."
                      : (forward ? "N\xe3o h\xe1 mais links abaixo." : "N\xe3o h\xe1 mais links acima."));
    return;
  }
  MoveTo(links[static_cast<size_t>(found)].line, found);
  Say(links[static_cast<size_t>(found)].text);
}

// The link Enter follows: the current one, else the first on the current row.
int LinkToFollow() {
  const auto& links = Reader.document.links;
  if (Reader.link >= 0 && links[static_cast<size_t>(Reader.link)].line == Reader.line) return Reader.link;
  if (LineCount() == 0) return -1;
  const Line& line = Reader.document.lines[static_cast<size_t>(Reader.line)];
  return line.links.empty() ? -1 : line.links.front().link;
}

void FollowCurrentLink() {
  const int link = LinkToFollow();
  if (link < 0) {
    speech::PlayBeep();
    Say("N\xe3o h\xe1 link nesta linha.");
    return;
  }
  FollowAddress(Reader.document.links[static_cast<size_t>(link)].address);
}

// A braille display's routing key over a link of the current row follows it, as Enter does.
void FollowRoutedLink() {
  const console::BrailleRouting routing = console::LastBrailleRouting();
  if (LineCount() == 0 || routing.row != kFirstTextRow + Reader.line - Reader.top) return;
  const int column = routing.index + 1;
  for (const LinkSpan& span : Reader.document.lines[static_cast<size_t>(Reader.line)].links) {
    if (column >= span.column && column < span.column + span.length) {
      MoveTo(Reader.line, span.link);
      FollowCurrentLink();
      return;
    }
  }
}

void LinkMenu() {
  const auto& links = Reader.document.links;
  if (links.empty()) {
    speech::PlayBeep();
    Say("Esta p\xe1gina n\xe3o tem links.");
    return;
  }
  for (int row = kFirstTextRow; row <= kStatusRow; ++row) WriteAt(row, "", kTextAttr);
  console::TextAttr = kTextAttr;
  ui::Menu menu = ui::MenuStart(1, kFirstTextRow, console::ScreenCols);
  for (const Link& link : links) ui::MenuAddOption(menu, "", link.text);
  const int chosen = ui::MenuSelect(menu, Reader.link >= 0 ? Reader.link + 1 : 1);
  DrawScreen();
  if (chosen <= 0) return;
  const Link& link = links[static_cast<size_t>(chosen - 1)];
  MoveTo(link.line, chosen - 1);
  FollowAddress(link.address);
}

// Finds the search text from just after the last match when the reader still stands on it,
// otherwise from the start of the current row.
void FindNext() {
  const std::string wanted = speech::UpperCaseText(Reader.searchText);
  int line = Reader.line;
  int column = Reader.matchLine == Reader.line ? Reader.matchColumn + 1 : 0;
  for (; line < LineCount(); ++line, column = 0) {
    const std::string row = speech::UpperCaseText(Reader.document.lines[static_cast<size_t>(line)].text);
    if (static_cast<size_t>(column) > row.size()) continue;
    const size_t at = row.find(wanted, static_cast<size_t>(column));
    if (at == std::string::npos) continue;
    Reader.matchLine = line;
    Reader.matchColumn = static_cast<int>(at);
    MoveTo(line);
    console::GotoXY(static_cast<int>(at) + 1, kFirstTextRow + Reader.line - Reader.top);
    SayCurrentRow();
    return;
  }
  speech::PlayBeep();
  Say("Texto n\xe3o encontrado.");
}

void Search() {
  const std::string prompt = "Procurar: ";
  WriteAt(kStatusRow, prompt, kStatusAttr);
  Say("Procurar");
  std::string text = Reader.searchText;
  console::TextAttr = kStatusAttr;
  const int key = ui::EditField(text, static_cast<int>(prompt.size()) + 1, kStatusRow, true,
                                console::ScreenCols - static_cast<int>(prompt.size()), 200);
  console::TextAttr = kTextAttr;
  WriteStatus(StatusText());
  PlaceCursor();
  if (key != kEnter || text.empty()) return;
  Reader.searchText = text;
  Reader.matchLine = -1;
  FindNext();
}

void OpenInDesktopBrowser() {
  const std::string address = Reader.notTextAddress.empty() ? Reader.document.address : Reader.notTextAddress;
  if (address.empty()) {
    speech::PlayBeep();
    return;
  }
  WriteStatus("Abrindo navegador. Acione ALT F4 quando terminar.");
  Say("Abrindo navegador. Acione ALT F4 quando terminar.");
  speech::WaitWhileSpeechBusy();
  console::Delay(kBeforeLookupMs);
  launcher::RunProgram(launcher::FindDefaultBrowser(), "", address);  // a failure shows as the console staying in front
  console::Delay(kBrowserStartMs);
  while (!console::ConsoleInFront()) console::Delay(kFrontCheckMs);
  DrawScreen();
}

void Help() {
  const auto& lines = HelpLines();
  for (int row = 0; row < kTextRows; ++row) {
    WriteAt(kFirstTextRow + row, row < static_cast<int>(lines.size()) ? lines[static_cast<size_t>(row)] : "", kTextAttr);
  }
  WriteStatus("Ajuda do Navelo: qualquer tecla volta para a p\xe1gina.");
  for (const std::string& line : lines) {
    Say(line);
    speech::WaitWhileSpeechBusy();
    if (console::KeyPressed()) break;
  }
  const uint8_t key = console::ReadKey();
  if (key == 0) console::ReadKey();
  speech::StopSpeech();
  DrawScreen();
}

void ShowPage(Document document, int line, int top) {
  Reader.document = std::move(document);
  Reader.line = line;
  Reader.top = top;
  Reader.link = -1;
  Reader.matchLine = -1;
  KeepCurrentRowShown();
}

Visit CurrentVisit() { return Visit{Reader.document, Reader.line, Reader.top}; }

// The row an address's fragment names in the document, 0 when none.
int RowOfFragment(const Document& document, const std::string& address) {
  const std::string fragment = Fragment(address);
  if (fragment.empty()) return 0;
  const auto found = document.anchors.find(fragment);
  return found == document.anchors.end() ? 0 : found->second;
}

void SayFailure(const std::string& text) {
  speech::PlayBeep();
  WriteStatus(text);
  PlaceCursor();
  Say(text);
}

}  // namespace

void SetSpokenObserver(SpokenObserver observer) { spokenObserver = observer; }

std::string SpokenRow(const std::string& row) {
  std::string text = row;
  if (text.starts_with("\x95 ")) text.erase(0, 2);
  for (size_t at; (at = text.find(" | ")) != std::string::npos;) text.replace(at, 3, ", ");
  if (text.find_first_not_of(' ') == std::string::npos) return "em branco";
  return text;
}

std::string StatusText() {
  const int count = LineCount();
  const int percent = count == 0 ? 0 : (Reader.line + 1) * 100 / count;
  int headings = 0;
  for (const Block& block : Reader.document.blocks) headings += block.kind == BlockKind::kHeading;
  return " " + std::to_string(percent) + "%   linha " + std::to_string(count == 0 ? 0 : Reader.line + 1) + " de " +
         std::to_string(count) + "   t\xedtulos: " + std::to_string(headings) +
         "   links: " + std::to_string(Reader.document.links.size()) + "   F1 ajuda";
}

void DrawScreen() {
  WriteAt(1, " " + PageTitle(), kTitleAttr);
  for (int row = 0; row < kTextRows; ++row) DrawRow(row);
  WriteStatus(StatusText());
  PlaceCursor();
}

void OpenFirstPage(const std::string& address) {
  PageResult result = FetchPage(address);
  if (!result.ok) {
    if (result.notText) Reader.notTextAddress = result.address;
    Document message = MessageDocument("Navelo", {result.failure});
    message.address = result.address;
    ShowPage(std::move(message), 0, 0);
    return;
  }
  const int row = RowOfFragment(result.document, address);
  ShowPage(std::move(result.document), row, row);
}

void Arrive() {
  DrawScreen();
  Say(PageTitle());
  speech::WaitWhileSpeechBusy();
  if (!console::KeyPressed()) ReadToEnd();
}

bool FollowAddress(const std::string& address) {
  Reader.notTextAddress.clear();
  // A link into the page itself only moves.
  const std::string here = WithoutFragment(Reader.document.address);
  if (!here.empty() && WithoutFragment(address) == here && !Fragment(address).empty()) {
    const auto found = Reader.document.anchors.find(Fragment(address));
    if (found == Reader.document.anchors.end()) {
      SayFailure("Destino n\xe3o encontrado nesta p\xe1gina.");
      return false;
    }
    MoveTo(found->second);
    SayCurrentRow();
    return true;
  }
  WriteStatus("Carregando " + address);
  PageResult result = FetchPage(address);
  if (!result.ok) {
    if (result.notText) Reader.notTextAddress = result.address;
    SayFailure(result.failure);
    return false;
  }
  Reader.back.push_back(CurrentVisit());
  Reader.forward.clear();
  const int row = RowOfFragment(result.document, address);
  ShowPage(std::move(result.document), row, row);
  Arrive();
  return true;
}

bool GoBack() {
  if (Reader.back.empty()) {
    SayFailure("N\xe3o h\xe1 p\xe1gina anterior.");
    return false;
  }
  Reader.forward.push_back(CurrentVisit());
  Visit visit = std::move(Reader.back.back());
  Reader.back.pop_back();
  ShowPage(std::move(visit.document), visit.line, visit.top);
  Arrive();
  return true;
}

bool GoForward() {
  if (Reader.forward.empty()) {
    SayFailure("N\xe3o h\xe1 p\xe1gina seguinte.");
    return false;
  }
  Reader.back.push_back(CurrentVisit());
  Visit visit = std::move(Reader.forward.back());
  Reader.forward.pop_back();
  ShowPage(std::move(visit.document), visit.line, visit.top);
  Arrive();
  return true;
}

bool HandleKey(uint8_t key, uint8_t extended) {
  if (key != kCtrlEnter) Reader.notTextAddress.clear();
  if (key == 0) {
    switch (extended) {
      case kDown:
        if (Reader.line + 1 >= LineCount()) return AtEdge(), true;
        MoveTo(Reader.line + 1);
        SayCurrentRow();
        break;
      case kUp:
        if (Reader.line == 0) return AtEdge(), true;
        MoveTo(Reader.line - 1);
        SayCurrentRow();
        break;
      case kCtrlDown: NextParagraph(); break;
      case kCtrlUp: PreviousParagraph(); break;
      case kPageDown:
      case kPageUp: {
        const int step = extended == kPageDown ? kTextRows : -kTextRows;
        const int target = std::clamp(Reader.line + step, 0, std::max(0, LineCount() - 1));
        if (target == Reader.line) return AtEdge(), true;
        Reader.top = std::clamp(Reader.top + step, 0, std::max(0, LineCount() - kTextRows));
        DrawScreen();
        MoveTo(target);
        SayCurrentRow();
        break;
      }
      case kCtrlHome:
        MoveTo(0);
        SayCurrentRow();
        break;
      case kCtrlEnd:
        MoveTo(LineCount() - 1);
        SayCurrentRow();
        break;
      case kLeft:
        if (console::AltDown()) GoBack();
        break;
      case kRight:
        if (console::AltDown()) GoForward();
        break;
      case kF1: Help(); break;
      case kF3:
        if (Reader.searchText.empty()) Search();
        else FindNext();
        break;
      case kF7: LinkMenu(); break;
      case kInsert: ReadToEnd(); break;
      case console::kRoutingCode: FollowRoutedLink(); break;
      case kCtrlF9:
        if (console::AltDown()) ui::ScreenReview();
        break;
      case ui::kSettingsKey:
        ui::SettingsMenu(kFirstTextRow);
        DrawScreen();
        SayCurrentRow();
        break;
      default: break;
    }
    return true;
  }
  switch (key) {
    case kEsc: return false;
    case kEnter: FollowCurrentLink(); break;
    case kCtrlEnter: OpenInDesktopBrowser(); break;
    case kBackspace: GoBack(); break;
    case kTab: NextLink(!console::ShiftDown()); break;
    case kCtrlF: Search(); break;
    case 'h': NextHeading(true); break;
    case 'H': NextHeading(false); break;
    case 'k': NextLink(true); break;
    case 'K': NextLink(false); break;
    case 'l':
    case 'L': ReadToEnd(); break;
    default: break;
  }
  return true;
}

int RunReader(const std::string& address) {
  OpenFirstPage(address);
  Arrive();
  for (;;) {
    const uint8_t key = console::ReadKey();
    const uint8_t extended = key == 0 ? console::ReadKey() : 0;
    speech::StopSpeech();
    if (!HandleKey(key, extended)) break;
  }
  return 0;
}

const std::vector<std::string>& HelpLines() {
  static const std::vector<std::string> lines = {
      "Teclas do Navelo.",
      "Seta abaixo e seta acima: pr\xf3xima linha e linha anterior.",
      "Control seta abaixo e Control seta acima: pr\xf3ximo par\xe1grafo e par\xe1grafo anterior.",
      "Page Down e Page Up: pr\xf3xima tela e tela anterior.",
      "Control Home e Control End: in\xed" "cio e fim da p\xe1gina.",
      "H e Shift H: pr\xf3ximo t\xedtulo e t\xedtulo anterior.",
      "K e Shift K, ou Tab e Shift Tab: pr\xf3ximo link e link anterior.",
      "Enter: segue o link atual. F7: lista de todos os links.",
      "Backspace ou Alt seta esquerda: volta \xe0 p\xe1gina anterior. Alt seta direita: avan\xe7" "a.",
      "Control F: procura um texto. F3: pr\xf3xima ocorr\xeancia.",
      "L ou Insert: l\xea da linha atual at\xe9 o fim.",
      "Control Enter: abre a p\xe1gina no navegador do computador.",
      "Alt Control F9: revis\xe3o da tela; Escape volta \xe0 p\xe1gina.",
      "Escape ou Alt F4: sai do Navelo.",
      "Qualquer tecla interrompe a leitura.",
  };
  return lines;
}

}  // namespace navelo
