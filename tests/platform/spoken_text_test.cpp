// UTF-8 from outside as the program's Windows-1252 text: what the code page lacks is said,
// never dropped and never a question mark.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/spoken_text.h"
#include "platform/text_encoding.h"

namespace {

class SpokenTextTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* data = std::getenv("KALIMO_TEST_DATA");
    platform::SetSymbolNamesFile(std::string(data ? data : "share/kalimo") + "/simbolos.txt");
  }
  void TearDown() override { platform::SetSymbolNamesFile(""); }

  // UTF-8 in, the Windows-1252 result shown as UTF-8 with runs of spaces as one.
  static std::string Spoken(const std::string& utf8) {
    const std::string utf8Out = platform::Cp1252ToUtf8(platform::Utf8ToSpokenCp1252(utf8));
    std::string out;
    for (char c : utf8Out) {
      if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
      out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  }
};

TEST_F(SpokenTextTest, SaysWhatWindows1252Lacks) {
  const struct {
    const char* utf8;
    const char* spoken;
  } cases[] = {
      // the code page's own characters pass as they are
      {"Ação e € 5 — “já”", "Ação e € 5 — “já”"},
      // Latin letters lose only their mark
      {"Ştefan Łukasz Đorđe Dvořák", "Stefan Lukasz Dorde Dvorák"},
      {"e\xCC\x81 cafe\xCC\x81", "é café"},  // a letter and a combining mark
      // emoji and symbols by their CLDR names, presentation selectors and joiners passed over
      {"Bom dia 😀", "Bom dia rosto risonho"},
      {"Ok 👍🏽!", "Ok polegar para cima: pele morena!"},
      {"❤️ Brasil", "coração vermelho Brasil"},
      {"→ próximo", "seta apontando para a direita próximo"},
      // a run of another script named once
      {"Москва и Санкт-Петербург, Rússia", "texto em cirílico, Rússia"},
      {"北京 é a capital", "texto em chinês é a capital"},
      {"東京はとても大きい", "texto em japonês"},
      {"Ελλάδα", "texto em grego"},
      {"서울", "texto em coreano"},
      // spaces and dashes of other widths, full-width forms and ligatures
      {"a\xE2\x80\x83" "b\xE2\x80\x90" "c ｆｉｍ ﬁm", "a b-c fim fim"},
      {"\xE2\x80\x8Bzero", "zero"},
      {"abc\xFF", "abc"},  // a malformed byte says nothing
  };
  for (const auto& c : cases) EXPECT_EQ(Spoken(c.utf8), c.spoken) << c.utf8;
}

TEST_F(SpokenTextTest, WithoutTheNamesTableASymbolIsStillSaid) {
  platform::SetSymbolNamesFile("/nonexistent/simbolos.txt");
  EXPECT_EQ(Spoken("oi 😀"), "oi símbolo");
  EXPECT_EQ(Spoken("Ştefan"), "Stefan");
}

}  // namespace
