// The settings menu on the headless console: its paths by key, what it says, what takes effect
// at once and what reaches the user's KALIMO.INI.
#include "ui/settings_menu.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "ui/editor_fixture.h"
#include "settings/ini.h"
#include "speech/config.h"
#include "speech/engines/espeak_engine.h"
#include "speech/speak.h"
#include "speech/state.h"
#include "speech/synth_select.h"
#include "support/e2e_support.h"
#include "ui/editor.h"

namespace editor_testing {
namespace {

using Texts = std::vector<std::string>;

// Shared by the free function below and all the tests; SetUp empties it, so no test sees the texts
// of the one before.
Texts spoken;
// Copies the text, because a string_view does not own its characters.
void RememberSpoken(std::string_view text) { spoken.emplace_back(text); }

// The literal is split before "es" because a hex escape takes every hex digit that follows, and
// the e would become part of \xF5.
const std::string kTitle = "Configura\xE7\xF5" "es";
const std::string kService = "Servi\xE7o de busca";
const std::string kNotSaved = "N\xE3o consegui gravar as configura\xE7\xF5" "es.";

class SettingsMenuTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    spoken.clear();
    // Set after the base set-up, so nothing spoken there is counted; TearDown removes it before
    // the base fixture ends.
    speech::SetSpeakObserver(RememberSpoken);
  }
  void TearDown() override {
    speech::SetSpeakObserver(nullptr);
    EditorTest::TearDown();
  }
  // Like Enter and Esc, this only queues keys; they take effect when ui::SettingsMenu or EditField
  // runs.
  static void Down(int times = 1) {
    for (int i = 0; i < times; ++i) Press(vk::kDown);
  }
  static void Enter() { Type("\r"); }
  static void Esc() { Type("\x1b"); }
  std::string File() const { return e2e::ReadFile(settings_.dir().path() + "/config/kalimo/KALIMO.INI"); }
  // What the file says, without the values that hold for the run.
  static std::string Saved(const char* section, const char* key) {
    // This also drops the values in use, so a test must check those with ReadIniValue before its
    // first call of Saved.
    settings::ForgetRunValues();
    return settings::ReadIniValue(section, key);
  }
  // Matches any part of a text, so a false result also rules out the part inside a longer
  // sentence.
  static bool SaidAny(const std::string& part) {
    for (const std::string& text : spoken) {
      if (text.find(part) != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(SettingsMenuTest, OptionsInOrderEscGoesBackOneLevelAndTheRowsAreClearedAfterwards) {
  // Text on the row where the menu will start, to show that the menu takes that row over and
  // clears it.
  console::GotoXY(1, 4);
  console::Write("pergunta");
  // The check runs when the script reaches it, while the menu waits for its next key, so it sees
  // the rows as drawn.
  Then([this] {
    const Texts rows = {RowText(4), RowText(5), RowText(6), RowText(7), RowText(8), RowText(9), RowText(10)};
    EXPECT_EQ(rows, (Texts{kTitle, kService, "Voz", "Velocidade da fala", "Eco das letras",
                           "P\xE1ginas com JavaScript", "Voltar"}));
  });
  Enter();  // the services
  Then([this] {
    const Texts rows = {RowText(4), RowText(5), RowText(6), RowText(7), RowText(8), RowText(9)};
    EXPECT_EQ(rows, (Texts{kService, "DuckDuckGo", "SearXNG", "Brave", "Wikip\xE9" "dia", "Google"}));
  });
  Esc();  // back to the top
  Esc();  // and out
  // Each level speaks its title and then its current option. The first Esc returns to the top,
  // which speaks both again.
  ui::SettingsMenu(4);
  // Without SERVICO the original service is the one in use, and current in the list.
  EXPECT_EQ(spoken, (Texts{kTitle, kService, kService, "Google", kTitle, kService}));
  for (int row = 4; row <= 25; ++row) EXPECT_EQ(RowText(row), "") << row;
  EXPECT_EQ(console::WhereY(), 4);
  EXPECT_EQ(console::WhereX(), 1);

  spoken.clear();
  // End reaches "Voltar", and Enter on it leaves the menu without any Esc.
  Press(vk::kEnd);
  Enter();
  ui::SettingsMenu(4);
  EXPECT_EQ(spoken, (Texts{kTitle, kService, "Voltar"}));
}

TEST_F(SettingsMenuTest, AServiceIsChosenAtOnceWithTheAddressOrKeyItNeeds) {
  const std::string mirror = "http://espelho.local/html/";
  // ENDERECO without a service name belongs to the only service listed. Once another service comes
  // first, the address must move to ENDERECO_DUCKDUCKGO or it would pass to the wrong one.
  const std::string alone = "[TAVIREL]\nSERVICO=DUCKDUCKGO\nENDERECO=" + mirror + "\n";
  // Mixed case and a stray blank on purpose: choosing Wikipedia turns this into
  // "WIKIPEDIA,DUCKDUCKGO", in capitals and without Google.
  const std::string list = "[TAVIREL]\nSERVICO=GOOGLE, duckduckgo,WIKIPEDIA\nENDERECO_SEARXNG=http://antes.local/\n";
  struct Case {
    const char* name;
    std::string before;
    std::function<void()> keys;
    // SERVICO, ENDERECO, ENDERECO_DUCKDUCKGO, ENDERECO_SEARXNG and CHAVE afterwards.
    std::string service, address, duckAddress, searxngAddress, key;
  } cases[] = {
      {"Wikipedia first: the lone address stays DuckDuckGo's, by name", alone, [] { Down(3); Enter(); },
       "WIKIPEDIA,DUCKDUCKGO", "", mirror, "", ""},
      {"the same service keeps its address", alone, [] { Enter(); }, "DUCKDUCKGO", mirror, "", "", ""},
      {"SearXNG with its address", alone,
       [] {
         Down();
         Enter();
         Type("http://busca.local/search\r");
       },
       "SEARXNG,DUCKDUCKGO", "", mirror, "http://busca.local/search", ""},
      {"Esc at the address: back to the list, nothing changes", alone,
       [] {
         Down();
         Enter();
         // The escape character ends the address question and returns to the list; the Esc after
         // it goes to the top, and the loop's own Esc leaves.
         Type("http://x\x1b");
         Esc();
       },
       "DUCKDUCKGO", mirror, "", "", ""},
      {"Brave with its key", alone,
       [] {
         Down(2);
         Enter();
         Type("k3y-Sec\r");
       },
       "BRAVE,DUCKDUCKGO", "", mirror, "", "k3y-Sec"},
      {"Brave without a key to use: a beep, nothing changes", alone,
       [] {
         Down(2);
         Enter();
         // Answers the key question with nothing.
         Enter();
         Esc();
       },
       "DUCKDUCKGO", mirror, "", "", ""},
      {"from a list, Wikipedia first: the others stay after it, Google goes", list,
       [] {
         Press(vk::kHome);  // Google, the first listed, is the one offered
         // Home stands on DuckDuckGo, so three steps pass SearXNG and Brave and reach Wikipedia.
         Down(3);
         Enter();
       },
       "WIKIPEDIA,DUCKDUCKGO", "", "", "http://antes.local/", ""},
      {"from a list, SearXNG: its own address is offered and kept", list,
       [] {
         Press(vk::kHome);
         Down();
         Enter();
         // Enter alone accepts the offered address, which comes from ENDERECO_SEARXNG.
         Type("\r");
       },
       "SEARXNG,DUCKDUCKGO,WIKIPEDIA", "", "", "http://antes.local/", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSettings({"", "", c.before});
    // Values that the previous case set for the run would otherwise hide the file just written.
    settings::ForgetRunValues();
    Enter();
    c.keys();
    Esc();
    ui::SettingsMenu(4);
    // Has to come before the first Saved, which forgets the values of the run.
    EXPECT_EQ(settings::ReadIniValue("TAVIREL", "SERVICO"), c.service) << "in use at once";
    EXPECT_EQ(Saved("TAVIREL", "SERVICO"), c.service);
    EXPECT_EQ(Saved("TAVIREL", "ENDERECO"), c.address);
    EXPECT_EQ(Saved("TAVIREL", "ENDERECO_DUCKDUCKGO"), c.duckAddress);
    EXPECT_EQ(Saved("TAVIREL", "ENDERECO_SEARXNG"), c.searxngAddress);
    EXPECT_EQ(Saved("TAVIREL", "CHAVE"), c.key);
    // Keys left over would be read by the next case, so the test stops here.
    ASSERT_TRUE(script.empty());
  }
}

TEST_F(SettingsMenuTest, TheKeyOfBraveIsNeitherShownNorSpoken) {
  const std::string key = "k3y-Secreta";
  WriteSettings({"", "", "[TAVIREL]\nSERVICO=DUCKDUCKGO\n"});
  Enter();
  Down(2);
  Enter();
  Then([this] { EXPECT_EQ(RowText(4), "Chave da API do Brave?"); });
  // Clears the sounds of the menu, so the next check counts only the typed characters.
  Then([] { TakeEvents(); });
  Type(key);
  Then([this, key] {
    EXPECT_EQ(RowText(5), std::string(key.size(), '*'));
    EXPECT_EQ(TakeEvents(), Texts(key.size(), "click")) << "a click for each character, never the character";
  });
  // Deletes the final a of the key, and the "a\r" below types it again, so the saved key equals
  // the whole one.
  Type("\b");
  Then([this, key] {
    EXPECT_EQ(RowText(5), std::string(key.size() - 1, '*'));
    EXPECT_EQ(TakeEvents(), Texts{"_DEL"});
  });
  Type("a\r");
  Esc();
  ui::SettingsMenu(4);
  EXPECT_EQ(Saved("TAVIREL", "CHAVE"), key);
  // The start of the key is enough, since any text with the whole key contains it.
  EXPECT_FALSE(SaidAny("k3y"));
  EXPECT_TRUE(SaidAny("Chave da API do Brave?"));
}

TEST_F(SettingsMenuTest, TheSpeedTakesEffectAtOnceAsCtrlF4Does) {
  // The pause is given for speed 4 only, so a PausePeriod of 123 shows that the settings of the
  // new speed were loaded.
  RestartSpeech({"", "PAUSAPONTO4=123\n", ""});
  Down(2);
  Enter();  // current: 3, "Normal"
  Down();
  Enter();
  Esc();
  ui::SettingsMenu(4);
  EXPECT_EQ(speech::SpeechSpeed, 4);
  EXPECT_EQ(speech::PausePeriod, 123) << "the own voice's settings of speed 4";
  EXPECT_EQ(Saved("TRADUTOR", "VELOCIDADE"), "4");
  // "R\xE1pida" comes twice: once when Down reaches it and once when Enter chooses it. Then the
  // top level speaks its title and the option it was left on.
  EXPECT_EQ(spoken, (Texts{kTitle, kService, "Voz", "Velocidade da fala", "Velocidade da fala", "Normal", "R\xE1pida",
                           "R\xE1pida", kTitle, "Velocidade da fala"}));
}

TEST_F(SettingsMenuTest, TheEchoSwitchHoldsAcrossARestartOfSpeechAndF4KeepsItsOwnForTheRun) {
  Down(3);
  Enter();  // current: on
  Down();
  // Empties the events just before the choice, so that front() below is the first sound Enter
  // causes.
  Then([] { TakeEvents(); });
  Enter();
  Then([] { EXPECT_EQ(TakeEvents().front(), "_FALDLG"); });
  Esc();
  ui::SettingsMenu(4);
  EXPECT_FALSE(speech::EchoTyping);
  // Saved forgets the run's values, so the restart below can take the echo only from the file.
  EXPECT_EQ(Saved("TRADUTOR", "ECO"), "N");
  speech::RestartSpeech();
  EXPECT_FALSE(speech::EchoTyping) << "read from the file at speech start";

  // F4 in a field switches it back on for the run only; a restart of speech keeps that.
  Press(vk::kF1 + 3);
  Enter();
  std::string text;
  ui::EditField(text, 1, 10, true, 20, 20);
  EXPECT_TRUE(speech::EchoTyping);
  speech::RestartSpeech();
  EXPECT_TRUE(speech::EchoTyping);
  // Checked last, because Saved would drop the run value that the restart above had to keep.
  EXPECT_EQ(Saved("TRADUTOR", "ECO"), "N");
}

TEST_F(SettingsMenuTest, AChoiceThatCannotBeSavedIsSaidAndHoldsForTheRun) {
  WriteSettings({"", "", "[TAVIREL]\nSERVICO=DUCKDUCKGO\n"});
  const std::string before = File();
  Enter();
  Down(2);
  Enter();  // Brave
  Type("chave\r");
  Esc();
  // A file-size limit below the file's own makes every write fail, as a full disk does.
  struct rlimit saved {};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  // Only the soft limit changes. The hard one stays, so the process may raise the limit again
  // afterwards.
  struct rlimit small = saved;
  // Going over the limit also raises SIGXFSZ, which by default ends the process; while it is
  // ignored, the write just fails.
  small.rlim_cur = before.size() / 2;
  ::signal(SIGXFSZ, SIG_IGN);
  ::setrlimit(RLIMIT_FSIZE, &small);
  // The limit holds for every file the process writes, so only the menu runs under it and the
  // checks wait until it is lifted.
  ui::SettingsMenu(4);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, SIG_DFL);
  EXPECT_TRUE(SaidAny(kNotSaved));
  EXPECT_EQ(File(), before);
  // Read without Saved, since these values exist only for the run.
  EXPECT_EQ(settings::ReadIniValue("TAVIREL", "SERVICO"), "BRAVE,DUCKDUCKGO");
  EXPECT_EQ(settings::ReadIniValue("TAVIREL", "CHAVE"), "chave");
}

// The voices with eSpeak NG, the engine every test machine has.
class SettingsMenuVoiceTest : public SettingsMenuTest {
 protected:
  void TearDown() override {
    // Back to the own voice before the fixture ends speech with an empty script.
    speech::SynthClose();
    speech::SynthActive = false;
    speech::engines::SetEspeakHandOverObserver(nullptr);
    ::unsetenv("SPEECHD_ADDRESS");
    SettingsMenuTest::TearDown();
  }
};

TEST_F(SettingsMenuVoiceTest, AChosenVoiceSpeaksAtOnceAndOneThatCannotOpenLeavesTheVoiceInUse) {
  // The own voice speaks; a rate meant for the Portuguese voice would be far too slow for
  // eSpeak NG, which starts at its own.
  RestartSpeech({"SAPI=N\n", "", "[SERVFALA]\nTIPOSAPI=3\nVELOCIDADE=4\n"});
  ASSERT_FALSE(speech::SynthActive);
  // Static, so the lambda can use it without a capture; it outlives the test body and is therefore
  // cleared first.
  static Texts handed;
  handed.clear();
  speech::engines::SetEspeakHandOverObserver([](std::string_view text) { handed.emplace_back(text); });
  Down();
  Enter();  // current: the own voice
  Down();
  Enter();  // eSpeak NG
  Esc();
  ui::SettingsMenu(4);
  ASSERT_TRUE(speech::SynthActive);
  EXPECT_EQ(speech::SynthType, speech::kEspeakType);
  // The 4 in VELOCIDADE is not carried over to eSpeak NG; the file gets 0 in its place.
  EXPECT_EQ(speech::engines::EspeakChosen().rate, 175);
  ASSERT_FALSE(handed.empty());
  // The engine is handed UTF-8, while the texts in spoken hold accented letters as single bytes.
  EXPECT_EQ(handed.front(), "Esta \xC3\xA9 a voz escolhida.");
  EXPECT_EQ(Saved("TRADUTOR", "SAPI"), "S");
  EXPECT_EQ(Saved("SERVFALA", "TIPOSAPI"), "4");
  EXPECT_EQ(Saved("SERVFALA", "VELOCIDADE"), "0");

  // speech-dispatcher with no server to reach.
  const std::string noServer = "unix_socket:" + settings_.dir().path() + "/no-server.sock";
  ::setenv("SPEECHD_ADDRESS", noServer.c_str(), 1);
  // Taken after eSpeak NG was saved, so the last check shows that the failed choice wrote nothing.
  const std::string before = File();
  spoken.clear();
  Down();
  Enter();  // current: eSpeak NG
  Down();
  Enter();
  Esc();
  ui::SettingsMenu(4);
  EXPECT_TRUE(SaidAny("N\xE3o consegui abrir esta voz."));
  EXPECT_TRUE(speech::SynthActive) << "eSpeak NG speaks again";
  EXPECT_EQ(speech::SynthType, speech::kEspeakType);
  EXPECT_EQ(File(), before);
}

}  // namespace
}  // namespace editor_testing
