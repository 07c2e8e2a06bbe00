// The spoken option menu: what it draws, what it says, and what it returns.
#include "ui/menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "ui/editor_fixture.h"
#include "platform/headless_backend.h"

namespace editor_testing {
namespace {

using Sounds = std::vector<std::string>;

class MenuTest : public EditorTest {
 protected:
  static ui::Menu Options(int column, int row, int width, const std::vector<std::string>& texts) {
    ui::Menu menu = ui::MenuStart(column, row, width);
    for (const std::string& text : texts) ui::MenuAddOption(menu, "", text);
    return menu;
  }
  // Options each said by a number word's recording: "_um" for the first, and so on.
  static ui::Menu Said(const std::vector<std::string>& texts) {
    // Four words, so Said must not be given more than four texts.
    static const char* const kWords[] = {"_um", "_dois", "_tres", "_quatro"};
    ui::Menu menu = ui::MenuStart(1, 4, 80);
    for (size_t i = 0; i < texts.size(); ++i) ui::MenuAddOption(menu, kWords[i], texts[i]);
    return menu;
  }
  static std::vector<std::string> Numbered(int count) {
    std::vector<std::string> texts;
    for (int n = 1; n <= count; ++n) texts.push_back("Item " + std::to_string(n));
    return texts;
  }
  struct Chosen {
    int result = 0;
    Sounds heard;
  };
  // The menu is taken by reference because MenuSelect changes it: the options are used up and
  // lastChoice receives the text of the chosen one.
  static Chosen Select(ui::Menu& menu, int initial) {
    TakeEvents();
    const int result = ui::MenuSelect(menu, initial);
    return {result, TakeEvents()};
  }
  static void Down(int times = 1) {
    for (int i = 0; i < times; ++i) Press(vk::kDown);
  }
  static void Up(int times = 1) {
    for (int i = 0; i < times; ++i) Press(vk::kUp);
  }
  static void Enter() { Type("\r"); }
};

TEST_F(MenuTest, InitialOptionIsSpokenFirstAndMovingPastTheEndBeeps) {
  ui::Menu menu = Said({"Um", "Dois", "Tres"});
  // Two of the moves reach Dois and Tres; the third leaves the list, after which no option is
  // current.
  Down(3);
  Enter();
  const Chosen chosen = Select(menu, 1);
  // Enter with no option current beeps again and chooses nothing.
  EXPECT_EQ(chosen.heard, (Sounds{"_um", "_dois", "_tres", "beep", "beep"}));
  EXPECT_EQ(chosen.result, 0);
  EXPECT_EQ(menu.lastChoice, "");
}

// An initial 0 means that no option is current, so the first Down goes to option 1. Enter on a
// current option adds no sound.
TEST_F(MenuTest, WithoutAnInitialOptionTheMenuIsSilentUntilTheFirstKey) {
  ui::Menu menu = Said({"Um", "Dois"});
  Down();
  Enter();
  const Chosen chosen = Select(menu, 0);
  EXPECT_EQ(chosen.heard, Sounds{"_um"});
  EXPECT_EQ(chosen.result, 1);
  EXPECT_EQ(menu.lastChoice, "Um");
}

// All jumps start from option 3 of 15. PgDn goes to 13; a second one would reach 23, and PgUp
// would reach -7, so both run off the list and Enter then chooses nothing.
TEST_F(MenuTest, JumpsToEitherEndAndByTen) {
  struct Case {
    const char* name;
    std::function<void()> key;
    int result;
  } cases[] = {
      {"Home", [] { Press(vk::kHome); }, 1},
      {"End", [] { Press(vk::kEnd); }, 15},
      {"Ctrl+PgUp", [] { Press(vk::kPrior, kCtrl); }, 1},
      {"Ctrl+PgDn", [] { Press(vk::kNext, kCtrl); }, 15},
      {"PgDn", [] { Press(vk::kNext); }, 13},
      {"PgDn twice: past the end", [] { Press(vk::kNext); Press(vk::kNext); }, 0},
      {"PgUp within the first ten", [] { Press(vk::kPrior); }, 0},
      {"Esc", [] { Type("\x1b"); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built again for each case, since a choice empties the menu.
    ui::Menu menu = Options(1, 2, 80, Numbered(15));
    c.key();
    Enter();
    const Chosen chosen = Select(menu, 3);
    EXPECT_EQ(chosen.result, c.result);
    if (c.result == 0 && std::string(c.name) != "Esc") {
      EXPECT_EQ(chosen.heard.back(), "beep");
    }
  }
}

// The search begins below the current option and takes the first text whose first nonblank letter
// matches in either case. A failed search leaves no option current, so the next one starts at the
// top.
TEST_F(MenuTest, LetterSearchIgnoresLeadingBlanksAndCaseAndDoesNotWrap) {
  ui::Menu menu = Said({"Brasil", "  banco", "Carro"});
  // b: banco; b: none after it; b: from the top again, Brasil; c: Carro; b: none after the
  // last option either; c: from the top, Carro.
  Type("bbbcbc");
  Enter();
  const Chosen chosen = Select(menu, 1);
  EXPECT_EQ(chosen.heard, (Sounds{"_um", "_dois", "beep", "_um", "_tres", "beep", "_tres"}));
  EXPECT_EQ(chosen.result, 3);
  EXPECT_EQ(menu.lastChoice, "Carro");
}

TEST_F(MenuTest, LongMenuScrollsOneRowAtATimeAndBack) {
  std::vector<std::string> rows;
  auto look = [&rows] { Then([&rows] { rows.push_back(platform::HeadlessRow(4).substr(0, 8) + "|" + platform::HeadlessRow(25).substr(0, 8)); }); };
  ui::Menu menu = Options(1, 4, 80, Numbered(30));
  // Rows 4 to 25 hold 22 options, so 21 moves from the first reach the last visible row.
  Down(21);  // option 22 on row 25: nothing scrolled yet
  look();
  Down();  // option 23 would be row 26
  look();
  // From option 23 back to option 1. The list shows options 2 to 23 by then, so only the last of
  // these moves has to scroll.
  Up(22);
  look();
  Enter();
  EXPECT_EQ(Select(menu, 1).result, 1);
  EXPECT_EQ(rows, (std::vector<std::string>{"Item 1  |Item 22 ", "Item 2  |Item 23 ", "Item 1  |Item 22 "}));
  // The list fills the screen down to row 25, so there is no row below it for the cursor to go to.
  EXPECT_EQ(console::WhereY(), 25);  // the cursor after a long menu
  EXPECT_EQ(console::WhereX(), 1);
}

// The option's text is spelled letter by letter, and Enter still chooses option 1.
TEST_F(MenuTest, RightArrowSpellsTheOptionWithoutMoving) {
  ui::Menu menu = Said({"abc", "def"});
  Press(vk::kRight);
  Enter();
  const Chosen chosen = Select(menu, 1);
  EXPECT_EQ(chosen.heard, (Sounds{"_um", "_97", "_98", "_99"}));
  EXPECT_EQ(chosen.result, 1);
}

TEST_F(MenuTest, OptionWithARecordingIsSaidByIt) {
  const Sounds expected = Expect({"w:Nao ", "QBSIM"});
  ui::Menu menu = ui::MenuStart(1, 4, 80);
  ui::MenuAddOption(menu, "QBNADA", "Nao");  // no such recording: spoken
  // The fixture writes a QBSIM recording among the messages, so this option is heard under that
  // name and its text is not synthesized.
  ui::MenuAddOption(menu, "QBSIM", "Sim");
  Down();
  Enter();
  const Chosen chosen = Select(menu, 1);
  EXPECT_EQ(chosen.heard, expected);
  EXPECT_EQ(chosen.result, 2);
  EXPECT_EQ(menu.lastChoice, "Sim");
}

TEST_F(MenuTest, RowsAreCutOrPaddedToTheWidthAndTheCurrentOneIsYellow) {
  // The # signs show which cells the menu writes: columns 3 to 8 and no others. "Brasil e mundo"
  // is cut to six characters and "ab" is padded to six.
  for (int row = 4; row <= 6; ++row) {
    console::GotoXY(1, row);
    console::Write(std::string(20, '#'));
  }
  ui::Menu menu = Options(3, 4, 6, {"Brasil e mundo", "ab", "Carro"});
  std::vector<int> colours;
  // Read during the selection, at the menu's first column: 14 is the yellow of the current option,
  // 15 the colour of the others.
  Then([&colours] {
    for (int row = 4; row <= 6; ++row) colours.push_back(platform::HeadlessForeground(3, row));
  });
  Enter();
  EXPECT_EQ(Select(menu, 2).result, 2);
  EXPECT_EQ(RowText(4), "##Brasil############");
  EXPECT_EQ(RowText(5), "##ab    ############");
  EXPECT_EQ(RowText(6), "##Carro ############");
  EXPECT_EQ(colours, (std::vector<int>{15, 14, 15}));
  EXPECT_EQ(platform::HeadlessForeground(3, 5), 14);  // the choice stays yellow
  EXPECT_EQ(console::WhereY(), 7);
  EXPECT_EQ(console::WhereX(), 1);
}

// From column 75 only six cells are left up to column 80, so a width of 20 is reduced to 6 and
// "longer" is all that fits. Row 5 stays empty, which shows that nothing ran over.
TEST_F(MenuTest, RowNeverWrapsPastTheRightEdge) {
  ui::Menu menu = Options(75, 4, 20, {"longer than the room"});
  Enter();
  EXPECT_EQ(Select(menu, 1).result, 1);
  EXPECT_EQ(RowText(4), std::string(74, ' ') + "longer");
  EXPECT_EQ(RowText(5), "");
}

TEST_F(MenuTest, EmptyOrSpentMenuBeepsAndChoosesNothing) {
  ui::Menu empty = ui::MenuStart(1, 4, 80);
  Type("a");
  Press(vk::kDown);
  Enter();
  Chosen chosen = Select(empty, 1);
  EXPECT_EQ(chosen.result, 0);
  EXPECT_EQ(chosen.heard, (Sounds{"beep", "beep", "beep", "beep"}));  // the start, a, Down, Enter

  // A used menu holds nothing: its options went with the choice.
  ui::Menu menu = Options(1, 4, 80, {"Um"});
  Enter();
  EXPECT_EQ(Select(menu, 1).result, 1);
  Enter();
  chosen = Select(menu, 1);
  EXPECT_EQ(chosen.result, 0);
  // One beep for the initial option, which no longer exists, and one for Enter with nothing
  // current.
  EXPECT_EQ(chosen.heard, (Sounds{"beep", "beep"}));
}

}  // namespace
}  // namespace editor_testing
