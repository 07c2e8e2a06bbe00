#include <string>

#include "console/console_fixture.h"
#include "console/settings.h"
#include "settings/numbers.h"

namespace {

using testing_support::SettingsSandbox;

TEST(LenientInt, ReadsLeadingNumbersAndReportsWhereTheyStop) {
  struct Case {
    const char* text;
    int32_t value;
    size_t error;
  } cases[] = {
      {"15", 15, 0},       {"  7", 7, 0},        {"-3", -3, 0},        {"+4", 4, 0},
      {"$1F", 31, 0},      {"0x10", 16, 0},      {"X0a", 10, 0},       {"40x", 40, 3},
      {"12 ", 12, 3},      {"abc", 0, 1},        {"", 0, 1},           {"-", 0, 2},
      {"$", 0, 2},         {"5,", 5, 2},         {"$G", 0, 2},         {"2147483647", 2147483647, 0},
      {"-2147483648", INT32_MIN, 0},             {"99999999999", 999999999, 10},
  };
  for (const Case& c : cases) {
    size_t error = 99;
    EXPECT_EQ(settings::LenientInt(c.text, &error), c.value) << '"' << c.text << '"';
    EXPECT_EQ(error, c.error) << '"' << c.text << '"';
  }
}

class ConsoleSettingsTest : public ::testing::Test {
 protected:
  console::ConsoleSettings Read(const std::string& ini, platform::WorkAreaSize area = {}) {
    sandbox_.UserIni(ini);
    return console::ReadConsoleSettings(area);
  }
  SettingsSandbox sandbox_;
};

TEST_F(ConsoleSettingsTest, MissingFileGivesTheDefaultsPassedToTheReads) {
  console::ConsoleSettings s = console::ReadConsoleSettings({1024, 734});
  EXPECT_EQ(s.initialAttr, 0x0F);
  EXPECT_FALSE(s.coloursFixed);
  EXPECT_FALSE(s.scrollByCopy);
  EXPECT_EQ(s.brailleMode, 0);
  EXPECT_EQ(s.magnifyFactor, 2);
  EXPECT_EQ(s.look.fontFace, "Lucida Console");
  EXPECT_EQ(s.look.fontWidth, 13);
  EXPECT_EQ(s.look.fontHeight, 28);
  EXPECT_FALSE(s.look.showMaximized);
  EXPECT_FALSE(s.forceTerminal);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(s.colorMap[i], i);
}

TEST_F(ConsoleSettingsTest, EmptyValuesKeepTheBuiltInValues) {
  console::ConsoleSettings s = Read(
      "[VIDEO]\nCORLETRA=\nCORFUNDO=\nTABCORES=\nAMPLIF=\nFONTE=\nLARGURALETRA=\nALTURALETRA=\n"
      "CANTOTELA=\n[BRAILLE]\nMODO=\n",
      {2048, 1468});
  EXPECT_EQ(s.initialAttr, 0x07);
  EXPECT_EQ(s.magnifyFactor, 2);
  EXPECT_EQ(s.look.fontFace, "");
  EXPECT_EQ(s.look.fontWidth, 26);
  EXPECT_EQ(s.look.fontHeight, 56);
  EXPECT_FALSE(s.look.showMaximized);
  EXPECT_EQ(s.brailleMode, 0);
}

TEST_F(ConsoleSettingsTest, ColourMapParsing) {
  struct Case {
    const char* value;
    std::vector<int> first;  // the map's first entries; the rest stay the identity
  } cases[] = {
      {"1,2,x", {1, 2, 0, 3}},
      {"3, 5, 7", {3, 5, 2}},
      {"15,14,13,12,11,10,9,8,7,6,5,4,3,2,1,0,9", {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
      {"$10,257", {16, 1, 2}},
      {"1,,3", {1, 0, 2}},
      {"nada", {0, 1}},
  };
  for (const Case& c : cases) {
    console::ConsoleSettings s = Read(std::string("[VIDEO]\nTABCORES=") + c.value + "\n");
    for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(s.colorMap[i], c.first[i]) << c.value << " [" << i << "]";
    for (size_t i = c.first.size(); i < 16; ++i) EXPECT_EQ(s.colorMap[i], i) << c.value << " [" << i << "]";
  }
}

TEST_F(ConsoleSettingsTest, YesNoAndCharacterCodedSettings) {
  struct Case {
    const char* ini;
    bool fixed, slow, maximized, terminal;
    int mode, factor;
  } cases[] = {
      {"[VIDEO]\nCORESFIXAS=Sim\nLENTO=s\nCANTOTELA=N\xC3O\nAMPLIF=10\n[BRAILLE]\nMODO=2\n", true, true, true, false, 2, 1},
      {"[VIDEO]\nCORESFIXAS=nao\nLENTO=N\nCANTOTELA=sim\nAMPLIF=8\nTERMINAL=S\n[BRAILLE]\nMODO=3\n", false, false, false, true, 3, 0},
      {"[VIDEO]\nAMPLIF=4x\n[BRAILLE]\nMODO=S\n", false, false, false, false, 3, 4},
  };
  for (const Case& c : cases) {
    console::ConsoleSettings s = Read(c.ini);
    EXPECT_EQ(s.coloursFixed, c.fixed) << c.ini;
    EXPECT_EQ(s.scrollByCopy, c.slow) << c.ini;
    EXPECT_EQ(s.look.showMaximized, c.maximized) << c.ini;
    EXPECT_EQ(s.forceTerminal, c.terminal) << c.ini;
    EXPECT_EQ(s.brailleMode, c.mode) << c.ini;
    EXPECT_EQ(s.magnifyFactor, c.factor) << c.ini;
  }
}

TEST_F(ConsoleSettingsTest, ColoursAndFontFromNumbersLenientlyRead) {
  console::ConsoleSettings s =
      Read("[VIDEO]\nCORFUNDO=1\nCORLETRA=14 amarelo\nLARGURALETRA=9px\nALTURALETRA=$12\nFONTE=DejaVu Sans Mono\n");
  EXPECT_EQ(s.initialAttr, 0x1E);
  EXPECT_EQ(s.look.fontWidth, 9);
  EXPECT_EQ(s.look.fontHeight, 18);
  EXPECT_EQ(s.look.fontFace, "DejaVu Sans Mono");
  // A foreground above 15 spills into the background bits, as the attribute byte is built.
  s = Read("[VIDEO]\nCORFUNDO=2\nCORLETRA=17\n");
  EXPECT_EQ(s.initialAttr, 0x31);
}

TEST_F(ConsoleSettingsTest, TerminalChoiceIsReadOnItsOwn) {
  EXPECT_FALSE(console::TerminalRequested());
  sandbox_.UserIni("[Video]\nTerminal = sim\n");
  EXPECT_TRUE(console::TerminalRequested());
}

}  // namespace
