// The braille display on the headless console with a fake display: which line it shows and
// which window of it, the display's keys as key codes, and the widgets that keep the focus on
// it (field editor, menu, screen review, navelo's links).
#include <brlapi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/braille.h"
#include "console/console.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "ui/editor_fixture.h"
#include "navelo/reader.h"
#include "platform/braille.h"
#include "platform/headless_backend.h"
#include "platform/text_encoding.h"
#include "ui/editor.h"
#include "ui/menu.h"
#include "ui/review.h"

namespace editor_testing {
namespace {

using Sounds = std::vector<std::string>;

constexpr uint64_t kCommand = BRLAPI_KEY_TYPE_CMD;

// The display's text as the user reads it (Windows-1252 here, trailing blanks left out).
std::string Shown() {
  std::string text = platform::Utf8ToCp1252(platform::FakeBrailleShown().text);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}
int ShownCursor() { return platform::FakeBrailleShown().cursor; }

void PostBrailleKey(uint64_t code) {
  for (const platform::Message& message : platform::BrailleKeyMessages(code)) platform::PostMessage(message);
}

// A line of n characters that tells its positions: "0123456789" over and over, with a capital
// letter every ten ('A' at 10, 'B' at 20, ...), so any window of it is unlike any other.
std::string Numbered(int n) {
  std::string line;
  for (int i = 0; i < n; ++i) line += i % 10 == 0 && i > 0 ? static_cast<char>('A' + (i / 10 - 1) % 26) : static_cast<char>('0' + i % 10);
  return line;
}

class BrailleTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    platform::UseFakeBrailleDisplay(40);
    console::StartBraille();
  }
  void TearDown() override {
    platform::UseFakeBrailleDisplay(0);
    EditorTest::TearDown();
  }
  // The display's key, pressed when the program next waits for a key.
  static void Key(uint64_t code) { script.push_back([code] { PostBrailleKey(code); }); }
  // The display's key now, and the console's pump that handles it.
  static void KeyNow(uint64_t code) {
    PostBrailleKey(code);
    console::KeyPressed();
  }
};

TEST_F(BrailleTest, TheWindowThatHoldsTheCursorIsShownFirst) {
  const std::string row80 = Numbered(80);
  const std::string line200 = Numbered(200);
  struct Case {
    const char* what;
    int width;
    std::string row;   // written on row 5
    int column;        // then the cursor's column
    std::string focus; // a widget's whole line instead, when not empty
    int focusCursor;
    std::string shown;
    int cursor;
  } cases[] = {
      {"short row", 40, "Selecione o site", 1, "", 0, "Selecione o site", 0},
      {"short row, wide display", 80, "Selecione o site", 17, "", 0, "Selecione o site", 16},
      {"cursor in the second window", 40, row80, 51, "", 0, row80.substr(40, 40), 10},
      {"the whole row", 80, row80, 51, "", 0, row80, 50},
      {"cursor after a text that fills the window", 40, row80.substr(0, 40), 41, "", 0, row80.substr(1, 39), 39},
      {"cursor after a text longer than the window", 40, row80.substr(0, 45), 46, "", 0, row80.substr(6, 39), 39},
      {"a line of 200", 40, "x", 1, line200, 150, line200.substr(120, 40), 30},
      {"a line of 200, wide display", 80, "x", 1, line200, 150, line200.substr(80, 80), 70},
      {"a line of 200 without cursor", 40, "x", 1, line200, -1, line200.substr(0, 40), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::UseFakeBrailleDisplay(c.width);
    console::ClrScr();
    console::GotoXY(1, 5);
    console::Write(c.row);
    console::GotoXY(c.column, 5);
    if (!c.focus.empty()) console::BrailleFocusLine(c.focus, c.focusCursor);
    console::KeyPressed();
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(ShownCursor(), c.cursor);
  }
}

// The display's text as BrlAPI is given it (UTF-8, trailing blanks left out).
std::string ShownUtf8() {
  std::string text = platform::FakeBrailleShown().text;
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// A row's Unicode original: the display shows it while the row holds the cells it was given
// for, and the row's own cells once anything else is written there.
TEST_F(BrailleTest, ARowsUnicodeOriginalShowsWhileTheRowKeepsItsCells) {
  const std::string original = "Ol\xC3\xA1 \xF0\x9F\x98\x80 \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";  // Olá 😀 Привет
  const std::string cells = "Ol\xe1 ? ??????";
  struct Case {
    const char* what;
    std::string written;   // on row 4 before the original is given
    std::string original;
    std::string rewritten;  // written over row 4 afterwards (empty: nothing)
    std::string shown;      // UTF-8
  } cases[] = {
      {"the original", cells, original, "", original},
      {"an original of other letters is not taken", cells, "Ol\xC3\xA1 x \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "",
       "Ol\xC3\xA1 ? ??????"},
      {"an original of another length is not taken", cells, original + " mais", "", "Ol\xC3\xA1 ? ??????"},
      {"malformed UTF-8 is not taken", cells, "Ol\xE1 ? ??????", "", "Ol\xC3\xA1 ? ??????"},
      {"the row written anew", cells, original, "Outra linha   ", "Outra linha"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    console::ClrScr();
    console::GotoXY(1, 4);
    console::Write(c.written);
    console::BrailleRowText(4, c.original);
    if (!c.rewritten.empty()) {
      console::GotoXY(1, 4);
      console::Write(c.rewritten);
    }
    console::GotoXY(3, 4);
    console::KeyPressed();
    EXPECT_EQ(ShownUtf8(), c.shown);
    EXPECT_EQ(ShownCursor(), 2);
  }
  // Another row does not borrow it.
  console::ClrScr();
  console::GotoXY(1, 4);
  console::Write(cells);
  console::BrailleRowText(4, original);
  console::GotoXY(1, 5);
  console::Write(cells);
  console::KeyPressed();
  EXPECT_EQ(ShownUtf8(), "Ol\xC3\xA1 ? ??????");
  // A widget's line given in UTF-8 shows as it is.
  console::BrailleFocusLineUtf8(original, 4);
  console::KeyPressed();
  EXPECT_EQ(ShownUtf8(), original);
  EXPECT_EQ(ShownCursor(), 4);
}

TEST_F(BrailleTest, PanningMovesAWindowOfTheDisplaysWidthOverTheLine) {
  const std::string line = Numbered(200);
  console::GotoXY(1, 3);
  console::BrailleFocusLine(line, 150);
  console::KeyPressed();
  struct Step {
    uint64_t key;
    int start;
    int cursor;
  } steps[] = {
      {kCommand | BRLAPI_KEY_CMD_FWINRT, 160, -1},
      {kCommand | BRLAPI_KEY_CMD_FWINRT, 160, -1},  // the last window stays
      {kCommand | BRLAPI_KEY_CMD_FWINLT, 120, 30},
      {kCommand | BRLAPI_KEY_CMD_LNBEG, 0, -1},
      {kCommand | BRLAPI_KEY_CMD_FWINLT, 0, -1},  // the first window stays
      {kCommand | BRLAPI_KEY_CMD_LNEND, 160, -1},
      {kCommand | BRLAPI_KEY_CMD_HOME, 120, 30},  // back to the cursor
      {kCommand | BRLAPI_KEY_CMD_FWINLTSKIP, 80, -1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.start);
    KeyNow(step.key);
    EXPECT_EQ(Shown(), line.substr(static_cast<size_t>(step.start), 40));
    EXPECT_EQ(ShownCursor(), step.cursor);
  }
  // Nothing of the panning reaches the program as a key; moving the cursor shows its window.
  EXPECT_FALSE(console::KeyPressed());
  console::BrailleFocusLine(line, 20);
  console::KeyPressed();
  EXPECT_EQ(Shown(), line.substr(0, 40));
  EXPECT_EQ(ShownCursor(), 20);
}

TEST_F(BrailleTest, TheDisplaysKeysArriveAsTheKeyboardsKeyCodes) {
  struct Case {
    const char* what;
    uint64_t code;
    std::vector<int> bytes;
  } cases[] = {
      {"line up", kCommand | BRLAPI_KEY_CMD_LNUP, {0, 72}},
      {"line down", kCommand | BRLAPI_KEY_CMD_LNDN, {0, 80}},
      {"routing key", kCommand | BRLAPI_KEY_CMD_ROUTE | 5, {0, console::keycode::kBrailleRouting}},
      {"a letter", 'a', {'a'}},
      {"a Latin-1 letter", 0xE7, {0xE7}},
      {"a Unicode letter", BRLAPI_KEY_SYM_UNICODE | 0xE3, {0xE3}},
      {"the euro sign", BRLAPI_KEY_SYM_UNICODE | 0x20AC, {0x80}},
      {"a character Windows-1252 lacks", BRLAPI_KEY_SYM_UNICODE | 0x3042, {}},
      {"Enter", BRLAPI_KEY_SYM_LINEFEED, {13}},
      {"Enter as a character", 13, {13}},
      {"Ctrl+Enter", BRLAPI_KEY_SYM_LINEFEED | BRLAPI_KEY_FLG_CONTROL, {10}},
      {"Escape", BRLAPI_KEY_SYM_ESCAPE, {27}},
      {"Backspace", BRLAPI_KEY_SYM_BACKSPACE, {8}},
      {"Tab", BRLAPI_KEY_SYM_TAB, {9}},
      {"Ctrl+A", 'a' | BRLAPI_KEY_FLG_CONTROL, {1}},
      {"Home", BRLAPI_KEY_SYM_HOME, {0, 71}},
      {"Delete", BRLAPI_KEY_SYM_DELETE, {0, 83}},
      {"F1", BRLAPI_KEY_SYM_FUNCTION, {0, 59}},
      {"Ctrl+Right", BRLAPI_KEY_SYM_RIGHT | BRLAPI_KEY_FLG_CONTROL, {0, 116}},
      {"BRLTTY's own menu key", kCommand | BRLAPI_KEY_CMD_PREFMENU, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyNow(c.code);
    std::vector<int> bytes;
    while (console::KeyPressed()) bytes.push_back(console::ReadKey());
    EXPECT_EQ(bytes, c.bytes);
  }
}

TEST_F(BrailleTest, SixKeyInputOnTheKeyboardLeavesTheDisplaysLettersAlone) {
  console::SetBrailleMode(1);
  ASSERT_EQ(console::BrailleMode(), 1);
  TakeEvents();  // the mode's tones
  KeyNow('g');
  KeyNow(' ');
  std::vector<int> bytes;
  while (console::KeyPressed()) bytes.push_back(console::ReadKey());
  EXPECT_EQ(bytes, (std::vector<int>{'g', ' '}));
  console::SetBrailleMode(0);
}

TEST_F(BrailleTest, AFieldShowsItsQuestionAndTheTypedTextAndRoutingMovesItsCursor) {
  console::GotoXY(1, 3);
  console::WriteLn("Qual \xe9 o termo?");
  std::string shown;
  int cursor = -2;
  Type("abcdef");
  Then([&] {
    shown = Shown();
    cursor = ShownCursor();
  });
  Key(kCommand | BRLAPI_KEY_CMD_ROUTE | 18);  // over the c
  Then([&] { cursor = ShownCursor(); });
  Type("X");
  Key(kCommand | BRLAPI_KEY_CMD_ROUTE | 2);  // over the question: nothing to move to
  Type("\r");
  TakeEvents();
  EXPECT_EQ(ui::ReadLineEcho(), "abXcdef");
  EXPECT_EQ(shown, "Qual \xe9 o termo? abcdef");
  EXPECT_EQ(cursor, 18);
  const Sounds heard = TakeEvents();
  EXPECT_EQ(heard, (Sounds{"_97", "_98", "_99", "_100", "_101", "_102", "_99", "_88", "beep"}));
}

TEST_F(BrailleTest, ALongFieldShowsTheWindowOfItsCursorAndRoutesWithinIt) {
  std::string text = Numbered(150);
  std::string before, after;
  int cursor = -2;
  Press(vk::kEnd);
  Then([&] {
    before = Shown();
    cursor = ShownCursor();
  });
  Key(kCommand | BRLAPI_KEY_CMD_ROUTE | 0);  // the window's first cell
  Type("#");
  Then([&] { after = Shown(); });
  Type("\r");
  console::GotoXY(5, 10);
  console::Write("Q: ");
  EXPECT_EQ(ui::EditField(text, 8, 10, true, 60, 255), 13);
  // "Q: " and the 150 characters: the cursor after them, at 153, ends its window.
  const std::string line = "Q: " + Numbered(150);
  EXPECT_EQ(before, line.substr(114, 39));
  EXPECT_EQ(cursor, 39);
  // The first cell was the line's 115th character, the field's 112th.
  EXPECT_EQ(text, Numbered(150).insert(111, "#"));
  // Inside the text the windows begin at multiples of 40: the cursor, at 115, is in 80-119.
  EXPECT_EQ(after, ("Q: " + text).substr(80, 40));
}

TEST_F(BrailleTest, TheMenuShowsTheWholeEntryAndLineDownMovesToTheNext) {
  const std::string longTitle = Numbered(200);
  ui::Menu menu = ui::MenuStart(1, 4, 80);
  ui::MenuAddOption(menu, "", longTitle);
  ui::MenuAddOption(menu, "", "Segundo resultado");
  std::vector<std::string> seen;
  Then([&] { seen.push_back(Shown()); });
  Key(kCommand | BRLAPI_KEY_CMD_FWINRT);
  Then([&] { seen.push_back(Shown()); });
  Key(kCommand | BRLAPI_KEY_CMD_LNDN);
  Then([&] { seen.push_back(Shown()); });
  Key(kCommand | BRLAPI_KEY_CMD_LNUP);
  Then([&] { seen.push_back(Shown()); });
  Key(kCommand | BRLAPI_KEY_CMD_LNDN);
  Key(BRLAPI_KEY_SYM_LINEFEED);  // the display's Enter
  EXPECT_EQ(ui::MenuSelect(menu, 1), 2);
  EXPECT_EQ(seen, (std::vector<std::string>{longTitle.substr(0, 40), longTitle.substr(40, 40), "Segundo resultado",
                                            longTitle.substr(0, 40)}));
}

TEST_F(BrailleTest, RoutingInTheScreenReviewMovesTheReviewPosition) {
  console::GotoXY(1, 2);
  console::Write("Total: 10|20");
  console::GotoXY(1, 2);
  int cursor = -2;
  Key(kCommand | BRLAPI_KEY_CMD_ROUTE | 7);
  Then([&] { cursor = ShownCursor(); });
  Type("\x1b");
  TakeEvents();
  ui::ScreenReview();
  EXPECT_EQ(cursor, 7);
  EXPECT_EQ(TakeEvents(), (Sounds{"beep", "_49", "beep", "beep"}));
}

TEST_F(BrailleTest, AWindowWithoutTheFocusLeavesTheDisplayAndTakesItBack) {
  console::GotoXY(1, 1);
  console::Write("Primeira");
  console::KeyPressed();
  ASSERT_EQ(Shown(), "Primeira");
  const int writes = platform::FakeBrailleShown().writes;
  platform::HeadlessFocus(false);
  console::KeyPressed();
  console::WriteLn();
  console::Write("Segunda");
  console::KeyPressed();
  EXPECT_EQ(platform::FakeBrailleShown().writes, writes);  // another program has the display
  platform::HeadlessFocus(true);
  console::KeyPressed();
  EXPECT_EQ(Shown(), "Segunda");
  EXPECT_EQ(ShownCursor(), 7);
}

// navelo: a routing key over a link follows it; over plain text it does nothing.
std::vector<std::string> spoken;
void OnSpoken(std::string_view text) { spoken.emplace_back(text); }

TEST_F(BrailleTest, RoutingOverANaveloLinkFollowsIt) {
  const std::string dir = settings_.dir().path() + "/paginas/";
  settings_.dir().Write("paginas/inicio.html", "<title>In\xed" "cio</title><p>Veja <a href='segunda.html'>a segunda</a> agora.</p>");
  settings_.dir().Write("paginas/segunda.html", "<title>Segunda</title><p>Chegou.</p>");
  navelo::Reader = navelo::ReaderState{};
  navelo::SetSpokenObserver(&OnSpoken);
  spoken.clear();
  std::vector<std::string> afterPlainText;
  std::string shownOnTheLink;
  Press(vk::kHome, kCtrl);
  Then([&] { shownOnTheLink = Shown(); });
  Key(kCommand | BRLAPI_KEY_CMD_ROUTE | 1);  // over "Veja": nothing
  Then([&] { afterPlainText = spoken; });
  Key(kCommand | BRLAPI_KEY_CMD_ROUTE | 8);  // over "a segunda"
  Type("\x1b");
  EXPECT_EQ(navelo::RunReader(dir + "inicio.html"), 0);
  navelo::SetSpokenObserver(nullptr);
  EXPECT_EQ(shownOnTheLink, "Veja a segunda agora.");
  ASSERT_FALSE(afterPlainText.empty());
  EXPECT_EQ(afterPlainText.back(), "Veja a segunda agora.");
  EXPECT_EQ(navelo::Reader.document.title, "Segunda");
  EXPECT_EQ(spoken.back(), "Chegou.");
  navelo::Reader = navelo::ReaderState{};
}

// A page's row of letters that Windows-1252 lacks: the console shows one cell for each, the
// display the letters themselves.
TEST_F(BrailleTest, ANaveloRowShowsItsCyrillicOnTheDisplay) {
  const std::string dir = settings_.dir().path() + "/paginas/";
  settings_.dir().Write("paginas/russo.html",
                        "<html><head><meta charset='utf-8'><title>Russo</title></head><body>"
                        "<p>Primeira linha.</p><p>Ol\xC3\xA1 \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 mundo</p></body></html>");
  navelo::Reader = navelo::ReaderState{};
  std::string onTheScreen, onTheDisplay, afterTheRow;
  Press(vk::kHome, kCtrl);
  Press(vk::kDown);
  Press(vk::kDown);
  Then([&] {
    onTheScreen = platform::HeadlessRow(4);
    onTheScreen.erase(onTheScreen.find_last_not_of(' ') + 1);
    onTheDisplay = ShownUtf8();
  });
  Press(vk::kUp);
  Then([&] { afterTheRow = ShownUtf8(); });
  Type("\x1b");
  EXPECT_EQ(navelo::RunReader(dir + "russo.html"), 0);
  EXPECT_EQ(onTheScreen, "Ol\xe1 ?????? mundo");
  EXPECT_EQ(onTheDisplay, "Ol\xC3\xA1 \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 mundo");
  EXPECT_EQ(afterTheRow, "");  // the empty row between the paragraphs
  navelo::Reader = navelo::ReaderState{};
}

}  // namespace
}  // namespace editor_testing
