// The dialogue's spine on the headless console, with the search pointed at a local server.
#include "app/startup.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ui/message_table.h"
#include "app/messages.h"
#include "console/console_fixture.h"
#include "net/local_server.h"
#include "platform/audio.h"
#include "platform/audio_capture.h"
#include "platform/backend.h"
#include "platform/headless_backend.h"
#include "platform/paths.h"
#include "settings/ini.h"
#include "speech/state.h"

namespace {

using testing_support::ConsoleTest;

const std::string kInic = "Acesso r\xE1pido ao Google - v.";
const std::string kPrompt = "Google - o que voc\xEA deseja buscar?";
const std::string kBrazil = "Busco s\xF3 no Brasil? ";
const std::string kLevel = "N\xEDvel da pesquisa, de 1 a 4? ";
const std::string kNotFound = "N\xE3o consegui achar o que voc\xEA procurava.";

// A page of eight results as the service sends it.
std::string FullPage() {
  std::string results;
  for (int n = 1; n <= 8; ++n) {
    if (!results.empty()) results += ",";
    results += "{\"url\":\"http://r" + std::to_string(n) + ".br/\",\"title\":\"T\",\"content\":\"C\"}";
  }
  return "HTTP/1.0 200 OK\r\n\r\nresponse({\"responseData\": {\"results\":[" + results +
         "]}, \"responseDetails\": null, \"responseStatus\": 200})";
}

class SpineTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    platform::UseCaptureAudio();
    platform::CaptureClear();
    settings_.UserIni("[TAVIREL]\nSERVICO=GOOGLE\nSERVIDOR=127.0.0.1\nPORTA=" + std::to_string(server_.Port()) + "\n");
    // Speech needs the installed data (the synthesizer's units and its settings).
    settings::ResetIniDefaultsFile();
  }
  // The greeting, then a clear screen for the search.
  void Start() {
    app::StartUp();
    console::ClrScr();
  }
  void TearDown() override {
    platform::UseSdlAudio();
    ConsoleTest::TearDown();
  }
  // The row that holds text, searching from the top.
  int RowOf(const std::string& text) {
    for (int r = 1; r <= 25; ++r) {
      if (Row(r).find(text) != std::string::npos) return r;
    }
    return 0;
  }
  std::vector<std::string> Requests() { return server_.Requests(); }

  testserver::LocalServer server_;
};

TEST_F(SpineTest, StartUpGreetsOnTheFirstRowsAndLeavesTheCursorOnRow4) {
  app::StartUp();
  EXPECT_EQ(RowText(1), kInic + "1.0");
  EXPECT_EQ(RowText(2), "Limitado a 100 pesquisas por dia.");
  EXPECT_EQ(RowText(3), "");
  EXPECT_EQ(console::WhereY(), 4);
  EXPECT_EQ(console::WhereX(), 1);
  EXPECT_EQ(platform::HeadlessTitle(), "Tavirel");
  // The greeting and the version on blue, the notice on black.
  EXPECT_EQ(platform::HeadlessBackground(1, 1), 1);
  EXPECT_EQ(platform::HeadlessBackground(31, 1), 1);
  EXPECT_EQ(platform::HeadlessBackground(1, 2), 0);
  // Without TAVIRELDIR the messages are looked for in the installed data.
  EXPECT_EQ(speech::MessageDir, "c:\\tesmar\\som\\tavirel\\");
}

TEST_F(SpineTest, SoundDirectoryComesFromTheSettings) {
  settings_.UserIni("[TAVIREL]\nTAVIRELDIR=/opt/sons/tavirel\n");
  settings::ResetIniDefaultsFile();
  app::StartUp();
  EXPECT_EQ(speech::MessageDir, "/opt/sons/tavirel\\");
}

TEST_F(SpineTest, EmptyQueryEndsTheSearchSilently) {
  Start();
  platform::HeadlessType("\r");
  app::SearchOnce();
  EXPECT_EQ(RowText(1), kPrompt);
  EXPECT_EQ(platform::HeadlessBackground(1, 1), 1);
  EXPECT_EQ(RowText(2), "");
  EXPECT_EQ(RowText(3), "");
  EXPECT_EQ(console::WhereY(), 3);
  EXPECT_TRUE(Requests().empty());
}

TEST_F(SpineTest, EscAtTheBrazilQuestionGivesUpOnTheSameRow) {
  Start();
  platform::HeadlessType("gatos\r\x1b");
  app::SearchOnce();
  EXPECT_EQ(RowText(2), "gatos");
  EXPECT_EQ(RowText(3), kBrazil + "Desistiu");
  EXPECT_EQ(console::WhereY(), 4);
  EXPECT_TRUE(Requests().empty());
}

TEST_F(SpineTest, LevelAnswersBelowOneGiveUp) {
  Start();
  for (const char* answer : {"", "0", "-1", "abc", "  "}) {
    console::ClrScr();
    platform::HeadlessType(std::string("gatos\rn") + answer + "\r");
    app::SearchOnce();
    EXPECT_EQ(RowText(3), "Busco s\xF3 no Brasil? n") << '"' << answer << '"';
    std::string expected = kLevel + answer;
    while (expected.back() == ' ') expected.pop_back();
    EXPECT_EQ(RowText(4), expected) << '"' << answer << '"';
    EXPECT_EQ(RowText(5), "Desistiu") << '"' << answer << '"';
  }
  EXPECT_TRUE(Requests().empty());
}

TEST_F(SpineTest, BrazilAnswerDecidesThePrefixAndNothingFoundIsSaid) {
  Start();
  struct Case {
    const char* key;
    bool prefixed;
  } cases[] = {{"s", true}, {"S", true}, {"n", false}, {"\r", false}, {"x", false}};
  size_t seen = 0;
  for (const Case& c : cases) {
    console::ClrScr();
    platform::HeadlessType(std::string("gatos\r") + c.key + "2x\r");
    app::SearchOnce();
    EXPECT_EQ(RowText(5), kNotFound) << c.key;
    ASSERT_TRUE(server_.WaitForConnections(static_cast<int>(seen + 1)));
    const std::vector<std::string> requests = Requests();
    ASSERT_EQ(requests.size(), seen + 1) << c.key;
    const std::string& request = requests[seen++];
    EXPECT_NE(request.find(c.prefixed ? "q=site%3Abr" : "q=gatos"), std::string::npos) << request;
  }
}

TEST_F(SpineTest, TheOriginalServicesRefusalIsFollowedByNothingFound) {
  Start();
  server_.QueueBytes("HTTP/1.0 200 OK\r\n\r\nresponse({\"responseData\": null, \"responseDetails\": \"Suspected "
                     "Terms of Service Abuse\", \"responseStatus\": 403})");
  platform::HeadlessType("gatos\rn1\r");
  app::SearchOnce();
  const int refused = RowOf("A google recusou seu pedido.");
  ASSERT_GT(refused, 0);
  EXPECT_EQ(RowText(refused + 1), kNotFound);
}

TEST_F(SpineTest, LevelAboveFourFetchesFourPages) {
  Start();
  for (int i = 0; i < 6; ++i) server_.QueueBytes(FullPage());
  // Esc for the result menu, typed when it waits: the tone after each page drops type-ahead.
  platform::HeadlessType("gatos\rn9\r");
  platform::HeadlessTypeWhenIdle("\x1b");
  app::SearchOnce();
  EXPECT_EQ(Requests().size(), 4u);
}

TEST_F(SpineTest, ClearFromLineKeepsTheRowsAbove) {
  Start();
  for (int r = 1; r <= 25; ++r) {
    console::GotoXY(1, r);
    console::Write("linha " + std::to_string(r));
  }
  app::ClearFromLine(2);
  EXPECT_EQ(RowText(1), "linha 1");
  for (int r = 2; r <= 25; ++r) EXPECT_EQ(RowText(r), "") << r;
  EXPECT_EQ(console::WhereX(), 1);
  EXPECT_EQ(console::WhereY(), 2);

  console::GotoXY(1, 25);
  console::Write("fim");
  app::ClearFromLine(30);
  EXPECT_EQ(RowText(25), "fim");
  EXPECT_EQ(console::WhereY(), 25);
}

TEST_F(SpineTest, ClosingQuestionEndsOnAnyAnswerButS) {
  // Each answer is typed when the program waits for it: the closing question drops type-ahead.
  EXPECT_EXIT(
      {
        platform::HeadlessTypeWhenIdle("\r");
        platform::HeadlessTypeWhenIdle("n");
        app::RunProgram();
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        for (const char* answer : {"\r", "s", "\r", "S", "\r", "\x1b"}) platform::HeadlessTypeWhenIdle(answer);
        app::RunProgram();
      },
      ::testing::ExitedWithCode(0), "");
  // Keys typed right after the closing "s" are the next query's: nothing of them is dropped.
  // The program ends through exit, so what it asked the service is told on the way out.
  static testserver::LocalServer* service = nullptr;
  service = &server_;
  EXPECT_EXIT(
      {
        platform::HeadlessTypeWhenIdle("\r");
        platform::HeadlessTypeWhenIdle("sgatos\r");
        platform::HeadlessTypeWhenIdle("n");
        platform::HeadlessTypeWhenIdle("1\r");
        platform::HeadlessTypeWhenIdle("n");
        std::atexit([] {
          for (const std::string& request : service->Requests()) {
            if (request.find("q=gatos") != std::string::npos) std::fputs("asked for gatos", stderr);
          }
        });
        app::RunProgram();
      },
      ::testing::ExitedWithCode(0), "asked for gatos");
}

// Help at a one-key question is no answer: the help below it, then the question again.
TEST_F(SpineTest, HelpAtTheBrazilQuestionIsNoAnswer) {
  Start();
  platform::HeadlessType("gatos\r");
  platform::HeadlessPress(platform::vk::kF1 + 1);  // F2
  platform::HeadlessType("\x1b");
  app::SearchOnce();
  EXPECT_EQ(RowText(2), "gatos");
  EXPECT_EQ(RowText(3), "Ajuda: S busca s\xF3 em sites do Brasil, outra tecla em todos. Esc desiste.");
  EXPECT_EQ(RowText(4), "F9: configura\xE7\xF5" "es. Alt Control F9: revis\xE3o da tela. F2: esta ajuda.");
  EXPECT_EQ(RowText(5), kBrazil + "Desistiu");
  EXPECT_TRUE(Requests().empty());
}

// F9 at each question: the settings menu, then the same question again on the same row; the
// search goes on as it would have without it.
TEST_F(SpineTest, F9AtEachQuestionOpensTheSettingsAndAsksTheQuestionAgain) {
  app::StartUp();
  const auto f9 = [] { platform::HeadlessPress(platform::vk::kF1 + 8); };
  platform::HeadlessType("gatos");
  f9();
  platform::HeadlessType("\x1b\r");  // the menu left at once; what was typed is offered again
  f9();
  platform::HeadlessType("\x1bn");
  f9();
  platform::HeadlessType("\x1b" "2\r");
  app::SearchOnce();
  EXPECT_EQ(RowText(1), kInic + "1.0");
  EXPECT_EQ(RowText(4), kPrompt);
  EXPECT_EQ(RowText(5), "gatos");
  EXPECT_EQ(RowText(6), kBrazil + "n");
  EXPECT_EQ(RowText(7), kLevel + "2");
  EXPECT_EQ(RowText(8), kNotFound);
  for (int r = 9; r <= 25; ++r) EXPECT_EQ(RowText(r), "") << r;
  ASSERT_TRUE(server_.WaitForConnections(1));
  EXPECT_NE(Requests()[0].find("q=gatos"), std::string::npos) << Requests()[0];
}

TEST_F(SpineTest, ANewServiceIsNamedInTheGreetingAndTheQueryQuestion) {
  app::StartUp();
  platform::HeadlessPress(platform::vk::kF1 + 8);
  platform::HeadlessType("\r");                  // the services, the original one current
  platform::HeadlessPress(platform::vk::kHome);  // DuckDuckGo
  platform::HeadlessType("\r\x1b");              // chosen; the menu left
  platform::HeadlessType("\x1b");                // no search
  app::SearchOnce();
  EXPECT_EQ(RowText(1), "Acesso r\xE1pido ao DuckDuckGo - v.1.0");
  EXPECT_EQ(RowText(4), "DuckDuckGo - o que voc\xEA deseja buscar?");
  settings::ForgetRunValues();
  EXPECT_EQ(settings::ReadIniValue("TAVIREL", "SERVICO"), "DUCKDUCKGO") << "saved";
  EXPECT_TRUE(Requests().empty());
}

// Every sentence of the catalogue is written as one row: none is cut at the screen's edge, where
// a braille display or the screen review would meet half a word.
TEST(MessageCatalogue, EveryTextFitsOneRow) {
  for (const ui::MessageText& message : ui::MessageTable()) {
    EXPECT_LE(message.text.size(), 80u) << message.key;
  }
}

// Keys are typed: one the catalogue lacks does not compile. Each key finds its own text and
// its own recording's name.
TEST(MessageCatalogue, EachKeyGivesItsOwnTextAndName) {
  EXPECT_EQ(app::GetMessageText(app::MessageKey::QBINIC), kInic);
  EXPECT_EQ(app::GetMessageText(app::MessageKey::QBCTLENT), "       Control-ENTER para navegador,");
  EXPECT_EQ(app::MessageKeyName(app::MessageKey::QBINIC), "QBINIC");
  EXPECT_EQ(app::MessageKeyName(app::MessageKey::QBRECUWP), "QBRECUWP");
  EXPECT_EQ(app::GetMessageText(app::MessageKey::QBNAOACH), kNotFound);
}

// A sentence's blanks are filled in order, the spoken form with the names as they are said;
// what fills a blank is taken as it is, and a blank without a value stays as written.
TEST(MessageCatalogue, SentencesAreFilledFromTheirBlanks) {
  const app::Sentence named = app::FillSentence(app::MessageKey::QBSEMCAA,
                                                {app::Blank{"Wikip\xE9" "dia", "Uiquip\xE9" "dia"}, app::Blank{"{2} x"}});
  EXPECT_EQ(named.text, "N\xE3o consegui me conectar \xE0 Wikip\xE9" "dia: {2} x");
  EXPECT_EQ(named.spoken, "N\xE3o consegui me conectar \xE0 Uiquip\xE9" "dia: {2} x");
  EXPECT_EQ(app::FillSentence(app::MessageKey::QBERRSRV, {app::Blank{"Brave"}}).text,
            "O Brave n\xE3o p\xF4" "de atender o pedido (erro {2}).");
  EXPECT_EQ(app::GetMessageText(app::MessageKey::QBENDDO), "Endere\xE7o do {1}? ") << "its blanks kept";
}

TEST_F(SpineTest, SayMessageWritesTheTextThenItsLineEnds) {
  Start();
  app::SayMessage(app::MessageKey::QBBUSBRA, 0);
  EXPECT_EQ(Row(1).substr(0, kBrazil.size()), kBrazil);
  EXPECT_EQ(console::WhereX(), static_cast<int>(kBrazil.size()) + 1);
  app::SayMessage(app::MessageKey::QBDESIST, 2);
  EXPECT_EQ(RowText(1), kBrazil + "Desistiu");
  EXPECT_EQ(console::WhereY(), 3);
  app::SayMessage(app::MessageKey::QBDESIST, -1);
  EXPECT_EQ(RowText(3), "");
}

}  // namespace
