#include <ctime>
#include <string>

#include "console/console.h"
#include "console/console_fixture.h"
#include "console/settings.h"

namespace {

using testing_support::ConsoleTest;

void Out(const std::string& text) { console::WriteText(text.data(), static_cast<uint16_t>(text.size())); }

TEST_F(ConsoleTest, FirstOutputOpensTheWindowWithDefaultColours) {
  EXPECT_FALSE(platform::HeadlessOpened());
  Out("x");
  EXPECT_TRUE(platform::HeadlessOpened());
  // CORLETRA absent: white on black.
  EXPECT_EQ(console::TextAttr, 0x0F);
  EXPECT_EQ(console::ScreenAttrAt(1, 1), 0x0F);
  EXPECT_EQ(platform::HeadlessForeground(1, 1), 15);
  EXPECT_EQ(platform::HeadlessBackground(1, 1), 0);
}

TEST_F(ConsoleTest, EightyCharactersFillARowAndTheNextWraps) {
  Out(std::string(80, 'a'));
  EXPECT_EQ(console::WhereX(), 81);
  EXPECT_EQ(console::WhereY(), 1);
  Out("b");
  EXPECT_EQ(Row(1), std::string(80, 'a'));
  EXPECT_EQ(RowText(2), "b");
  EXPECT_EQ(console::WhereX(), 2);
  EXPECT_EQ(console::WhereY(), 2);
}

TEST_F(ConsoleTest, LineFeedOnLastRowScrollsAndBlanksTheNewRowInTheCurrentBackground) {
  for (int r = 1; r <= 25; ++r) {
    console::GotoXY(1, r);
    Out("row" + std::to_string(r));
  }
  console::TextBackground(4);
  Out("\r\n");
  EXPECT_EQ(RowText(1), "row2");
  EXPECT_EQ(RowText(24), "row25");
  EXPECT_EQ(Row(25), std::string(80, ' '));
  EXPECT_EQ(console::ScreenAttrAt(80, 25), 0x4F);
  EXPECT_EQ(platform::HeadlessBackground(80, 25), 4);
  EXPECT_EQ(console::WhereY(), 25);
  EXPECT_EQ(console::WhereX(), 1);
}

TEST_F(ConsoleTest, ControlBytesOtherThanBellBackspaceLineFeedAndReturnChangeNothing) {
  Out("ab");
  Out(std::string("\x09\x0C\x01\x1B\x00", 5));
  EXPECT_EQ(console::WhereX(), 3);
  EXPECT_EQ(RowText(1), "ab");
  Out("\x07");
  EXPECT_EQ(platform::HeadlessBellCount(), 1);
  EXPECT_EQ(console::WhereX(), 3);
}

TEST_F(ConsoleTest, BackspaceBlanksThePreviousCellButNeverLeavesTheRow) {
  console::GotoXY(1, 2);
  Out("\b");
  EXPECT_EQ(console::WhereX(), 1);
  EXPECT_EQ(console::WhereY(), 2);
  Out("abc\b");
  EXPECT_EQ(RowText(2), "ab");
  EXPECT_EQ(console::WhereX(), 3);
  // Right after the last column, backspace blanks that last column.
  console::GotoXY(1, 3);
  Out(std::string(80, 'z') + "\b");
  EXPECT_EQ(console::ScreenCharAt(80, 3), ' ');
  EXPECT_EQ(console::WhereX(), 80);
}

TEST_F(ConsoleTest, CarriageReturnOverwritesFromTheStartOfTheRow) {
  Out("abc\rX");
  EXPECT_EQ(RowText(1), "Xbc");
  EXPECT_EQ(console::WhereX(), 2);
}

TEST_F(ConsoleTest, GotoXYClampsToTheWindow) {
  struct Case {
    int col, row, x, y;
  } cases[] = {{0, 0, 1, 1}, {200, 30, 80, 25}, {-5, 12, 1, 12}, {40, -1, 40, 1}, {80, 25, 80, 25}};
  for (const Case& c : cases) {
    console::GotoXY(c.col, c.row);
    EXPECT_EQ(console::WhereX(), c.x) << c.col << "," << c.row;
    EXPECT_EQ(console::WhereY(), c.y) << c.col << "," << c.row;
  }
}

TEST_F(ConsoleTest, ClearsUseTheCurrentAttributeAndKeepOrResetTheCursor) {
  Out("hello world");
  console::GotoXY(6, 1);
  console::TextBackground(1);
  console::ClrEol();
  EXPECT_EQ(RowText(1), "hello");
  EXPECT_EQ(console::WhereX(), 6);
  EXPECT_EQ(console::ScreenAttrAt(5, 1), 0x0F);
  EXPECT_EQ(console::ScreenAttrAt(6, 1), 0x1F);
  EXPECT_EQ(platform::HeadlessBackground(80, 1), 1);

  console::GotoXY(3, 7);
  console::TextBackground(2);
  console::ClrScr();
  EXPECT_EQ(console::WhereX(), 1);
  EXPECT_EQ(console::WhereY(), 1);
  EXPECT_EQ(Row(1), std::string(80, ' '));
  EXPECT_EQ(platform::HeadlessBackground(1, 1), 2);
  EXPECT_EQ(platform::HeadlessBackground(80, 25), 2);
}

TEST_F(ConsoleTest, EachRunOfOneAttributeIsDrawnByOneCall) {
  console::InitConsole();
  const int before = platform::HeadlessDrawCount();
  console::TextColor(14);
  Out("ab");
  console::GotoXY(1, 2);
  console::TextColor(1);
  console::WriteText("xx", 2);
  console::TextColor(2);
  console::WriteText("yy", 2);
  EXPECT_EQ(platform::HeadlessDrawCount() - before, 3);
  // A later write over both colours repaints the span as two runs.
  console::GotoXY(2, 2);
  console::TextColor(3);
  Out("\b");  // only the blanked cell
  EXPECT_EQ(platform::HeadlessDrawCount() - before, 4);
  EXPECT_EQ(platform::HeadlessForeground(1, 2), 3);
  EXPECT_EQ(platform::HeadlessForeground(2, 2), 1);
  EXPECT_EQ(platform::HeadlessForeground(3, 2), 2);
  EXPECT_EQ(platform::HeadlessForeground(1, 1), 14);
}

TEST_F(ConsoleTest, ColourMapTurnsLogicalColoursIntoPaletteIndexesAndBlackAboveFifteen) {
  settings_.UserIni("[VIDEO]\nTABCORES=4,20,1\n");
  console::TextBackground(1);  // maps to 20: painted black
  console::TextColor(0);       // maps to 4
  Out("m");
  EXPECT_EQ(console::ScreenAttrAt(1, 1), 0x10);
  EXPECT_EQ(platform::HeadlessForeground(1, 1), 4);
  EXPECT_EQ(platform::HeadlessBackground(1, 1), 0);
  EXPECT_EQ(console::ColorMap[2], 1);
  EXPECT_EQ(console::ColorMap[3], 3);
}

TEST_F(ConsoleTest, FixedColoursIgnoreColourChanges) {
  settings_.UserIni("[video]\ncoresfixas=sim\nCORFUNDO=1\nCORLETRA=14\n");
  console::TextColor(2);
  console::TextBackground(4);
  EXPECT_EQ(console::TextAttr, 0x1E);
}

TEST_F(ConsoleTest, TitleIsTrimmedAndCutAfter140Characters) {
  struct Case {
    std::string given, expected;
  } cases[] = {
      {std::string(141, 't'), std::string(140, 't') + "..."},
      {std::string(140, 't'), std::string(140, 't')},
      {" \t\x01Tavirel \r\n", "Tavirel"},
      {"   ", ""},
  };
  for (const Case& c : cases) {
    console::SetConsoleTitle(c.given);
    EXPECT_EQ(platform::HeadlessTitle(), c.expected);
    EXPECT_EQ(console::ConsoleTitle(), c.expected);
  }
}

TEST_F(ConsoleTest, TitleBeforeAnyOtherUseOpensTheWindow) {
  console::SetConsoleTitle("Tavirel");
  EXPECT_TRUE(platform::HeadlessOpened());
  EXPECT_TRUE(console::ConsoleExists());
  EXPECT_EQ(platform::HeadlessTitle(), "Tavirel");
}

TEST_F(ConsoleTest, ClipboardCopyAndPasteFollowTheCapacity) {
  console::InitConsole();
  console::CopyToClipboard(std::string("abc\0def", 7));
  EXPECT_EQ(platform::HeadlessClipboard(), "abc");

  std::string text = "old";
  EXPECT_TRUE(console::PasteFromClipboard(text, 1));
  EXPECT_EQ(text, "");
  EXPECT_TRUE(console::PasteFromClipboard(text, 3));
  EXPECT_EQ(text, "ab");
  EXPECT_TRUE(console::PasteFromClipboard(text, 100));
  EXPECT_EQ(text, "abc");

  text = "old";
  EXPECT_FALSE(console::PasteFromClipboard(text, 0));
  EXPECT_EQ(text, "old");
  platform::HeadlessSetClipboard("", false);
  EXPECT_TRUE(console::PasteFromClipboard(text, 10));
  EXPECT_EQ(text, "");
  text = "old";
  platform::HeadlessSetClipboard("zzz", true, false);
  EXPECT_FALSE(console::PasteFromClipboard(text, 10));
  EXPECT_EQ(text, "old");
}

TEST_F(ConsoleTest, DateAndTimeAreToday) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  console::DateParts date = console::GetDateParts();
  console::TimeParts time = console::GetTimeParts();
  EXPECT_EQ(date.year, local.tm_year + 1900);
  EXPECT_EQ(date.month, local.tm_mon + 1);
  EXPECT_EQ(date.day, local.tm_mday);
  EXPECT_EQ(date.dayOfWeek, local.tm_wday);
  EXPECT_EQ(time.hour, local.tm_hour);
  EXPECT_LT(time.minute, 60);
  EXPECT_LT(time.second, 61);
  EXPECT_LT(time.hundredths, 100);
}

TEST_F(ConsoleTest, ReadTextLineEchoesEditsAndEndsWithReturnAndLineFeed) {
  platform::HeadlessType("abx\b");
  platform::HeadlessKeyDown(platform::vk::kLeft);  // arrives as 0 (ignored) and 75 ("K")
  platform::HeadlessType("\r");
  char buffer[32];
  size_t n = console::ReadTextLine(buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, n), "abK\r\n");
  EXPECT_EQ(RowText(1), "abK");
  EXPECT_EQ(console::WhereY(), 2);
  EXPECT_EQ(console::WhereX(), 1);
}

TEST_F(ConsoleTest, ReadTextLineKeepsCapacityMinusTwoCharacters) {
  platform::HeadlessType("abcdef\r");
  char buffer[6];
  size_t n = console::ReadTextLine(buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, n), "abcd\r\n");
  EXPECT_EQ(RowText(1), "abcd");
}

TEST_F(ConsoleTest, ReadTextLineNeverWritesPastATinyBuffer) {
  platform::HeadlessType("abc\r");
  char buffer[2] = {'#', '#'};
  EXPECT_EQ(console::ReadTextLine(buffer, 1), 1u);
  EXPECT_EQ(buffer[0], '\r');
  EXPECT_EQ(buffer[1], '#');
  platform::HeadlessType("\r");
  EXPECT_EQ(console::ReadTextLine(buffer, 0), 0u);
}

TEST_F(ConsoleTest, StandardStreamsWriteLinesAndReadThemBack) {
  std::string longText(300, 'w');
  console::Write(longText);
  console::WriteLn("!");
  EXPECT_EQ(Row(1), std::string(80, 'w'));
  EXPECT_EQ(RowText(4), std::string(60, 'w') + "!");
  EXPECT_EQ(console::WhereY(), 5);
  platform::HeadlessType("linha\r");
  EXPECT_EQ(console::ReadLn(), "linha");
}

TEST_F(ConsoleTest, ExitSequenceRetitlesAnOpenWindowAndClosesIt) {
  console::SetConsoleTitle("Tavirel");
  console::ConsoleExit();
  EXPECT_EQ(platform::HeadlessTitle(), "Programa terminado");
  EXPECT_FALSE(platform::HeadlessOpened());
}

TEST_F(ConsoleTest, EndingsGiveTheirExitCodes) {
  console::InitConsole();
  EXPECT_EXIT(console::CloseConsoleAndHalt(), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        platform::PostMessage({platform::kMsgClose, 0, 0});
        console::KeyPressed();
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        platform::HeadlessKeyDown(platform::vk::kF4, platform::kModAlt);
        console::KeyPressed();
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        platform::HeadlessKeyDown(platform::vk::kCancel, platform::kModCtrl);
        console::ReadKey();
      },
      ::testing::ExitedWithCode(255), "");
  EXPECT_EXIT(
      {
        platform::PostMessage({platform::kMsgQuit, 0, 0});
        console::Delay(1);
      },
      ::testing::ExitedWithCode(255), "");
}

TEST_F(ConsoleTest, CloseDrainsTheKeyQueueFirst) {
  console::InitConsole();
  // A quit message behind the typed keys is met while the queue is drained.
  platform::HeadlessType("abc");
  EXPECT_EXIT(
      {
        console::KeyPressed();
        platform::PostMessage({platform::kMsgQuit, 0, 0});
        console::CloseConsoleAndHalt();
      },
      ::testing::ExitedWithCode(255), "");
}

TEST_F(ConsoleTest, InitialTitleIsTheProgramPath) {
  EXPECT_EXIT(
      {
        console::ConsoleStart();
        console::InitConsole();
        std::fprintf(stderr, "[%s]", platform::HeadlessTitle().c_str());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "\\[/.*/console_test\\]");
}

}  // namespace
