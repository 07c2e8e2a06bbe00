// Prosody: the prosody file and its failures, the diphone list, word classes and contours,
// and the synthesizer lines with their durations, pitch targets and fillers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ptvoice/notice.h"
#include "ptvoice/prosody.h"
#include "ptvoice_fixture.h"

namespace {

using ptvoice_testing::Joined;
using ptvoice_testing::T;
using ptvoice_testing::U;

std::vector<std::string> spoken;
void Speaker(std::string_view text) { spoken.emplace_back(text); }

// Durations k 60, a 80, z 70 ms; levels 3, 5 and 7 at 90, 100 and 120 percent of 230 Hz.
const char* const kProsody =
    "[DURAÇÃO]\r\n; comment\r\n* comment\r\n\r\nk = 60\r\na=80\r\nz=70\r\nlong=90\r\n"
    "[CHAVES]\r\no=ar\r\ncasa = nm\r\n"
    "[PROSÓDIA]\r\nhertz=230\r\ntabhertz=0,0,0,90,0,100,0,120,0,0\r\n|nm|=357\r\n";

class ProsodyTest : public testing_support::ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    ptvoice::ResetProsody();
    spoken.clear();
    ptvoice::SetNoticeSpeaker(Speaker);
  }
  void TearDown() override {
    ptvoice::SetNoticeSpeaker(nullptr);
    ptvoice::ResetProsody();
    ConsoleTest::TearDown();
  }
  bool LoadProsodyText(const std::string& utf8) {
    return ptvoice::LoadProsody(settings_.dir().Write("t.pro", T(utf8)));
  }
  bool LoadDiphones(const std::string& text) {
    return ptvoice::LoadDiphoneList(settings_.dir().Write("t.dfn", text));
  }
  // Every pair of the given phones.
  bool LoadAllPairs(const std::vector<std::string>& phones) {
    std::string text;
    for (const auto& a : phones) {
      for (const auto& b : phones) text += a + "-" + b + "\r\n";
    }
    return LoadDiphones(text);
  }
};

TEST_F(ProsodyTest, FaultyProsodyFilesAreShownAsARowAndSpoken) {
  struct Case {
    const char* content;  // nullptr: no file
    bool loaded;
    const char* notice;  // "" for none
  };
  const Case cases[] = {
      {nullptr, false, "Configuração da prosódia não foi achada"},
      {"[CHAVES]\r\n[PROSÓDIA]\r\n", false, "Duração dos difones errada ou ausente"},
      {"[DURAÇÃO]\r\nk 60\r\n[CHAVES]\r\n[PROSÓDIA]\r\n", false, "Configuração da prosódia: fonema errado: k 60"},
      {"[DURAÇÃO]\r\nk=sessenta\r\n[CHAVES]\r\n[PROSÓDIA]\r\n", true,
       "Configuração da prosódia: fonema errado: k=sessenta"},
      {"[DURAÇÃO]\r\n[PROSÓDIA]\r\n", false, "Prosódia: palavras chaves ausentes"},
      {"[DURAÇÃO]\r\n[CHAVES]\r\ncasa nm\r\n[PROSÓDIA]\r\n", false, "Configuração da prosódia: chave errada: casa nm"},
      {"[DURAÇÃO]\r\n[CHAVES]\r\n", false, "Prosódia: especificações ausentes"},
      {"[DURAÇÃO]\r\n[CHAVES]\r\n[PROSÓDIA]\r\n|xx| 555\r\n", false, "Configuração da prosódia: chave errada: |XX| 555"},
      // sections in any order, titles trimmed
      {"  [PROSÓDIA]  \r\n|xx|=555\r\n[CHAVES]\r\n[DURAÇÃO]\r\n", true, ""},
  };
  int row = 0;  // each notice is the next console row
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content ? c.content : "(no file)");
    spoken.clear();
    const bool loaded = c.content ? LoadProsodyText(c.content)
                                  : ptvoice::LoadProsody(settings_.dir().path() + "/missing.pro");
    EXPECT_EQ(loaded, c.loaded);
    if (*c.notice) {
      EXPECT_EQ(U(RowText(++row)), c.notice);
      ASSERT_EQ(spoken.size(), 1u);
      EXPECT_EQ(U(spoken[0]), c.notice);
    } else {
      EXPECT_TRUE(spoken.empty());
    }
  }
  // The duration that is not a number is taken as 100 ms.
  LoadProsodyText("[DURAÇÃO]\r\nk=sessenta\r\n[CHAVES]\r\n[PROSÓDIA]\r\n");
  EXPECT_EQ(ptvoice::PhoneDuration("k"), 100);
}

TEST_F(ProsodyTest, ProsodyFileFillsItsTables) {
  ASSERT_TRUE(LoadProsodyText(kProsody));
  EXPECT_EQ(ptvoice::PhoneDuration("k"), 60);
  EXPECT_EQ(ptvoice::PhoneDuration("lo"), 90);  // phone names keep two characters
  EXPECT_EQ(ptvoice::PhoneDuration("long"), 100);
  EXPECT_EQ(ptvoice::PhoneDuration("x"), 100);
  EXPECT_EQ(ptvoice::FindWordClass("Casa"), "NM");
  EXPECT_EQ(ptvoice::FindWordClass("O"), "AR");
  EXPECT_EQ(ptvoice::FindWordClass("mesa"), "");
  EXPECT_EQ(ptvoice::BaseHertz(), 230);
  EXPECT_EQ(ptvoice::HertzLevel(7), 120);
}

TEST_F(ProsodyTest, DiphoneListLinesBecomePairsFoundWithoutRegardToCase) {
  ASSERT_TRUE(LoadDiphones("; comment\r\n! note\r\n* star\r\n\r\na b 120 300 35\r\n  r2-_\r\nTCH\tA\r\nx--y\r\n"));
  EXPECT_EQ(Joined(ptvoice::DiphoneEntries()), "a-b / r2-_ / TCH-A / x-y");
  EXPECT_TRUE(ptvoice::HasDiphone("A", "B"));
  EXPECT_TRUE(ptvoice::HasDiphone("tch", "a"));
  EXPECT_FALSE(ptvoice::HasDiphone("b", "a"));
  EXPECT_FALSE(ptvoice::LoadDiphoneList(settings_.dir().path() + "/missing.dfn"));
  EXPECT_TRUE(ptvoice::DiphoneEntries().empty());
}

TEST_F(ProsodyTest, ClassifyWordsTagsTokensAndMarksSentences) {
  ASSERT_TRUE(LoadProsodyText(kProsody));
  EXPECT_EQ(Joined(ptvoice::ClassifyWords("")), "[--]");
  EXPECT_EQ(Joined(ptvoice::ClassifyWords("Sim?")), "[--] / [XX]Sim / [??]? / [--]");
  EXPECT_EQ(Joined(ptvoice::ClassifyWords("o casa...  casa, sim!")),
            "[--] / [AR]o / [NM]casa / [.-]. / [--] / [NM]casa / [,,], / [XX]sim / [!!]! / [--]");
  EXPECT_EQ(Joined(ptvoice::AssignContours(ptvoice::ClassifyWords(""), true)), "555|");
}

TEST_F(ProsodyTest, AssignContoursTakesTheFirstMatchingRuleAndCarriesTheLastLevel) {
  ASSERT_TRUE(LoadProsodyText("[DURAÇÃO]\r\n[CHAVES]\r\n[PROSÓDIA]\r\n"
                              "--|nm|=128\r\n|nm|?" "?=?46\r\n|nm|=33\r\nxx||=567\r\n"));
  const std::vector<std::string> tagged = {"[--]", "[NM]um", "", "[NM]dois", "[??]?", "[--]"};
  // "?46" after a contour ending in 8 is 846; a short contour is filled with 5.
  EXPECT_EQ(Joined(ptvoice::AssignContours(tagged, true)), "555| / 128|um / 846|dois / 555|? / 555|");
  EXPECT_EQ(Joined(ptvoice::AssignContours({"[--]", "[NM]um", "[NM]tres"}, true)), "555| / 128|um / 335|tres");
  EXPECT_EQ(Joined(ptvoice::AssignContours(tagged, false)), "555| / 555|um / 555|dois / 555|? / 555|");

  // A rule with three empty classes, placed first, matches every token.
  ASSERT_TRUE(LoadProsodyText("[DURAÇÃO]\r\n[CHAVES]\r\n[PROSÓDIA]\r\n||=246\r\n|nm|=111\r\n"));
  EXPECT_EQ(Joined(ptvoice::AssignContours(tagged, true)), "246| / 246|um / 246|dois / 246|? / 246|");
}

TEST_F(ProsodyTest, BuildMbrolaLinesScalesDurationsAndPitch) {
  ASSERT_TRUE(LoadProsodyText(kProsody));
  ASSERT_TRUE(LoadAllPairs({"_", "k", "a", "z"}));
  const std::vector<std::string> phones = {";357|CASA", "k", ">a", "z", "a", ""};
  EXPECT_EQ(Joined(ptvoice::BuildMbrolaLines(phones, 1.0, 0.8)),
            ";CASA / k 48 50 207 / a 92 80 230 / z 81 / a 92 50 276 / ");
  // Speed 6 halves the durations of speed 0; pitch 11 doubles the frequencies.
  EXPECT_EQ(Joined(ptvoice::BuildMbrolaLines(phones, 2.0, 0.4)),
            ";CASA / k 24 50 414 / a 46 80 460 / z 40 / a 46 50 552 / ");
}

TEST_F(ProsodyTest, OneSentenceWithFactorsAndAFiller) {
  ASSERT_TRUE(LoadProsodyText(kProsody));
  std::string pairs;
  for (const char* a : {"_", "k", "a", "z", "y"}) {
    for (const char* b : {"_", "k", "a", "z", "y"}) {
      if (std::string(a) + b != "aa") pairs += std::string(a) + "-" + b + "\r\n";
    }
  }
  ASSERT_TRUE(LoadDiphones(pairs));
  const std::vector<std::string> phones = {";555|", "__", "", ";357|CASA", "k", ">a", "z", "a", "",
                                           ";357|AZ", ">a", "z", "", ";555|.", "_.", ";555|", "__", "", "__"};
  EXPECT_EQ(Joined(ptvoice::BuildMbrolaLines(phones, 2.0, 0.4)),
            "; / _ 40 50 460 /  / "
            ";CASA / k 24 50 414 / a 46 80 460 / z 40 / a 46 50 552 /  / "
            ";AZ / y 50 / a 46 80 460 / z 40 50 552 /  / "  // no a-a in the list
            ";. / _ 40 50 460 / ; / _ 40 50 460 /  / _ 40");
}

TEST_F(ProsodyTest, BuildMbrolaLinesPausesLongWordsAndMissingLevels) {
  ASSERT_TRUE(LoadProsodyText("[DURAÇÃO]\r\nk=100\r\n_.=300\r\n[CHAVES]\r\n[PROSÓDIA]\r\n"));
  ASSERT_TRUE(LoadAllPairs({"_", "k", "a"}));
  // No levels set: no pitch targets. Pauses: "_" alone, a length of its own, a table entry.
  EXPECT_EQ(Joined(ptvoice::BuildMbrolaLines({";555|", "_", "_ 300", "_.", "__", "", "__"}, 1.0, 1.0)),
            "; / _ 100 / _ 300 / _ 300 / _ 100 /  / _ 100");
  // Before the stress a 13-letter word shortens its phones to 80 %, a 9-letter one to 90 %;
  // the stressed phone is 145 % to the end of the word or to a phone with the diaeresis.
  EXPECT_EQ(Joined(ptvoice::BuildMbrolaLines({";555|ABCDEFGHIJKLM", "k", ">k", "k", "\xA8k", "k", ""}, 1.0, 1.0)),
            ";ABCDEFGHIJKLM / k 80 / k 145 / k 145 / k 100 / k 100 / ");
  EXPECT_EQ(Joined(ptvoice::BuildMbrolaLines({";555|ABCDEFGHI", "k", ">k", ""}, 1.0, 1.0)), ";ABCDEFGHI / k 90 / k 145 / ");
  EXPECT_EQ(Joined(ptvoice::BuildMbrolaLines({";555|ABCDEFGH", "k", ">k", ""}, 1.0, 1.0)), ";ABCDEFGH / k 100 / k 145 / ");
}

TEST_F(ProsodyTest, FillersStandWhereTheListLacksADiphone) {
  ASSERT_TRUE(LoadProsodyText("[DURAÇÃO]\r\n[CHAVES]\r\n[PROSÓDIA]\r\n"));
  ASSERT_TRUE(LoadDiphones("_-a\r\na-_\r\n_-b\r\nb-_\r\na-y\r\nr2-_\r\nr2-y\r\n_-_\r\n"));
  const std::vector<std::string> phones = {";555|AB", "a", "b", "", ";555|AR", "a", "r2", "", ";555|B", "b", "",
                                           ";555|A", "a", ""};
  EXPECT_EQ(Joined(ptvoice::BuildMbrolaLines(phones, 1.0, 1.0)),
            ";AB / a 100 / y 50 / b 100 /  / "          // a-b missing, a-y there
            ";AR / _ 50 / a 100 / y 50 / r2 100 /  / "  // b-a missing and no b-y; a-r2 missing
            ";B / _ 50 / b 100 /  / "                   // r2-b missing: r2-_ before r2-y
            ";A / _ 50 / a 100 / ");
}

}  // namespace
