// Letter-to-sound translation against small rule and exception files written by each test.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "diphone/translator.h"

namespace {

namespace fs = std::filesystem;

// Every letter and the acute and diaeresis marks stand for themselves, so the phone string
// shows the word as the rules saw it (stress included).
std::string IdentityRules() {
  std::string rules;
  for (char c = 'A'; c <= 'Z'; ++c) {
    rules += std::string("(") + c + ")=" + static_cast<char>(c - 'A' + 'a') + "|\n";
  }
  rules += "(')='|\n";
  rules += "(\")=\"|\n";
  return rules;
}

class TranslatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kalimo_translator_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    UseRules(IdentityRules());
    UseExceptions("");
  }
  void TearDown() override {
    diphone::FreeTranslationRules();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  void UseRules(const std::string& text) {
    Write("regras.rgr", text);
    ASSERT_TRUE(diphone::LoadTranslationRules((dir_ / "regras.rgr").string()));
  }
  void UseExceptions(const std::string& text) {
    Write("portug.exc", text);
    ASSERT_TRUE(diphone::LoadExceptionWords((dir_ / "portug.exc").string()));
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  fs::path dir_;
};

TEST(PrepareText, ConvertsLettersMarksAndUnknownCharacters) {
  struct Case {
    const char* input;
    const char* prepared;
  } cases[] = {
      {"web", "ueb"},
      {"boya", "boia"},
      {"a y b", "a i b"},
      {"y", "i"},
      {"w", "w"},            // w alone stays a consonant
      {"d'\xE1gua", "da'gua"},
      {"D'x", "Dx"},
      {"a'b", "a'b"},        // only an apostrophe after d is dropped
      {"\xE7\xC7", "ssss"},
      {"se\xF1or", "senhor"},
      {"caf\xE9", "cafe'"},
      {"m\xE3o p\xF5" "e", "ma~o po~e"},
      {"\xEA\xF4\xE2\xFC\x81", "e^o^a^uu\""},
      {"\xAB\xBB", "\xAA\xBA"},
      {"a\tb", "a \x01 b"},  // control characters become the unpronounceable word
      {"x\x9By", "x \x01 y"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(diphone::PrepareText(c.input), c.prepared) << "input: " << c.input;
  }
}

TEST_F(TranslatorTest, MarksStressByTheWordShape) {
  struct Case {
    const char* word;
    const char* phones;
  } cases[] = {
      {"casa", "[c/A/s/a]"},
      {"sol", "[s/O/l]"},          // one vowel, but a final l
      {"mar", "[m/a/r]"},          // one vowel: nothing to choose
      {"ela", "[e/l/a]"},          // stress on the first letter is never written
      {"tatu", "[t/a/t/U]"},
      {"jovem", "[j/O/v/e/m]"},
      {"rainha", "[r/a/I/n/h/a]"},
      {"CASA", "[c/A/s/a]"},       // the text's case does not matter
      {"caf\xE9", "[c/a/f/e/']"},  // an accent mark stops the stress rules
      {"ag\x81" "e", "[a/g/U/\"/e]"},  // a diaeresis does not
  };
  for (const Case& c : cases) {
    EXPECT_EQ(diphone::TranslateToPhones(c.word), c.phones) << "word: " << c.word;
  }
}

TEST_F(TranslatorTest, SpellsWordsWithoutVowelsAndPunctuation) {
  EXPECT_EQ(diphone::TranslateToPhones("bcd"), "[ /_b][ /_c][ /_d]");
  EXPECT_EQ(diphone::TranslateToPhones(","), "[ /_,]");
  EXPECT_EQ(diphone::TranslateToPhones("a\tb"), "[a][ /_\x01][ /_b]");
  EXPECT_EQ(diphone::TranslateToPhones(""), "");
  EXPECT_EQ(diphone::TranslateToPhones("   "), "");
  // A non-letter that is not punctuation goes through the rules; without a rule it is
  // passed on for a letter sound.
  EXPECT_EQ(diphone::TranslateToPhones("a-b"), "[a][ /_-][ /_b]");
}

TEST_F(TranslatorTest, CharacterWithoutRuleIsPassedOnInsideWord) {
  EXPECT_EQ(diphone::TranslateToPhones("m\xE3o"), "[m/a/ /_~/o]");
}

TEST_F(TranslatorTest, ExceptionWordsKeepTheirPluralAndMEnding) {
  UseExceptions(
      "casa=kasa\n"
      "\n"
      "gato\n"  // no equals sign: never matches
      "mouse=mause|comment\n"
      "bem=bein\n");
  struct Case {
    const char* word;
    const char* phones;
  } cases[] = {
      {"casa", "[k/A/s/a]"},
      {"casas", "[k/A/s/a/s]"},
      {"casamm", "[k/A/s/a/m/m]"},
      {"mouse", "[m/A/u/s/e]"},
      {"mouses", "[m/A/u/s/e/s]"},
      {"gato", "[g/A/t/o]"},
      {"bem", "[b/e/i/n]"},
      {"mess", "[m/e/s/s]"},
      {"ssm", "[ /_s][ /_s][ /_m]"},  // stripped to nothing: spelled as written
  };
  for (const Case& c : cases) {
    EXPECT_EQ(diphone::TranslateToPhones(c.word), c.phones) << "word: " << c.word;
  }
}

TEST_F(TranslatorTest, ExceptionDictionaryKeepsItsFirstEntries) {
  std::string text;
  for (int i = 0; i < 15000; ++i) text += "w" + std::to_string(i) + "=x\n";
  text += "zebra=abcde\n";
  text = "abacaxi=bacaxi\n" + text;  // the first line counts, the last one falls off
  UseExceptions(text);
  EXPECT_EQ(diphone::TranslateToPhones("zebra"), "[z/E/b/r/a]");
  EXPECT_EQ(diphone::TranslateToPhones("abacaxi"), "[b/a/c/a/x/I]");
}

TEST_F(TranslatorTest, MissingFilesFail) {
  EXPECT_FALSE(diphone::LoadTranslationRules((dir_ / "none.rgr").string()));
  EXPECT_FALSE(diphone::LoadExceptionWords((dir_ / "none.exc").string()));
  // The dictionary is empty afterwards, which is still usable.
  EXPECT_EQ(diphone::TranslateToPhones("casa"), "[ /_C/ /_A/ /_S/ /_A]");
}

TEST_F(TranslatorTest, RuleFieldsAndOrder) {
  UseRules(
      "(X)\n"
      "(QU)=k|\n"
      "(Q)=first|\n"
      "(Q)=second|\n"
      "(K)=abcdefghijklmnop|\n"
      "(LONGCENTRE)=l\n"
      "no parentheses here\n"
      "()=empty|\n"
      "(a)=lower case centre never matches|\n" +
      IdentityRules());
  EXPECT_EQ(diphone::TranslateToPhones("axa"), "[a//a]");
  EXPECT_EQ(diphone::TranslateToPhones("quqa"), "[k/first/a]");
  EXPECT_EQ(diphone::TranslateToPhones("ka"), "[abcdefghijk/a]");
  EXPECT_EQ(diphone::TranslateToPhones("longc"), "[l]");
}

TEST_F(TranslatorTest, ContextSymbols) {
  struct Case {
    const char* rule;
    const char* word;
    const char* phones;
  } cases[] = {
      {"A(B)=Q", "ab", "[a/Q]"},
      {"A(B)=Q", "eb", "[e/b]"},
      {"(B)A=Q", "ba", "[Q/a]"},
      {"(B)A=Q", "be", "[b/e]"},
      {"(BC)=Q", "abca", "[a/Q/a]"},
      {"#(B)=Q", "aeb", "[a/e/Q]"},
      {"#(B)=Q", "acb", "[a/c/b]"},
      {"C#(B)=Q", "cab", "[c/a/Q]"},  // # takes every vowel before the literal
      {"(B)#C=Q", "baec", "[Q/A/e/c]"},
      {"(B)#=Q", "bca", "[b/c/a]"},
      {"%(B)=Q", "ba", "[Q/a]"},
      {"%(B)=Q", "aba", "[a/b/a]"},
      {"(B)%=Q", "ab", "[a/Q]"},
      {"(B)%=Q", "aba", "[a/b/a]"},
      {"](B)=Q", "ob", "[o/Q]"},
      {"](B)=Q", "\xE3" "b", "[a/ /_~/Q]"},
      {"](B)=Q", "eb", "[e/b]"},
      {"_(B)=Q", "eb", "[e/Q]"},
      {"_(B)=Q", "\xE9" "b", "[e/'/Q]"},
      {"_(B)=Q", "ba", "[Q/a]"},
      {"_(B)=Q", "cba", "[c/b/a]"},
      {"|(B)=Q", "nba", "[n/Q/a]"},
      {"|(B)=Q", "sba", "[s/Q/a]"},
      {"|(B)=Q", "tba", "[t/b/a]"},
      {"(B)&=Q", "bla", "[Q/l/a]"},
      {"(B)&=Q", "bta", "[b/t/a]"},
      {"(B)*T=Q", "bta", "[Q/t/a]"},  // * looks at the consonant without taking it
      {"(B)*=Q", "bra", "[b/r/a]"},
      {"(B)*=Q", "bha", "[Q/h/a]"},
      {"(B)*=Q", "ab", "[a/b]"},
      {"(B)+A=Q", "bea", "[Q/E/a]"},
      {"(B)+A=Q", "b\xE9" "a", "[Q/e/'/a]"},
      {"(B)+=Q", "boa", "[b/O/a]"},
      {"(B)[=Q", "ab", "[a/Q]"},
      {"(B)[=Q", "abt", "[a/Q/t]"},
      {"(B)[=Q", "abha", "[a/b/h/a]"},
      {"(B)[=Q", "aba", "[a/b/a]"},
      {"(B)\\%=Q", "ab", "[a/Q]"},
      {"(B)\\%=Q", "abs", "[a/Q/s]"},
      {"(B)\\%=Q", "abt", "[a/b/t]"},
  };
  for (const Case& c : cases) {
    UseRules(std::string(c.rule) + "|\n" + IdentityRules());
    EXPECT_EQ(diphone::TranslateToPhones(c.word), c.phones) << "rule " << c.rule << ", word " << c.word;
  }
}

TEST_F(TranslatorTest, StressedLetterRaisesTheFirstVowelOfItsResult) {
  UseRules("(A)=wah|\n(C)=kx|\n" + IdentityRules());
  EXPECT_EQ(diphone::TranslateToPhones("casa"), "[kx/wAh/s/wah]");
}

TEST_F(TranslatorTest, WordsFollowEachOtherWithoutSeparator) {
  EXPECT_EQ(diphone::TranslateToPhones("  casa  ela,"), "[c/A/s/a][e/l/a][ /_,]");
}

}  // namespace
