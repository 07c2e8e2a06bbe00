// Text normalisation: numbers, telephone numbers, ordinals, abbreviations, consonant-only
// words, one-character texts and symbols.
#include <gtest/gtest.h>

#include "ptvoice/normalize.h"
#include "ptvoice_fixture.h"

namespace {

using ptvoice_testing::Squeezed;
using ptvoice_testing::T;
using ptvoice_testing::U;

// Every test starts with the same three abbreviations loaded, since gtest builds a new fixture and
// runs SetUp for each one.
class NormalizeTest : public testing_support::ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    // The lines differ on purpose: a ";" comment that must not count as an entry, a key with
    // spaces around "=", one indented with trailing spaces, and one with no spaces. T turns the
    // text into Windows-1252, the encoding the program works in.
    const std::string path = settings_.dir().Write("portug.abr", T("; test\r\nDR = doutor\r\n  Sra=senhora  \r\nAv=avenida\r\n"));
    // A fatal failure here makes gtest skip the test body, so no case runs against a missing
    // table.
    ASSERT_TRUE(ptvoice::LoadAbbreviations(path));
  }
};

struct Case {
  const char* text;      // UTF-8
  const char* expected;  // UTF-8, runs of spaces as one
};

// Some results hinge on length. "0" is a one-character text and gets its character name "zéro",
// while "00" is read digit by digit. The seventeen digits 12345678901234567 are read as a
// fifteen-digit number, up to "quarenta e cinco", and the remaining 67 as a number of its own.
TEST_F(NormalizeTest, ReadsTextAsThePortugueseVoiceSpeaksIt) {
  const Case cases[] = {
      // numbers with thousands points and decimals
      {"1.000.000", "um milhão"},
      {"1.000 reais", "mil reais"},
      {"1.234.567,89", "um milhão duzentos e trinta e quatro mil quinhentos e sessenta e sete vírgula oitenta e nove"},
      {"1.2345", "um ponto dois mil trezentos e quarenta e cinco"},
      {"5.5.5", "cinco ponto cinco ponto cinco"},
      {"3,14", "três vírgula quatorze"},
      {"-5", "menos cinco"},
      {"007", "zero zero sete"},
      {"0001", "zero zero zero um"},
      {"0", "zéro"},  // one character: its name
      {"00", "zero zero"},
      {"1001", "mil e um"},
      {"1200", "mil e duzentos"},
      {"1250", "mil duzentos e cinqüenta"},
      {"2.500.000", "dois milhões e quinhentos mil"},
      {"100", "cem"},
      {"110", "cento e dez"},
      {"305", "trezentos e cinco"},
      {"999", "novecentos e noventa e nove"},
      {"12345678901234567", "cento e vinte e três trilhões quatrocentos e cinqüenta e seis bilhões setecentos e "
                            "oitenta e nove milhões doze mil trezentos e quarenta e cinco sessenta e sete"},
      {"999999999999999", "novecentos e noventa e nove trilhões novecentos e noventa e nove bilhões novecentos e "
                          "noventa e nove milhões novecentos e noventa e nove mil novecentos e noventa e nove"},
      // telephone numbers and the dash between spaces
      {"(21) 2555-1234", "(vinte e um ) dois cinco cinco cinco traço um dois três quatro"},
      {"3 - 4", "três , quatro"},
      // ordinals
      {"21º", "vigésimo primeiro"},
      {"21ª", "vigésima primeira"},
      {"1ª vez", "primeira vez"},
      {"2os.", "segundos"},
      {"3as. séries", "terceiras séries"},
      {"1o. lugar", "primeiro lugar"},
      {"100º", "centésimo"},
      {"70ª", "septuagésima"},
      {"1500º", "milésimo quingentésimo"},
      {"2000º", "dois mil"},
      // abbreviations
      {"Dr. Silva", "doutor Silva"},
      {"Dr.Silva", "Dr ponto Silva"},
      {"A Sra. Lima mora na Av. Brasil", "A senhora Lima mora na avenida Brasil"},
      {"Dr.", "Dr."},
      // consonant-only words, letters and numbers together
      {"BR", "bêérre"},
      {"CD", "sê dê"},
      {"MP3", "êmepêtrês"},
      {"WWW", "dábliudábliudábliu"},
      {"x.y", "xis ponto ípsilon"},
      {"SP-RJ", "éssepêtraçoérrejóta"},
      // one-character texts
      {"x", "xis"},
      {"7", "séte"},
      {"à", "A grave"},
      {"ç", "Cê cedilha"},
      {"@", "arrôba"},
      {"J", "jóta"},
      {"j", "jota"},
      // symbols and line breaks
      {"15%", "quinze por cento"},
      {"a+b=c", "a mais bê igual sê"},
      {"10 × 2", "dez vezes dois"},
      {"casa\r\nmento", "casamento"},
      {"Olá, tudo bem?", "Olá, tudo bem?"},
      {"Espere... pronto!", "Espere... pronto!"},
      {"", ""},
  };
  for (const Case& c : cases) {
    // Squeezed hides the extra spaces in the output, so the table does not pin their number.
    // EXPECT_EQ lets the later rows run after a mismatch.
    EXPECT_EQ(Squeezed(U(ptvoice::NormalizeText(T(c.text)))), c.expected) << "text: " << c.text;
  }
}

TEST_F(NormalizeTest, NamesEveryCharacterOfTheTablesAndNothingElse) {
  // Names are compared unsqueezed here because the leading space matters: it keeps "CD" apart as
  // "sê dê", whereas "BR" runs together as "bêérre".
  EXPECT_EQ(ptvoice::CharacterName('C'), T(" sê"));
  EXPECT_EQ(ptvoice::CharacterName('d'), T(" dê"));
  EXPECT_EQ(ptvoice::CharacterName('N'), T("êne"));
  EXPECT_EQ(ptvoice::CharacterName('n'), "ene");
  EXPECT_EQ(ptvoice::CharacterName(171), "Aspas esquerdas");
  EXPECT_EQ(ptvoice::CharacterName(247), "vezes");
  EXPECT_EQ(ptvoice::CharacterName(220), "U com trema");
  EXPECT_EQ(ptvoice::CharacterName(252), "U com trema");
  // These codes have no name and give an empty string: control codes, 128, the no-break space 160,
  // and the Windows-1252 letters Ý, Þ, ß, ý, þ and ÿ.
  for (int code : {0, 9, 31, 127, 128, 160, 221, 222, 223, 253, 254, 255}) {
    EXPECT_EQ(ptvoice::CharacterName(static_cast<unsigned char>(code)), "") << code;
  }
}

TEST_F(NormalizeTest, AbbreviationFileIsRequiredAndKeysMatchWithoutRegardToCase) {
  EXPECT_EQ(ptvoice::FindAbbreviation("dr"), "doutor");
  EXPECT_EQ(ptvoice::FindAbbreviation("SRA"), "senhora");
  EXPECT_EQ(ptvoice::AbbreviationCount(), 3u);
  // A failed load also drops the entries loaded before, taking the count from 3 to 0, so the
  // lookups above must come first.
  EXPECT_FALSE(ptvoice::LoadAbbreviations(settings_.dir().path() + "/missing.abr"));
  EXPECT_EQ(ptvoice::AbbreviationCount(), 0u);
  // With the table empty, "Dr" is just a word without vowels and is spelled out as "dê" plus
  // "érre", and its full stop stays.
  EXPECT_EQ(Squeezed(U(ptvoice::NormalizeText("Dr. Silva"))), "dêérre. Silva");
}

}  // namespace
