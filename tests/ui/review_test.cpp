// The screen review, heard as the sounds it plays and seen as where it leaves the cursor.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "ui/editor_fixture.h"
#include "platform/headless_backend.h"
#include "speech/speak.h"
#include "ui/editor.h"
#include "ui/review.h"

namespace editor_testing {
namespace {

using Sounds = std::vector<std::string>;

struct Spot {
  int row = 0;
  int column = 0;
  bool operator==(const Spot&) const = default;
};

class ReviewTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ui::ReviewSearchText.clear();
    console::ClrScr();
  }

  static void WriteAt(int row, int column, const std::string& text) {
    console::GotoXY(column, row);
    console::Write(text);
  }

  // Runs one review from (row, column) over the keys scripted before; Esc is added here.
  static Sounds Review(int row, int column) {
    Press(vk::kEscape, 0, 27);
    console::GotoXY(column, row);
    TakeEvents();
    ui::ScreenReview();
    return TakeEvents();
  }

  // Where the review position stands when the review next waits for a key.
  static void PositionInto(Spot& spot) {
    Then([&spot] { spot = {console::WhereY(), console::WhereX()}; });
  }

  // What the speech layer plays for a text, to compare a reading with.
  static Sounds Spoken(const std::string& text) {
    TakeEvents();
    speech::Speak(text);
    return TakeEvents();
  }
  static Sounds Spelled(const std::string& text) {
    TakeEvents();
    speech::SpellText(text);
    return TakeEvents();
  }
};

Sounds Join(std::initializer_list<Sounds> parts) {
  Sounds all;
  for (const Sounds& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const Sounds kEnter{"beep"};
const Sounds kLeave{"beep", "beep"};

TEST_F(ReviewTest, MovesAndClampsBeepAndLeaveTheCursorWhereItWas) {
  struct Case {
    const char* name;
    Spot start;
    std::function<void()> keys;
    Sounds between;  // heard between entering and leaving
    Spot reached;    // the review position after the keys
  } cases[] = {
      {"Esc at once", {7, 12}, [] {}, {}, {7, 12}},
      {"Up on the first row", {1, 5}, [] { Press(vk::kUp); }, {"beep"}, {1, 1}},
      {"Down on the last row", {25, 5}, [] { Press(vk::kDown); }, {"click", "beep"}, {25, 1}},
      {"Right at column 81 says a blank", {2, 80},
       [] {
         Press(vk::kRight);  // column 80 holds a blank too
         Press(vk::kRight);
       },
       {"_32", "_32", "beep"}, {2, 80}},
      {"Left at column 1", {2, 1}, [] { Press(vk::kLeft); }, {"beep", "beep"}, {2, 1}},
      {"Enter goes down silently", {3, 9}, [] { Char(13); }, {"click"}, {4, 1}},
      {"F6 0510", {1, 1},
       [] {
         Press(vk::kF1 + 5);
         Type("0510");
       },
       {}, {5, 10}},
      {"F6 9999 is clamped", {1, 1},
       [] {
         Press(vk::kF1 + 5);
         Type("9999");
       },
       {}, {25, 80}},
      {"F6 with a letter stays", {4, 4},
       [] {
         Press(vk::kF1 + 5);
         Type("0x");
       },
       {}, {4, 4}},
  };
  const Sounds askRowAndColumn = Spoken("Entre linha e coluna");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spot reached;
    c.keys();
    PositionInto(reached);
    const Sounds heard = Review(c.start.row, c.start.column);
    EXPECT_EQ(reached, c.reached);
    EXPECT_EQ((Spot{console::WhereY(), console::WhereX()}), c.start) << "the cursor goes back";
    if (std::string(c.name).starts_with("F6")) {
      // The question, then each digit echoed; a wrong key or the clamps beep.
      ASSERT_GE(heard.size(), askRowAndColumn.size() + 1);
      EXPECT_TRUE(std::equal(askRowAndColumn.begin(), askRowAndColumn.end(), heard.begin() + 1));
      const Sounds rest(heard.begin() + 1 + static_cast<long>(askRowAndColumn.size()), heard.end());
      const Sounds expected = c.reached == Spot{25, 80}  ? Sounds{"_57", "_57", "_57", "_57", "beep", "beep", "beep", "beep"}
                              : c.reached == Spot{4, 4} ? Sounds{"_48", "beep", "beep", "beep", "beep"}
                                                        : Sounds{"_48", "_53", "_49", "_48", "beep", "beep"};
      EXPECT_EQ(rest, expected);
    } else {
      EXPECT_EQ(heard, Join({kEnter, c.between, kLeave}));
    }
  }
}

TEST_F(ReviewTest, FieldsEndAtSeparatorsAndColourChanges) {
  struct Case {
    const char* name;
    int column;        // where Tab is pressed on row 3
    int nextColumn;    // where it leaves the position
  } cases[] = {
      {"on the digit 1: columns 7 to 9", 8, 11},
      {"on the blank after the colon: the same field", 7, 11},
      {"on the colon: an empty field", 6, 7},
      {"on the bar: an empty field", 10, 11},
      {"the last field runs to the row's end", 11, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console::ClrScr();
    WriteAt(3, 1, "Total: 10|20");
    Spot reached;
    Char(9);
    PositionInto(reached);
    Review(3, c.column);
    EXPECT_EQ(reached, (Spot{3, c.nextColumn}));
  }

  // Ctrl+F1 at the digit 1 reads the field " 10" and comes back to the digit.
  console::ClrScr();
  WriteAt(3, 1, "Total: 10|20");
  const Sounds ten = Spoken("10");
  Spot after;
  Press(vk::kF1, kCtrl);
  PositionInto(after);
  EXPECT_EQ(Review(3, 8), Join({kEnter, ten, {"click"}, kLeave}));
  EXPECT_EQ(after, (Spot{3, 8}));

  // Accented capitals are letters of a name, not separators.
  console::ClrScr();
  WriteAt(3, 1, "JOS\xC9 \xC2NGELO");
  Char(9);
  PositionInto(after);
  Review(3, 1);
  EXPECT_EQ(after, (Spot{3, 12})) << "the whole row is one field: Tab goes to the row's end";
  EXPECT_TRUE(ui::IsFieldSeparator('|'));
  EXPECT_TRUE(ui::IsFieldSeparator(0xB0));
  EXPECT_FALSE(ui::IsFieldSeparator(0xC9));
}

TEST_F(ReviewTest, WordsAreSpokenSpelledOrCutToThreeSigns) {
  struct Case {
    const char* row;
    std::function<Sounds()> expected;
  } cases[] = {
      {"----------", [] { return Spoken("---"); }},
      {"BRL", [] { return Spelled("BRL"); }},
      {"Brasil", [] { return Spoken("Brasil"); }},
      {"a", [] { return Spoken("a"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    console::ClrScr();
    WriteAt(2, 3, c.row);
    const Sounds word = c.expected();
    Press(vk::kF1);
    EXPECT_EQ(Review(2, 1), Join({kEnter, word, kLeave}));
  }
}

TEST_F(ReviewTest, ReadingARowEndsEvenWithAWordInTheLastColumn) {
  WriteAt(4, 80, "x");
  const Sounds blankRow = {"click"};
  Char(' ');
  EXPECT_EQ(Review(4, 1), Join({kEnter, blankRow, kLeave})) << "a word in column 80 is not read";

  // Reading commands: T L reads the row and comes back; a wrong pair is refused.
  WriteAt(5, 1, "ola mundo");
  const Sounds ola = Spoken("ola");
  const Sounds mundo = Spoken("mundo");
  Spot after;
  Type("tl");
  PositionInto(after);
  Type("xq");
  EXPECT_EQ(Review(5, 4), Join({kEnter, ola, mundo, {"click"}, {"beep", "click", "beep"}, kLeave}));
  EXPECT_EQ(after, (Spot{5, 4}));
}

TEST_F(ReviewTest, SearchTextIsKeptForTheNextReview) {
  WriteAt(2, 1, "abc xyz");
  const Sounds question = Spoken("Qual texto");
  Spot reached;
  Press(vk::kF1 + 4);
  Type("xy");
  Press(vk::kLeft);  // an extended key is no part of the text
  Type("\r");
  PositionInto(reached);
  Sounds heard = Review(5, 1);
  EXPECT_EQ(heard, Join({kEnter, question, {"_120", "_121", "beep", "beep"}, kLeave})) << "not after the position";
  EXPECT_EQ(reached, (Spot{5, 1}));
  EXPECT_EQ(ui::ReviewSearchText, "xy");

  Press(vk::kF1 + 4, kCtrl);
  PositionInto(reached);
  heard = Review(1, 1);
  EXPECT_EQ(heard, Join({kEnter, {"click"}, kLeave}));
  EXPECT_EQ(reached, (Spot{2, 5}));

  // On the row of the position a match must begin after it.
  Press(vk::kF1 + 4, kCtrl);
  PositionInto(reached);
  heard = Review(2, 5);
  EXPECT_EQ(heard, Join({kEnter, {"beep", "beep"}, kLeave}));
}

TEST_F(ReviewTest, CopyPutsTheWholeScreenOnTheClipboard) {
  WriteAt(1, 1, "primeira");
  WriteAt(25, 75, "ultima");
  platform::HeadlessSetClipboard("");
  Char(3);
  Review(10, 10);
  const std::string copied = platform::HeadlessClipboard();
  ASSERT_EQ(copied.size(), 25u * 82u);
  for (int row = 0; row < 25; ++row) EXPECT_EQ(copied.substr(static_cast<size_t>(row) * 82 + 80, 2), "\r\n");
  EXPECT_EQ(copied.substr(0, 8), "primeira");
  EXPECT_EQ(copied.substr(24 * 82 + 74, 6), "ultima");
}

TEST_F(ReviewTest, AltCtrlF9InTheFieldReviewsAndEditingGoesOn) {
  console::ClrScr();
  WriteAt(1, 1, "Pesquisar:");
  Spot inReview;
  Type("ab");
  Press(vk::kF1 + 8, kAlt | kCtrl);
  Press(vk::kPrior);
  PositionInto(inReview);
  Press(vk::kEscape, 0, 27);
  Type("c\r");
  TakeEvents();
  std::string text;
  EXPECT_EQ(ui::EditField(text, 12, 1, true, 20, 20), 13);
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(inReview, (Spot{1, 1}));
}

}  // namespace
}  // namespace editor_testing
