// The voice's own resource files as installed by the build: they load, the rules give the
// phones of Brazilian Portuguese, and the prosody makes questions rise and statements fall.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ptvoice/normalize.h"
#include "ptvoice/pronunciation.h"
#include "ptvoice/prosody.h"
#include "ptvoice_fixture.h"

namespace {

using ptvoice_testing::Joined;
using ptvoice_testing::T;

class VoiceDataTest : public testing_support::ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    const std::string stem = ptvoice_testing::VoiceDataDir() + "portug";
    ASSERT_TRUE(ptvoice::LoadPronunciation(stem + ".nrl", stem + ".exc"));
    ASSERT_TRUE(ptvoice::LoadAbbreviations(stem + ".abr"));
    ASSERT_TRUE(ptvoice::LoadProsody(stem + ".pro"));
    ASSERT_TRUE(ptvoice::LoadDiphoneList(stem + ".dfn"));
  }
  void TearDown() override {
    ptvoice::FreePhoneRules();
    ptvoice::FreeDiphoneList();
    ptvoice::ResetProsody();
    ConsoleTest::TearDown();
  }

  // The phones of one word as the voice says it, space-separated.
  static std::string WordPhones(const std::string& utf8) {
    const auto phones = ptvoice::BuildPhoneList({"555|" + T(utf8)});
    std::string out;
    for (size_t i = 1; i + 2 < phones.size(); ++i) out += (out.empty() ? "" : " ") + phones[i];
    return out;
  }

  static std::vector<std::string> Lines(const std::string& utf8) {
    const auto phones = ptvoice::BuildPhoneList(
        ptvoice::AssignContours(ptvoice::ClassifyWords(ptvoice::NormalizeText(T(utf8))), true));
    return ptvoice::BuildMbrolaLines(phones, 1.0, 0.8);
  }
};

TEST_F(VoiceDataTest, EveryPhoneOfTheSetBeginsAndEndsSomeDiphone) {
  const char* phones[] = {"_", "a", "@", "e", "eh", "i", "o", "oh", "u", "an", "en", "in", "on", "un",
                          "y", "w", "p", "b", "t", "d", "k", "g", "f", "v", "s", "z", "x", "j",
                          "m", "n", "nh", "l", "lh", "r", "rr", "r2", "s2", "tch", "dj"};
  for (const char* phone : phones) {
    EXPECT_TRUE(ptvoice::HasDiphone("_", phone)) << phone;
    EXPECT_TRUE(ptvoice::HasDiphone(phone, "_")) << phone;
  }
  // The phones the rules write are all of the set.
  const std::string rules = ptvoice_testing::VoiceDataDir() + "portug.nrl";
  std::ifstream file(rules, std::ios::binary);
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == ';') continue;
    const size_t equals = line.find('=', line.find(')'));
    if (equals == std::string::npos) continue;
    std::string written = line.substr(equals + 1, line.find('|', equals) - equals - 1);
    size_t start = 0;
    while (start < written.size()) {
      size_t end = written.find('&', start);
      if (end == std::string::npos) end = written.size();
      const std::string phone = written.substr(start, end - start);
      EXPECT_NE(std::find(std::begin(phones), std::end(phones), phone), std::end(phones)) << line;
      start = end + 1;
    }
  }
}

TEST_F(VoiceDataTest, RulesGiveThePhonesOfBrazilianPortuguese) {
  struct Case {
    const char* word;
    const char* phones;
  };
  const Case cases[] = {
      {"casa", "k >a z @"},
      {"carro", "k >a rr u"},
      {"rato", "rr >a t u"},
      {"honra", ">on rr @"},
      {"mar", "m >a r2"},
      {"porta", "p >oh r2 t @"},  // open o from the exception words
      {"pasta", "p >a s2 t @"},
      {"mesmo", "m >e z m u"},
      {"tia", "tch >i @"},
      {"dia", "dj >i @"},
      {"cidade", "s i d >a dj i"},
      {"noite", "n >o y tch i"},
      {"chuva", "x >u v @"},
      {"hoje", ">o j i"},
      {"filho", "f >i lh u"},
      {"banho", "b >an nh u"},
      {"campo", "k >an m p u"},
      {"tempo", "t >en m p u"},
      {"gente", "j >en y tch i"},
      {"mundo", "m >un d u"},
      {"fim", "f >in"},
      {"bom", "b >on"},
      {"falam", "f >a l an w"},
      {"também", "t an m b >en y"},
      {"mãe", "m >an y"},
      {"pão", "p >an w"},
      {"lições", "l i s >on y s2"},
      {"quando", "k w >an d u"},
      {"guerra", "g >eh rr @"},
      {"água", ">a g w @"},
      {"Brasil", "b r a z >i w"},
      {"papel", "p a p >eh w"},
      {"exame", "e z >a m i"},
      {"texto", "t >e s2 t u"},
      {"táxis", "t >a k s i s2"},
      {"cinqüenta", "s in k w >en y t @"},
      {"você", "v o s >e"},
      {"avó", "a v >oh"},
      {"luz", "l >u s2"},
  };
  for (const Case& c : cases) EXPECT_EQ(WordPhones(c.word), c.phones) << c.word;
}

TEST_F(VoiceDataTest, AbbreviationsTheUserMeets) {
  EXPECT_EQ(ptvoice_testing::Squeezed(ptvoice_testing::U(ptvoice::NormalizeText(
                T("O Sr. Lima e a Dra. Ana moram na Av. Paulista, pág. 3, tel. 5555-1234, 20 km. de lá.")))),
            "O senhor Lima e a doutora Ana moram na avenida Paulista, página três , telefone cinco cinco cinco "
            "cinco traço um dois três quatro , vinte quilômetros de lá.");
}

TEST_F(VoiceDataTest, SpeakingOsAmigosVoicesTheS) {
  const auto lines = Lines("os amigos");
  const auto os = std::find(lines.begin(), lines.end(), ";os");
  ASSERT_NE(os, lines.end()) << Joined(lines);
  ASSERT_GE(std::distance(os, lines.end()), 3) << Joined(lines);
  EXPECT_TRUE(os[1].starts_with("u ")) << Joined(lines);
  EXPECT_TRUE(os[2].starts_with("z ")) << Joined(lines);
}

// Pitch targets of the words' phones, in order (pauses left out).
std::vector<int> Targets(const std::vector<std::string>& lines) {
  std::vector<int> targets;
  bool inWord = false;
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    if (line.front() == ';') {
      inWord = line.size() > 1 && std::string(" ,.:;!?()-").find(line[1]) == std::string::npos;
      continue;
    }
    char phone[16];
    int duration = 0, position = 0, hertz = 0;
    if (inWord && std::sscanf(line.c_str(), "%15s %d %d %d", phone, &duration, &position, &hertz) == 4) {
      targets.push_back(hertz);
    }
  }
  return targets;
}

TEST_F(VoiceDataTest, QuestionsEndRisingAndStatementsFalling) {
  struct Sentence {
    const char* text;
    bool question;
  };
  const Sentence sentences[] = {
      {"Google - o que você deseja buscar?", true},
      {"Mais buscas?", true},
      {"Não consegui achar o que você procurava.", false},
      {"Você quer restringir a busca aos sites brasileiros?", true},
      {"Quantas páginas de resultados você quer?", true},
      {"Até a próxima, pessoal!", false},
      {"O computador não está ligado à Internet.", false},
      {"Texto inicial da página: a cidade de São Paulo tem doze milhões de habitantes.", false},
      {"Qual é o endereço do Dr. Silva na Av. Paulista?", true},
      {"Abrindo a página no navegador, aguarde um momento.", false},
  };
  for (const Sentence& s : sentences) {
    const std::vector<int> targets = Targets(Lines(s.text));
    ASSERT_GE(targets.size(), 3u) << s.text;
    const auto [low, high] = std::minmax_element(targets.begin(), targets.end());
    EXPECT_LT(*low, *high) << s.text;  // not flat
    if (s.question) {
      EXPECT_EQ(targets.back(), *high) << s.text;
      EXPECT_GT(targets.back(), targets[targets.size() - 2]) << s.text;
    } else {
      EXPECT_EQ(targets.back(), *low) << s.text;
      EXPECT_LT(targets.back(), targets[targets.size() - 2]) << s.text;
    }
  }
}

}  // namespace
