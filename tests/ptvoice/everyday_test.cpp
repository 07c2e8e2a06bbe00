// Everyday text as the Portuguese voice reads it with its installed rules: money, dates,
// times, percentages, units, ordinals, roman numerals, years, big and negative numbers,
// fractions, numbered references, abbreviations and acronyms; and what must not change.
#include <gtest/gtest.h>

#include "ptvoice/everyday.h"
#include "ptvoice/normalize.h"
#include "ptvoice_fixture.h"

namespace {

using ptvoice_testing::Squeezed;
using ptvoice_testing::T;
using ptvoice_testing::U;

// SetUp names only the abbreviation file, yet the cases also rely on the everyday rules being in
// place after it. TearDown frees those rules, so a test that replaces them does not affect the
// next.
class EverydayTest : public testing_support::ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    // A fatal failure here keeps the test body from running, so missing voice data shows up once
    // and not as a failure of every case.
    ASSERT_TRUE(ptvoice::LoadAbbreviations(ptvoice_testing::VoiceDataDir() + "portug.abr"));
  }
  void TearDown() override {
    ptvoice::FreeEverydayRules();
    ConsoleTest::TearDown();
  }
  // The voice works in its own one-byte encoding: the UTF-8 text is converted on the way in and
  // the result on the way out. Runs of spaces shrink to one but do not vanish, hence expected
  // texts such as "centavos .".
  static std::string Read(const char* utf8) { return Squeezed(U(ptvoice::NormalizeText(T(utf8)))); }
};

struct Case {
  const char* text;   // UTF-8
  const char* words;  // UTF-8, runs of spaces as one
};

// The surroundings decide many readings. A point after an abbreviation stays when it ends the text
// or a capital follows ("etc. Depois"), and goes in "etc. e tal". Roman numerals are ordinal in
// the small cases (II, III, V) and cardinal in XVI and XXI, while "eu vi" and "Vitamina C" are not
// numerals. A slash makes a date in 25/12, a fraction in 3/4, and is read as "barra" when day and
// month are impossible, as in 32/13/2020.
TEST_F(EverydayTest, ReadsEverydayTextAsABrazilianReaderSaysIt) {
  // In money a single decimal counts tens of centavos, so 12,5 is twelve reais and fifty. Whole
  // millions and billions take "de" before the currency; "2 mil" does not.
  const Case cases[] = {
      // money
      {"R$ 5,50", "cinco reais e cinqüenta centavos"},
      {"R$ 1.234,56", "mil duzentos e trinta e quatro reais e cinqüenta e seis centavos"},
      {"R$ 1,00", "um real"},
      {"R$0,99", "noventa e nove centavos"},
      {"R$ 1.000.000", "um milhão de reais"},
      {"R$ 2 mil", "dois mil reais"},
      {"R$ 3 bi", "três bilhões de reais"},
      {"US$ 10", "dez dólares"},
      {"€ 3", "três euros"},
      {"£ 2", "duas libras"},
      {"custa R$ 12,5.", "custa doze reais e cinqüenta centavos ."},
      // dates
      {"18/12/2026", "dezoito de dezembro de dois mil e vinte e seis"},
      {"1º/5/2024", "primeiro de maio de dois mil e vinte e quatro"},
      {"31/01/99", "trinta e um de janeiro de noventa e nove"},
      {"2026-12-18", "dezoito de dezembro de dois mil e vinte e seis"},
      {"até 25/12", "até vinte e cinco de dezembro"},
      {"5 de jan.", "cinco de janeiro."},
      {"5 de jan. de 2024", "cinco de janeiro de dois mil e vinte e quatro"},
      {"em out/2025", "em outubro barra dois mil e vinte e cinco"},
      {"32/13/2020", "trinta e dois barra treze barra dois mil e vinte"},
      // times
      {"8h", "oito horas"},
      {"1h", "uma hora"},
      {"20h15", "vinte horas e quinze minutos"},
      {"21h01min", "vinte e uma horas e um minuto"},
      {"7:05", "sete horas e cinco minutos"},
      {"às 14h30.", "às quatorze horas e trinta minutos ."},
      // percentages and units
      {"3,5%", "três vírgula cinco por cento"},
      {"15 %", "quinze por cento"},
      {"100 km/h", "cem quilômetros por hora"},
      {"1 km", "um quilômetro"},
      {"5 kg", "cinco quilos"},
      {"2,5 kg", "dois vírgula cinco quilos"},
      {"250 ml", "duzentos e cinqüenta mililitros"},
      {"30 °C", "trinta graus Celsius"},
      {"-5 °C", "menos cinco graus Celsius"},
      {"2 GB", "dois gigabytes"},
      {"2 h", "duas horas"},
      {"20 km. de lá", "vinte quilômetros de lá"},
      {"5 mil", "cinco mil"},
      // ordinals and roman numerals
      {"1º", "primeiro"},
      {"2ª", "segunda"},
      {"século XXI", "século vinte e um"},
      {"século V", "século quinto"},
      {"capítulo III", "capítulo terceiro"},
      {"Dom Pedro II", "Dom Pedro segundo"},
      {"Bento XVI", "Bento dezesseis"},
      {"Vitamina C", "Vitamina sê"},
      {"eu vi", "eu vi"},
      // years, big, negative numbers and fractions
      {"1500", "mil e quinhentos"},
      {"2000", "dois mil"},
      {"2024", "dois mil e vinte e quatro"},
      {"1999", "mil novecentos e noventa e nove"},
      {"1.000.000", "um milhão"},
      {"1.000.021", "um milhão e vinte e um"},
      {"3 mil", "três mil"},
      {"-5", "menos cinco"},
      {"1/4", "um quarto"},
      {"3/4", "três quartos"},
      {"1/2 xícara", "um meio xícara"},
      // numbered references and abbreviations
      {"nº 12", "número doze"},
      {"Nº 3", "número três"},
      {"art. 5º", "artigo quinto"},
      {"O Sr. Lima e a Sra. Ana", "O senhor Lima e a senhora Ana"},
      {"Dr. Paulo e Dra. Rita", "doutor Paulo e doutora Rita"},
      {"Prof. Ana", "professor Ana"},
      {"na av. Brasil", "na avenida Brasil"},
      {"tel. 3333-4444", "telefone três três três três traço quatro quatro quatro quatro"},
      {"pág. 3", "página três"},
      {"frutas, legumes etc.", "frutas, legumes etcétera."},
      {"etc. e tal", "etcétera e tal"},
      {"etc. Depois", "etcétera. Depois"},
      // acronyms
      {"o CPF", "o sêpêéfe"},
      {"o INSS paga", "o í êne ésse ésse paga"},
      {"o IBGE", "o í bê jê é"},
      {"a OAB", "a ó á bê"},
      {"a ONU", "a ônu"},
      {"a FIFA", "a FIFA"},
      {"os EUA", "os é ú á"},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every text that reads
  // wrongly.
  for (const Case& c : cases) EXPECT_EQ(Read(c.text), c.words) << "text: " << c.text;
}

// These look like the cases above but must escape those rules. Groups joined by a hyphen are read
// digit by digit, so 10-20 is no range; "8h" inside an address is a figure and a letter, not an
// hour; "mar." without a day before it is no month; and INSS is not spelled out when the whole
// line is in capitals.
TEST_F(EverydayTest, LeavesTelephonesAddressesAndPlainNumbersAsTheyWereRead) {
  const Case cases[] = {
      {"(21) 2555-1234", "(vinte e um ) dois cinco cinco cinco traço um dois três quatro"},
      {"ligue 0800-123-4567", "ligue zero oito zero zero traço um dois três traço quatro cinco seis sete"},
      {"www.gov.br/2024/05", "dábliudábliudábliu ponto gov ponto bêérre barra dois mil e vinte e quatro barra zero cinco"},
      {"fulano@exemplo.com.br", "fulano arrôba exemplo ponto com ponto bêérre"},
      {"https://g1.globo.com/8h", "agátêtêpêésse: barra barra jêum ponto globo ponto com barra oito agá"},
      {"Comprei 3 livros e 12 cadernos", "Comprei três livros e doze cadernos"},
      {"3,14", "três vírgula quatorze"},
      {"o mar. Depois", "o mar. Depois"},
      {"10-20", "um zero traço dois zero"},
      {"NOTÍCIAS DO INSS HOJE", "NOTÍCIAS DO INSS HOJE"},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.text), c.words) << "text: " << c.text;
}

// A failed load also drops the rules that were in place, so "R$" falls back to its letter and
// sign. Plain numbers such as 2024 do not depend on the file and still read whole.
TEST_F(EverydayTest, WithoutItsRulesFileTheVoiceReadsFiguresOneByOne) {
  EXPECT_FALSE(ptvoice::LoadEverydayRules(settings_.dir().path() + "/missing.nor"));
  EXPECT_EQ(Read("R$ 5"), "érre cifrão cinco");
  EXPECT_EQ(Read("2024"), "dois mil e vinte e quatro");
}

// Gender shows in the units and in the hundreds: 22 becomes "vinte e duas" and 200 "duzentas".
// Readings such as "duas libras" need these forms.
TEST_F(EverydayTest, CountsInTheFeminine) {
  EXPECT_EQ(ptvoice::CountWords(1, true), "uma");
  EXPECT_EQ(ptvoice::CountWords(22, true), "vinte e duas");
  EXPECT_EQ(ptvoice::CountWords(200, true), "duzentas");
  EXPECT_EQ(ptvoice::CountWords(2, false), "dois");
}

}  // namespace
