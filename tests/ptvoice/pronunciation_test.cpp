// Letter-to-phone rules, exception words and stress, on small rule and exception files
// written by the test.
#include <gtest/gtest.h>

#include "ptvoice/pronunciation.h"
#include "ptvoice_fixture.h"

namespace {

using ptvoice_testing::Joined;
using ptvoice_testing::T;

class PronunciationTest : public testing_support::ConsoleTest {
 protected:
  // Loads rule lines and exception lines (UTF-8, written as Windows-1252 with CR LF).
  void Load(const std::string& rules, const std::string& exceptions = "") {
    const auto& dir = settings_.dir();
    ASSERT_TRUE(ptvoice::LoadPronunciation(dir.Write("t.nrl", T(rules)), dir.Write("t.exc", T(exceptions))));
  }
  static std::string Phones(const std::string& word, int stress) {
    ptvoice::PhoneList phones;
    ptvoice::WordToPhones(T(word), stress, phones);
    return Joined(phones);
  }
  void TearDown() override {
    ptvoice::FreePhoneRules();
    ConsoleTest::TearDown();
  }
};

TEST_F(PronunciationTest, FindsTheStressedLetter) {
  // the stressed letter in upper case
  const char* words[] = {"cAsa", "cAsas", "fAlam", "falAr", "comEu", "comEi", "fUi", "rUa", "quAse",
                         "mIngua", "cOisa", "jardIm", "algUm", "partIu", "urubU", "hOmem", "homEns",
                         "saIa", "guIa", "pOuco", "cafÉ", "Ônibus", "cÂmara", "pÉssimo", "quEijo", "pAis", "tÁxis"};
  for (const char* marked : words) {
    const std::string word = T(marked);
    int expected = 0;
    for (size_t i = 0; i < word.size(); ++i) {
      const auto c = static_cast<unsigned char>(word[i]);
      if ((c >= 'A' && c <= 'Z') || (c >= 192 && c <= 222)) expected = static_cast<int>(i) + 1;
    }
    EXPECT_EQ(ptvoice::FindStressedLetter(word), expected) << marked;
  }
  EXPECT_EQ(ptvoice::FindStressedLetter("PSST"), 0);
  EXPECT_EQ(ptvoice::FindStressedLetter("BRR"), 0);
  EXPECT_EQ(ptvoice::FindStressedLetter(""), 0);
}

TEST_F(PronunciationTest, ShortWordsAndTheListedOnesAreUnstressed) {
  for (const char* word : {"A", "DE", "POR", "DAS", "DOS", "COM", "NÃO", "SIM"}) {
    EXPECT_TRUE(ptvoice::IsUnstressedWord(T(word))) << word;
  }
  for (const char* word : {"CASA", "PORTA", "SIMPLES", "não"}) EXPECT_FALSE(ptvoice::IsUnstressedWord(T(word))) << word;
}

TEST_F(PronunciationTest, ExceptionWordsAreFoundWithoutFinalSAndMAndKeepThem) {
  Load("", "taxi=táksi\r\nite=íte\r\nÔnibus=onibus\r\n bar=bár\r\nsem igual\r\n\r\nzz=a|comment\r\n");
  EXPECT_EQ(ptvoice::ExceptionCount(), 6u);
  auto found = [](const char* word) {
    std::string w = T(word);
    ptvoice::FindException(w);
    return ptvoice_testing::U(w);
  };
  EXPECT_EQ(found("TAXI"), "TÁKSI");
  EXPECT_EQ(found("TAXIS"), "TÁKSIS");
  EXPECT_EQ(found("ITEMS"), "ÍTEMS");  // S, then M, come back after the alias
  EXPECT_EQ(found("ÔNIBUS"), "ONIBUS");  // lines are upper-cased when read
  EXPECT_EQ(found("ZZ"), "A");
  EXPECT_EQ(found("BAR"), "BAR");  // a space before "=" belongs to the word
  EXPECT_EQ(found("SEM IGUAL"), "SEM IGUAL");  // a line without "=" never matches
  EXPECT_EQ(found("MSS"), "MSS");
  EXPECT_EQ(found("CASA"), "CASA");
}

TEST_F(PronunciationTest, LoadingFailsWithoutEitherFile) {
  const auto& dir = settings_.dir();
  const std::string rules = dir.Write("r.nrl", "(A)=a\r\n");
  EXPECT_FALSE(ptvoice::LoadPronunciation(dir.path() + "/none.nrl", dir.Write("e.exc", "")));
  EXPECT_FALSE(ptvoice::LoadPronunciation(rules, dir.path() + "/none.exc"));
  EXPECT_TRUE(ptvoice::LoadPronunciation(rules, dir.path() + "/e.exc"));
}

TEST_F(PronunciationTest, RuleLinesAreCutIntoTheirFields) {
  Load("; comment (A)=x\r\n"
       "\r\n"
       "(A)=a\r\n"
       "no delimiters at all\r\n"
       "X(B|comment\r\n"
       "(C)=k|comment (C)=s\r\n"
       "(DDDDDD)=d\r\n"
       "(E)123456=e\r\n"
       "(F)=f2345678901234567890123\r\n");
  // Ignored: the comment, the empty line, the line without "(". "X(B|comment" has the focus
  // "B|com" and never matches an upper-case word's letters.
  EXPECT_EQ(ptvoice::PhoneRuleCount(), 6u);
  EXPECT_EQ(Phones("A", 0), "a / ");
  EXPECT_EQ(Phones("C", 0), "k / ");
  EXPECT_EQ(Phones("DDDDD", 0), "d / ");  // the focus keeps five letters
  EXPECT_EQ(Phones("E12345", 0), "e / ");  // so does the right context
  EXPECT_EQ(Phones("F", 0), "f2345678901 / ");  // twenty characters kept, eleven used
}

TEST_F(PronunciationTest, ContextSymbolsOfTheRules) {
  Load("#(B)=v\r\n%(B)=b0\r\n(B)=b\r\n"
       "](C)=c1\r\n_(C)=c2\r\n|(C)=c3\r\n(C)=c\r\n"
       "(D)+=d5\r\n(D)#=d1\r\n(D)%=d2\r\n(D)&=d3\r\n(D)*T=d4\r\n(D)\\I=d7\r\n(D)[=d6\r\n"
       "(A)=a\r\n(E)=e\r\n(I)=i\r\n(N)=n\r\n(S)=s\r\n(T)=t\r\n(K)=k\r\n(H)=h\r\n(L)=l\r\n(O)=o\r\n");
  EXPECT_EQ(Phones("ABA", 0), "a / v / a / ");
  EXPECT_EQ(Phones("BA", 0), "b0 / a / ");
  EXPECT_EQ(Phones("NB", 0), "n / b / ");
  EXPECT_EQ(Phones("OC", 0), "o / c1 / ");
  EXPECT_EQ(Phones("EC", 0), "e / c2 / ");   // "_" takes a vowel ...
  EXPECT_EQ(Phones("C", 0), "c2 / ");        // ... or the start of the word
  EXPECT_EQ(Phones("SC", 0), "s / c3 / ");
  EXPECT_EQ(Phones("KC", 0), "k / c / ");
  EXPECT_EQ(Phones("DA", 0), "d1 / a / ");
  EXPECT_EQ(Phones("D", 0), "d2 / ");
  EXPECT_EQ(Phones("DL", 0), "d3 / l / ");
  EXPECT_EQ(Phones("DT", 0), "d4 / t / ");   // "*" does not move on: the T is matched next
  EXPECT_EQ(Phones("DSI", 0), "d7 / s / i / ");  // the backslash passes over an S
  EXPECT_EQ(Phones("DE", 0), "d5 / e / ");
  EXPECT_EQ(Phones("DK", 0), "d6 / k / ");
  EXPECT_EQ(Phones("DH", 0), "h / ");   // "[" refuses H: no rule for this D
}

TEST_F(PronunciationTest, WordToPhonesSkipsLettersSplitsPhonesAndMarksTheStress) {
  Load("(CH)=x\r\n(A)=a\r\n(H)=\r\n(Ã)O=an&w\r\n(O)=\r\n(M)=m\r\n(QU)=k\r\n(E)=e\r\n(S)=s\r\n");
  EXPECT_EQ(Phones("MZA", 0), "m / a / ");            // no rule for Z: skipped
  EXPECT_EQ(Phones("HAH", 0), "a / ");                // empty PHONES: silent
  EXPECT_EQ(Phones("MÃO", 2), "m / >an / w / ");      // "&" gives two lines, one mark
  EXPECT_EQ(Phones("CHA", 2), "x / >a / ");           // stress inside a two-letter focus ...
  EXPECT_EQ(Phones("CHÃO", 1), ">x / an / w / ");
  EXPECT_EQ(Phones("QUES", 2), "k / >e / s / ");     // ... lands on the next rule's phone
  EXPECT_EQ(Phones("MASA", 0), "m / a / s / a / ");  // 0: no mark
  EXPECT_EQ(Phones("MASA", -3), "m / a / s / a / ");
}

TEST_F(PronunciationTest, BuildPhoneListGivesHeadersPausesAndWordEnds) {
  Load("(O)=o\r\n(S)[=s2\r\n(S)=s\r\n(A)=a\r\n(M)=m\r\n(I)=i\r\n(G)=g\r\n(R)%=r2\r\n(R)=r\r\n(C)=k\r\n(E)=e\r\n");
  const auto phones = ptvoice::BuildPhoneList({"555|", "575|os", "575|amigos", "559|mar", "555|,", "562|amar",
                                               "255|.", "555|"});
  EXPECT_EQ(Joined(phones),
            ";555| / __ /  / "
            ";575|os / o / z /  / "                  // "s2" voiced before the vowel of amigos
            ";575|amigos / a / m / >i / g / \xA8o / z /  / "  // and before the voiced m of mar; the
                                                               // stress's lengthening ends at the o
            ";559|mar / m / >a / r2 /  / "            // before a pause: unchanged
            ";555|, / _, / "
            ";562|amar / a / m / >a / r2 /  / "
            ";255|. / _. / "
            ";555| / __ /  / __");
}

TEST_F(PronunciationTest, JoinWordBoundariesLooksPastTheStressMark) {
  // "mar azul" and "as águas": the next word begins with its stressed vowel.
  ptvoice::PhoneList phones = {";555|", "__", "", ";575|mar", "m", ">a", "r2", "", ";575|águas", ">a", "g", "w",
                               "a", "s2", "", ";555|as", "a", "s2", "", ";575|olhos", ">\xA8o", "lh", "u", "s2", "",
                               "__"};
  ptvoice::JoinWordBoundaries(phones);
  EXPECT_EQ(phones[6], "r");
  EXPECT_EQ(phones[13], "z");   // before "as" ...
  EXPECT_EQ(phones[17], "z");   // ... and before "olhos", past the mark and the diaeresis
  EXPECT_EQ(phones[23], "s2");  // the last word stays
}

}  // namespace
