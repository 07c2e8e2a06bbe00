// The voice's own resource files as installed by the build: they load, the rules give the
// phones of Brazilian Portuguese, and the prosody makes questions rise and statements fall.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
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
  const std::vector<std::string> phones = {
      "_", "a", "@", "e", "eh", "i", "o", "oh", "u", "u2", "i2", "an", "en", "in", "on", "un", "y", "w", "wn", "yn",
      "p", "b", "t", "d", "k", "g", "f", "v", "s", "z", "x", "j", "m", "n", "nh", "l", "lh", "r", "rc", "rr",
      "r2", "s2", "tch", "dj"};
  // The nasal glides of -ão, -ãe and -õe are said only after their own nasal vowels (the
  // rules write them together), so the database holds no diphone into them from a pause.
  const std::map<std::string, std::vector<std::string>> glideVowels = {{"wn", {"an"}}, {"yn", {"an", "on"}}};
  for (const std::string& phone : phones) {
    EXPECT_TRUE(ptvoice::HasDiphone(phone, "_")) << phone;
    const auto glide = glideVowels.find(phone);
    if (glide == glideVowels.end()) {
      EXPECT_TRUE(ptvoice::HasDiphone("_", phone)) << phone;
      continue;
    }
    for (const std::string& vowel : glide->second) {
      EXPECT_TRUE(ptvoice::HasDiphone(vowel, phone)) << vowel << "-" << phone;
    }
  }
  // The phones the rules write are all of the set, and a glide follows one of its vowels.
  const std::string rules = ptvoice_testing::VoiceDataDir() + "portug.nrl";
  std::ifstream file(rules, std::ios::binary);
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == ';') continue;
    const size_t equals = line.find('=', line.find(')'));
    if (equals == std::string::npos) continue;
    std::string written = line.substr(equals + 1, line.find('|', equals) - equals - 1);
    std::string before;
    size_t start = 0;
    while (start < written.size()) {
      size_t end = written.find('&', start);
      if (end == std::string::npos) end = written.size();
      std::string phone = written.substr(start, end - start);
      if (!phone.empty() && phone.front() == '>') phone.erase(0, 1);
      if (!phone.empty() && static_cast<unsigned char>(phone.front()) == 168) phone.erase(0, 1);
      EXPECT_NE(std::find(phones.begin(), phones.end(), phone), phones.end()) << line;
      const auto glide = glideVowels.find(phone);
      if (glide != glideVowels.end()) {
        EXPECT_NE(std::find(glide->second.begin(), glide->second.end(), before), glide->second.end()) << line;
      }
      before = phone;
      start = end + 1;
    }
  }
}

TEST_F(VoiceDataTest, RulesGiveThePhonesOfBrazilianPortuguese) {
  // "¨" ends the stressed syllable's lengthening before a final unstressed vowel or the glide
  // of a falling diphthong.
  struct Case {
    const char* word;
    const char* phones;
  };
  const Case cases[] = {
      {"casa", "k >a z ¨@"},
      {"carro", "k >a rr ¨u2"},
      {"rato", "rr >a t ¨u2"},
      {"honra", ">on rr ¨@"},
      {"mar", "m >a r2"},
      {"porta", "p >oh r t ¨@"},  // open o from the exception words; a tap before a consonant
      {"pasta", "p >a s2 t ¨@"},
      {"mesmo", "m >e z m ¨u2"},
      {"desde", "d >e z dj ¨i2"},
      {"rasgo", "rr >a z g ¨u2"},
      {"tia", "tch >i ¨@"},
      {"dia", "dj >i ¨@"},
      {"cidade", "s i d >a dj ¨i2"},
      {"noite", "n >o ¨y tch ¨i2"},
      {"chuva", "x >u v ¨@"},
      {"hoje", ">o j ¨i2"},
      {"filho", "f >i lh ¨u2"},
      {"banho", "b >an nh ¨u2"},
      {"campo", "k >an m p ¨u2"},
      {"tempo", "t >en m p ¨u2"},
      {"gente", "j >en tch ¨i2"},
      {"mundo", "m >un d ¨u2"},
      {"fim", "f >in"},
      {"bom", "b >on"},
      {"falam", "f >a l ¨an wn"},  // an unstressed final -am is not lengthened
      {"homem", ">o m ¨en"},
      {"horário", "o r >a r y ¨u2"},  // after the stress, i and u before the final vowel are glides
      {"série", "s >eh r y ¨i2"},
      {"árdua", ">a r d w ¨@"},
      {"nível", "n >i v ¨e w"},     // an open e or o after the stress is closed
      {"ônibus", ">o n ¨i b u s2"},  // the stress's lengthening ends at the next vowel
      {"página", "p >a j ¨i n ¨@"},
      {"rio", "rr >i ¨u2"},  // a stressed i stays a vowel
      {"saída", "s a >i d ¨@"},
      {"também", "t an m b >en"},
      {"mãe", "m >an yn"},
      {"pão", "p >an wn"},
      {"lições", "l i s >on yn s2"},
      {"quando", "k w >an d ¨u2"},
      {"guerra", "g >eh rr ¨@"},
      {"água", ">a g w ¨@"},
      {"Brasil", "b rc a z >i w"},
      {"livro", "l >i v rc ¨u2"},
      {"papel", "p a p >eh w"},
      {"exame", "e z >a m ¨i2"},
      {"texto", "t >e s2 t ¨u2"},
      {"táxis", "t >a k s ¨i s2"},
      {"cinqüenta", "s in k w >en t ¨@"},
      {"você", "v o s >e"},
      {"avó", "a v >oh"},
      {"luz", "l >u s2"},
      {"e", "i"},
      {"a", "a"},
      {"da", "d a"},
  };
  for (const Case& c : cases) EXPECT_EQ(ptvoice_testing::U(WordPhones(c.word)), c.phones) << c.word;
}

TEST_F(VoiceDataTest, AbbreviationsTheUserMeets) {
  EXPECT_EQ(ptvoice_testing::Squeezed(ptvoice_testing::U(ptvoice::NormalizeText(
                T("O Sr. Lima e a Dra. Ana moram na Av. Paulista, pág. 3, tel. 5555-1234, 20 km. de lá.")))),
            "O senhor Lima e a doutora Ana moram na avenida Paulista, página três , telefone cinco cinco cinco "
            "cinco traço um dois três quatro , vinte quilômetros de lá.");
}

// A final s is voiced before a vowel and before a voiced consonant of the next word, and
// stays voiceless before a voiceless one and before the strong r.
TEST_F(VoiceDataTest, AFinalSIsVoicedBeforeAVoicedSound) {
  const struct {
    const char* words;
    const char* finalPhone;
  } cases[] = {
      {"dois mil", "z"},     {"os dados", "z"},    {"mais bonito", "z"},  {"os gatos", "z"},
      {"as vacinas", "z"},   {"os jogos", "z"},    {"os nomes", "z"},     {"os lados", "z"},
      {"os dias", "z"},      {"os amigos", "z"},   {"dez pessoas", "s2"},   {"os pratos", "s2"},
      {"os times", "s2"},    {"os carros", "s2"},  {"os filhos", "s2"},   {"os sapos", "s2"},
      {"os rios", "s2"},     {"luz da lua", "z"},  {"os, dados", "s2"},   {"dois", "s2"},
  };
  for (const auto& c : cases) {
    const auto phones = ptvoice::BuildPhoneList(
        ptvoice::AssignContours(ptvoice::ClassifyWords(ptvoice::NormalizeText(T(c.words))), true));
    const auto firstWord = std::find_if(phones.begin(), phones.end(), [](const std::string& line) {
      const size_t bar = line.find('|');
      return line.starts_with(";") && bar != std::string::npos && bar + 1 < line.size();
    });
    const auto wordEnd = std::find(firstWord, phones.end(), "");
    ASSERT_NE(wordEnd, phones.end()) << c.words;
    EXPECT_EQ(wordEnd[-1], c.finalPhone) << c.words << ": " << Joined(phones);
  }
}

TEST_F(VoiceDataTest, SpeakingOsAmigosVoicesTheS) {
  const auto lines = Lines("os amigos");
  const auto os = std::find(lines.begin(), lines.end(), ";os");
  ASSERT_NE(os, lines.end()) << Joined(lines);
  ASSERT_GE(std::distance(os, lines.end()), 3) << Joined(lines);
  EXPECT_TRUE(os[1].starts_with("u2 ")) << Joined(lines);
  EXPECT_TRUE(os[2].starts_with("z ")) << Joined(lines);
}

// Pitch targets of the words' phones, in order (pauses left out).
struct Target {
  int hertz = 0;
  bool stressed = false;  // the target of a stressed phone (at 80% of it)
  int word = 0;           // the word's number in the sentence
};

std::vector<Target> Targets(const std::vector<std::string>& lines) {
  std::vector<Target> targets;
  bool inWord = false;
  int words = 0;
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    if (line.front() == ';') {
      inWord = line.size() > 1 && std::string(" ,.:;!?()-").find(line[1]) == std::string::npos;
      words += inWord;
      continue;
    }
    char phone[16];
    int duration = 0, position = 0, hertz = 0;
    if (inWord && std::sscanf(line.c_str(), "%15s %d %d %d", phone, &duration, &position, &hertz) == 4) {
      targets.push_back({hertz, position == 80, words});
    }
  }
  return targets;
}

// A question rises at its last stressed syllable, to its highest pitch, at least a fifth
// above the sentence's middle, and what follows stays at or above that middle (Brazilian yes/no
// questions fall only a little after the rise); a statement falls to its lowest at the end.
TEST_F(VoiceDataTest, QuestionsRiseAtTheLastStressAndStatementsEndFalling) {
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
    const std::vector<Target> targets = Targets(Lines(s.text));
    ASSERT_GE(targets.size(), 3u) << s.text;
    std::vector<int> hertz;
    for (const Target& t : targets) hertz.push_back(t.hertz);
    const auto [low, high] = std::minmax_element(hertz.begin(), hertz.end());
    EXPECT_LT(*low, *high) << s.text;  // not flat
    std::vector<int> sorted = hertz;
    std::sort(sorted.begin(), sorted.end());
    const int median = sorted[sorted.size() / 2];
    if (s.question) {
      // the last word's stressed target
      const auto nucleus = std::find_if(targets.rbegin(), targets.rend(), [&](const Target& t) {
        return t.stressed && t.word == targets.back().word;
      });
      ASSERT_NE(nucleus, targets.rend()) << s.text;
      EXPECT_EQ(nucleus->hertz, *high) << s.text;
      EXPECT_GE(nucleus->hertz * 100, median * 120) << s.text;
      EXPECT_GT(nucleus->hertz, std::next(nucleus)->hertz) << s.text;  // a rise into it
      for (auto after = nucleus.base(); after != targets.end(); ++after) EXPECT_GE(after->hertz, median) << s.text;
    } else {
      EXPECT_EQ(hertz.back(), *low) << s.text;
      EXPECT_LT(hertz.back(), hertz[hertz.size() - 2]) << s.text;
    }
  }
}

}  // namespace
