// Result browsing on the headless console with speech on the capture device: what is written
// and heard at each step, the keys after a result, opening the page in the system browser and
// in the desktop's default browser (stand-in programs that record what they were given).
#include "app/browse.h"
#include "app/command_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keyboard.h"
#include "ui/editor_fixture.h"
#include "launcher/launcher.h"
#include "launcher/recorded.h"
#include "platform/headless_backend.h"
#include "platform/log.h"
#include "platform/spoken_text.h"
#include "platform/text_encoding.h"
#include "speech/engines/espeak_engine.h"
#include "speech/speak.h"
#include "speech/state.h"
#include "speech/synth_select.h"

namespace editor_testing {
namespace {

namespace fs = std::filesystem;
using launcher_testing::InstallRecorder;
using launcher_testing::TakeRecorded;
using Strings = std::vector<std::string>;

// The greeting row as the start wrote it, version and all.
const std::string kInic = "Acesso r\xE1pido ao Google - v." + std::string(app::kProgramVersion);
const std::string kSelect = "Selecione o site desejado e tecle Enter";
const std::string kOpening = "Texto inicial da p\xE1gina:";
const std::string kChoices[] = {"Aperte ENTER para chamar o Navelo", "       Control-ENTER para navegador,",
                                "       ESC para ignorar."};
const std::string kQuery = "site:br gatos";

constexpr uint8_t kWhite = 15, kYellow = 14, kBlue = 1, kRed = 4, kBlack = 0;

// Environment variables a test changes, put back afterwards.
class EnvironmentGuard {
 public:
  void Set(const std::string& name, const std::optional<std::string>& value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  ~EnvironmentGuard() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

class BrowseTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    root_ = settings_.dir().path();
    bin_ = root_ + "/bin";
    records_ = root_ + "/got";
    tmp_ = root_ + "/tmp";
    for (const std::string& dir : {bin_, records_, tmp_, root_ + "/data/applications", root_ + "/empty"}) {
      fs::create_directories(dir);
    }
    env_.Set("PATH", bin_ + ":" + (std::getenv("PATH") ? std::getenv("PATH") : ""));
    env_.Set("KALIMO_RECORD_DIR", records_);
    env_.Set("KALIMO_RECORD_STAY_MS", "300");
    env_.Set("TMPDIR", tmp_);
    env_.Set("XDG_STATE_HOME", root_ + "/state");  // the log
    // The desktop's defaults come from our directories alone (XDG_CONFIG_HOME is the settings').
    env_.Set("XDG_DATA_HOME", root_ + "/data");
    env_.Set("XDG_DATA_DIRS", root_ + "/empty");
    env_.Set("XDG_CONFIG_DIRS", root_ + "/empty");
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"}) {
      env_.Set(name, std::nullopt);
    }
    // As in a terminal: a started browser has the console's place until it ends.
    platform::HeadlessLendsTerminal(true);
    // The real navelo stands beside the test program in the build tree; look elsewhere.
    app::SetNaveloDirectory(root_ + "/empty");
    Configure("");
  }
  void TearDown() override {
    app::SetNaveloDirectory("");
    EditorTest::TearDown();
  }

  void Configure(const std::string& tavirelSection) {
    speech_testing::ExtraSettings extra;
    extra.other = "[TAVIREL]\n" + tavirelSection + "[KALIMO]\nTEMPOESPERAPROGVOLTAR=0\n";
    WriteSettings(extra);
  }

  // A default browser for text/html: a desktop entry whose command is exec.
  void DefaultBrowser(const std::string& exec) {
    std::ofstream(root_ + "/config/mimeapps.list") << "[Default Applications]\ntext/html=kalimo-teste.desktop\n";
    std::ofstream(root_ + "/data/applications/kalimo-teste.desktop")
        << "[Desktop Entry]\nType=Application\nName=Teste\nExec=" << exec << "\nMimeType=text/html;\n";
  }

  static app::ResultList Results(const Strings& titles, const Strings& contents = {}) {
    app::ResultList results;
    for (size_t i = 0; i < titles.size(); ++i) {
      // Results hold UTF-8; the fixtures are written in the console's Windows-1252.
      results.push_back({platform::Cp1252ToUtf8(titles[i]),
                         platform::Cp1252ToUtf8(i < contents.size() ? contents[i] : "Resumo " + std::to_string(i + 1)),
                         "http://site" + std::to_string(i + 1) + ".com.br/"});
    }
    return results;
  }
  static app::ResultList Three() { return Results({"Gatos", "Cachorros", "Peixes"}, {"Miam", "Latem", "Nadam"}); }

  // Browses, and returns what was heard.
  static Strings Browse(const app::ResultList& results) {
    TakeEvents();
    app::BrowseResults(kQuery, results);
    return TakeEvents();
  }
  static bool HeardWords(const Strings& heard, const std::string& text) {
    return std::find(heard.begin(), heard.end(), Words(text)) != heard.end();
  }
  static int TimesHeard(const Strings& heard, const std::string& text) {
    return static_cast<int>(std::count(heard.begin(), heard.end(), Words(text)));
  }
  static bool OnScreen(const std::string& text) {
    for (int r = 1; r <= 25; ++r) {
      if (platform::HeadlessRow(r).find(text) != std::string::npos) return true;
    }
    return false;
  }
  static void Esc() { Type("\x1b"); }
  static void Enter() { Type("\r"); }
  static void CtrlEnter() { Char(13, kCtrl); }

  EnvironmentGuard env_;
  std::string root_, bin_, records_, tmp_;
};

TEST_F(BrowseTest, TheMenuScreenAndTheFirstTitleSpokenAtOnce) {
  std::vector<std::string> rows;
  std::vector<uint8_t> colours;
  Then([&] {
    for (int r = 1; r <= 7; ++r) rows.push_back(RowText(r));
    colours = {platform::HeadlessBackground(1, 1), platform::HeadlessBackground(1, 2), platform::HeadlessBackground(1, 3),
               platform::HeadlessForeground(1, 4), platform::HeadlessForeground(1, 5)};
    platform::HeadlessType("\x1b");
  });
  const Strings heard = Browse(Three());
  EXPECT_EQ(rows, (Strings{kInic, kQuery, kSelect, "Gatos", "Cachorros", "Peixes", ""}));
  EXPECT_EQ(colours, (std::vector<uint8_t>{kBlue, kBlack, kRed, kYellow, kWhite}));
  // The prompt and the first title are spoken; the heading and the query are not.
  EXPECT_EQ(heard, Expect({"w:Selecione o site desejado e tecle Enter", "w:Gatos"}));
}

TEST_F(BrowseTest, EscInTheMenuEndsBrowsingWithoutDesistiu) {
  Esc();
  const Strings heard = Browse(Three());
  EXPECT_FALSE(HeardWords(heard, "Desistiu"));
  EXPECT_FALSE(OnScreen("Desistiu"));
  EXPECT_TRUE(script.empty());
}

TEST_F(BrowseTest, EscAfterAResultSaysDesistiuAndEndsBrowsing) {
  Press(vk::kDown);
  Enter();
  Esc();
  const Strings heard = Browse(Three());
  // Chosen: the second result's text spoken whole, then the tone, then the choice and its end.
  EXPECT_TRUE(HeardWords(heard, "Latem"));
  EXPECT_FALSE(HeardWords(heard, "Miam"));
  EXPECT_TRUE(HeardWords(heard, "Desistiu"));
  EXPECT_EQ(RowText(10), "Desistiu");
  // Ended: a way back to the menu would have waited for a key the script does not have.
  EXPECT_TRUE(script.empty());
}

TEST_F(BrowseTest, AnyOtherKeyAfterAResultSaysDesistiuAndGoesBackToTheMenuOnTheFirstTitle) {
  // An extended key's second byte must not reach the menu: down arrow's is "P", F5's is "?".
  const struct {
    const char* name;
    std::function<void()> key;
  } cases[] = {
      {"x", [] { Type("x"); }},
      {"down arrow", [] { Press(vk::kDown); }},
      {"F5", [] { Press(vk::kF1 + 4); }},
      {"blank", [] { Type(" "); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    script.clear();
    Press(vk::kEnd);
    Enter();
    c.key();
    std::vector<std::string> menuRows;
    uint8_t firstColour = 0, lastColour = 0;
    Then([&] {
      menuRows = {RowText(1), RowText(2), RowText(3), RowText(4), RowText(6), RowText(7)};
      firstColour = platform::HeadlessForeground(1, 4);
      lastColour = platform::HeadlessForeground(1, 6);
      platform::HeadlessType("\x1b");
    });
    const Strings heard = Browse(Three());
    EXPECT_TRUE(HeardWords(heard, "Nadam"));
    EXPECT_TRUE(HeardWords(heard, "Desistiu"));
    EXPECT_EQ(menuRows, (Strings{kInic, kQuery, kSelect, "Gatos", "Peixes", ""}));
    EXPECT_EQ(firstColour, kYellow);
    EXPECT_EQ(lastColour, kWhite);
    // Said at the first menu, and again at the second.
    EXPECT_EQ(TimesHeard(heard, "Gatos"), 2);
    EXPECT_EQ(TimesHeard(heard, "Peixes"), 1);
    EXPECT_TRUE(script.empty());
  }
}

TEST_F(BrowseTest, ScreenWhileTheChoiceIsAsked) {
  const std::string content =
      "O gato dom\xE9stico \xE9 um mam\xED" "fero carn\xEDvoro da fam\xEDlia dos fel\xED" "deos, "
      "muito popular como animal de estima\xE7\xE3o.";
  Enter();
  std::vector<std::string> rows;
  std::vector<uint8_t> backgrounds;
  int cursorRow = 0, cursorColumn = 0;
  Then([&] {
    for (int r = 1; r <= 25; ++r) rows.push_back(RowText(r));
    for (int r : {1, 2, 4, 5, 8, 9, 10}) backgrounds.push_back(platform::HeadlessBackground(1, r));
    cursorRow = console::WhereY();
    cursorColumn = console::WhereX();
    platform::HeadlessType("\x1b");
  });
  const Strings heard = Browse(Results({"Gato - Wikip\xE9" "dia"}, {content}));
  // Cut after the last blank within 80 characters; the rest fits on one row and stays whole.
  Strings expected = {kInic,
                      kQuery,
                      "",
                      kOpening,
                      "O gato dom\xE9stico \xE9 um mam\xED" "fero carn\xEDvoro da fam\xEDlia dos fel\xED" "deos, muito popular",
                      "como animal de estima\xE7\xE3o.",
                      "",
                      kChoices[0],
                      kChoices[1],
                      kChoices[2]};
  expected.resize(25);
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(backgrounds, (std::vector<uint8_t>{kBlue, kBlack, kRed, kBlack, kRed, kRed, kRed}));
  EXPECT_EQ(cursorRow, 11);
  EXPECT_EQ(cursorColumn, 1);
  // The content is spoken whole as stored, not row by row: one run of words across the rows.
  const Strings spoken = Expect({"w: muito popular como animal de estima\xE7\xE3o"});
  EXPECT_NE(std::search(heard.begin(), heard.end(), spoken.begin(), spoken.end()), heard.end());
}

// Nothing is written below a long menu before the screen is cleared, so it never scrolls the
// heading and the query away.
TEST_F(BrowseTest, WithManyResultsTheHeadingAndQueryStayWhileTheChoiceIsAsked) {
  Strings titles;
  for (int n = 1; n <= 25; ++n) titles.push_back("Resultado " + std::to_string(n));
  Press(vk::kEnd);
  Enter();
  Strings rows;
  Then([&] {
    for (int r = 1; r <= 6; ++r) rows.push_back(RowText(r));
    platform::HeadlessType("\x1b");
  });
  Browse(Results(titles));
  EXPECT_EQ(rows, (Strings{kInic, kQuery, "", kOpening, "Resumo 25", ""}));
}

TEST_F(BrowseTest, ContentRowsOnTheScreen) {
  const struct {
    std::string content;
    Strings rows;
  } cases[] = {
      {std::string(80, 'a'), {std::string(80, 'a')}},
      {std::string(81, 'b'), {std::string(80, 'b'), "b"}},
      {"Gatos", {"Gatos"}},
      {"Rio de Janeiro", {"Rio de Janeiro"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    script.clear();
    Enter();
    Strings rows;
    Then([&] {
      for (int r = 5; r < 5 + static_cast<int>(c.rows.size()) + 2; ++r) rows.push_back(RowText(r));
      platform::HeadlessType("\x1b");
    });
    Browse(Results({"T"}, {c.content}));
    Strings expected = c.rows;
    expected.push_back("");
    expected.push_back(kChoices[0]);
    EXPECT_EQ(rows, expected);
  }
}

TEST(ContentRows, CutAfterTheLastBlankWithinEightyCharacters) {
  const std::string word85(85, 'p');
  const struct {
    std::string content;
    Strings rows;
  } cases[] = {
      {"", {}},
      {std::string(80, 'a'), {std::string(80, 'a')}},
      {std::string(81, 'b'), {std::string(80, 'b'), "b"}},
      {"Gatos", {"Gatos"}},
      // A text that fits on a row stays whole: no last word alone on a row of its own.
      {"Rio de Janeiro", {"Rio de Janeiro"}},
      {"Rio de Janeiro ", {"Rio de Janeiro "}},
      {"um   dois\t\r\ntr\xEAs", {"um   dois\t\r\ntr\xEAs"}},
      // A cut piece keeps its blank; what is left after it is trimmed of blanks and control
      // characters.
      {std::string(70, 'a') + " um   dois\t\r\ntr\xEAs", {std::string(70, 'a') + " um   ", "dois\t\r\ntr\xEAs"}},
      {std::string(78, 'g') + " declarou que errou.", {std::string(78, 'g') + " ", "declarou que errou."}},
      {"curto " + word85, {"curto ", word85.substr(0, 80), word85.substr(80)}},
      {std::string(79, 'c') + " " + std::string(10, 'd'), {std::string(79, 'c') + " ", std::string(10, 'd')}},
      {std::string(80, 'e') + " fim", {std::string(80, 'e'), "fim"}},
      {std::string(75, 'f') + " ab cd", {std::string(75, 'f') + " ab ", "cd"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(app::ContentRows(c.content), c.rows);
  }
}

TEST_F(BrowseTest, EnterOpensThePageInTheSystemBrowserAndComesBackToTheMenu) {
  const struct {
    std::string setting, program;
  } cases[] = {
      {"NAVEGADOR=" + root_ + "/programas/navelo-teste\n", "navelo-teste"},
      {"", "navelo"},  // not configured: navelo on PATH
      {"NAVEGADOR=\n", "navelo"},
  };
  InstallRecorder(root_ + "/programas/navelo-teste");
  InstallRecorder(bin_ + "/navelo");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    Configure(c.setting);
    script.clear();
    const int takenBefore = platform::HeadlessTerminalTakenBack();
    Press(vk::kDown);
    Enter();
    Enter();
    bool lentAtMenu = true;
    std::string firstRow;
    Then([&] {
      lentAtMenu = platform::HeadlessTerminalLent();
      firstRow = RowText(4);
      platform::HeadlessType("\x1b");
    });
    const Strings heard = Browse(Three());
    const launcher_testing::Recorded got = TakeRecorded(records_, c.program, 0);
    EXPECT_TRUE(got.ran);
    EXPECT_EQ(got.arguments, Strings{"http://site2.com.br/"});
    EXPECT_FALSE(lentAtMenu);
    EXPECT_EQ(platform::HeadlessTerminalTakenBack(), takenBefore + 1);
    EXPECT_EQ(firstRow, "Gatos");
    EXPECT_FALSE(HeardWords(heard, "Desistiu"));
    EXPECT_TRUE(script.empty());
  }
}

TEST_F(BrowseTest, NaveloBesideTheProgramComesBeforeTheOneOnThePath) {
  InstallRecorder(bin_ + "/navelo");
  app::SetNaveloDirectory(root_ + "/ao-lado");
  EXPECT_EQ(app::DefaultNaveloProgram(), "navelo") << "nothing beside: the one on PATH";
  InstallRecorder(root_ + "/ao-lado/navelo");
  EXPECT_EQ(app::DefaultNaveloProgram(), root_ + "/ao-lado/navelo");
}

TEST_F(BrowseTest, ABrowserThatCannotStartIsAnnouncedAndTheMenuComesBack) {
  Configure("NAVEGADOR=" + root_ + "/nao/existe\n");
  Enter();
  Enter();
  Esc();
  const Strings heard = Browse(Three());
  EXPECT_EQ(TimesHeard(heard, "Gatos"), 2) << "back to the menu";
  EXPECT_EQ(platform::HeadlessTerminalTakenBack(), 0);
  EXPECT_FALSE(platform::HeadlessTerminalLent());
  const Strings spoken = Expect({"w:Erro ao chamar o navegador"});
  EXPECT_NE(std::search(heard.begin(), heard.end(), spoken.begin(), spoken.end()), heard.end());
}

TEST_F(BrowseTest, CtrlEnterOpensThePageInTheDefaultBrowserAndLeavesNoTemporaryFile) {
  const std::string browser = InstallRecorder(root_ + "/meus programas/padrao");
  DefaultBrowser("\"" + browser + "\" --nova-aba %u");
  env_.Set("KALIMO_RECORD_STAY_MS", "0");
  const std::string url = "http://x.br/a b;touch PWNED&c=$(touch PWNED2)|`touch PWNED3`";
  app::ResultList results = Three();
  results[0].url = url;
  Enter();
  CtrlEnter();
  bool lentAtMenu = true;
  Then([&] {
    lentAtMenu = platform::HeadlessTerminalLent();
    platform::HeadlessType("\x1b");
  });
  const Strings heard = Browse(results);
  EXPECT_EQ(TakeRecorded(records_, "padrao", 0).arguments, (Strings{"--nova-aba", url}));
  EXPECT_FALSE(lentAtMenu);
  EXPECT_EQ(platform::HeadlessTerminalTakenBack(), 1);
  const Strings said = Expect({"w:Abrindo navegador"});
  EXPECT_NE(std::search(heard.begin(), heard.end(), said.begin(), said.end()), heard.end());
  EXPECT_EQ(TimesHeard(heard, "Gatos"), 2) << "back to the menu";
  EXPECT_FALSE(fs::exists(tmp_ + "/htmpl.htm"));
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    EXPECT_EQ(entry.path().filename().string().find("PWNED"), std::string::npos) << entry.path();
  }
}

TEST_F(BrowseTest, AltEnterOpensThePageInTheDefaultBrowserToo) {
  const std::string browser = InstallRecorder(bin_ + "/padrao");
  DefaultBrowser(browser + " %u");
  env_.Set("KALIMO_RECORD_STAY_MS", "0");
  Enter();
  Press(vk::kReturn, kAlt);  // what a terminal's Esc then Enter becomes
  Esc();
  const Strings heard = Browse(Three());
  EXPECT_EQ(TakeRecorded(records_, "padrao", 0).arguments, (Strings{"http://site1.com.br/"}));
  const Strings said = Expect({"w:Abrindo navegador"});
  EXPECT_NE(std::search(heard.begin(), heard.end(), said.begin(), said.end()), heard.end());
  EXPECT_EQ(TimesHeard(heard, "Gatos"), 2) << "back to the menu";
}

TEST_F(BrowseTest, ABrowserThatIsMissingOrFailsIsToldAndTheMenuComesBackAtOnce) {
  const std::string failing = bin_ + "/navegador-falho";
  std::ofstream(failing) << "#!/bin/sh\necho 'xdg-open: no method available' >&2\nexit 3\n";
  fs::permissions(failing, fs::perms::owner_all);
  const struct {
    const char* name;
    std::string exec;  // empty: no browser for web pages at all
    std::string said;
    bool announced;
    std::string logged;
  } cases[] = {
      {"none", "", "Nenhum navegador do computador est\xE1 configurado para abrir p\xE1ginas.", false,
       "no program for web pages"},
      {"failing", failing + " %u", "O navegador do computador n\xE3o abriu a p\xE1gina.", true, "exit status 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(root_ + "/config/mimeapps.list");
    if (!c.exec.empty()) DefaultBrowser(c.exec);
    script.clear();
    Enter();
    CtrlEnter();
    Esc();
    const Strings heard = Browse(Three());
    const Strings failure = Expect({"w:" + c.said});
    EXPECT_NE(std::search(heard.begin(), heard.end(), failure.begin(), failure.end()), heard.end());
    const Strings opening = Expect({"w:Abrindo navegador"});
    EXPECT_EQ(std::search(heard.begin(), heard.end(), opening.begin(), opening.end()) != heard.end(), c.announced);
    EXPECT_EQ(TimesHeard(heard, "Gatos"), 2) << "back to the menu";
    std::ifstream log(platform::LogPath());
    const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
  }
}

TEST_F(BrowseTest, DefaultBrowserIsTheDesktopHandlerForPagesAndTheProbeFileNeverStays) {
  const std::string plain = InstallRecorder(bin_ + "/navegador-padrao");
  const std::string spaced = InstallRecorder(root_ + "/meus programas/navegador");
  const struct {
    std::string exec;  // empty: no default application at all
    std::string program;
  } cases[] = {
      {plain + " %u", plain},
      {"navegador-padrao %U", plain},  // a name, found on PATH
      {"\"" + spaced + "\" --new-window %u", "\"" + spaced + "\" --new-window"},
      {"\"" + spaced + "\" \"--perfil=meu perfil\" %%s %i", "\"" + spaced + "\" \"--perfil=meu perfil\" %s"},
      {root_ + "/nao-existe %u", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exec);
    fs::remove(root_ + "/config/mimeapps.list");
    if (!c.exec.empty()) DefaultBrowser(c.exec);
    EXPECT_EQ(launcher::FindDefaultBrowser(), c.program);
    EXPECT_FALSE(fs::exists(tmp_ + "/htmpl.htm"));
  }

  // A stale probe of ours is replaced and removed; a link planted there is not followed.
  DefaultBrowser(plain + " %u");
  std::ofstream(tmp_ + "/htmpl.htm") << "velho";
  EXPECT_EQ(launcher::FindDefaultBrowser(), plain);
  EXPECT_FALSE(fs::exists(tmp_ + "/htmpl.htm"));

  std::ofstream(root_ + "/alvo.txt") << "conte\xFA" "do";
  fs::create_symlink(root_ + "/alvo.txt", tmp_ + "/htmpl.htm");
  EXPECT_EQ(launcher::FindDefaultBrowser(), "");
  std::ifstream target(root_ + "/alvo.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(target), std::istreambuf_iterator<char>()), "conte\xFA" "do");
}

Strings handedToEspeak;
void OnHandedToEspeak(std::string_view text) { handedToEspeak.emplace_back(text); }

// A result in Cyrillic, Polish and an emoji: the screen shows its spoken Windows-1252 form,
// eSpeak NG is handed the title and the text as the service gave them.
TEST_F(BrowseTest, AResultOutsideWindows1252ReachesEspeakWhole) {
  const std::string title = "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 \xF0\x9F\x98\x80";  // Москва 😀
  const std::string text = "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85 ja\xC5\xBA\xC5\x84.";  // Zażółć gęślą jaźń.
  const app::ResultList results = {{title, text, "http://site1.com.br/"}, {"Gatos", "Miam", "http://site2.com.br/"}};
  ASSERT_TRUE(speech::SynthOpen(1, 0, 0, "", speech::kEspeakType));
  speech::SynthActive = true;
  handedToEspeak.clear();
  speech::engines::SetEspeakHandOverObserver(&OnHandedToEspeak);
  // Each key only once eSpeak NG has been handed what it waits for: eSpeak NG speaks on its
  // own, and a key waiting would keep the text from it.
  int tries = 0;
  const auto handed = [](const std::string& what) {
    return std::find(handedToEspeak.begin(), handedToEspeak.end(), what) != handedToEspeak.end();
  };
  std::function<void()> untilTitleHanded = [&] {
    if (++tries < 2000 && !handed(title)) {
      script.push_front(untilTitleHanded);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  };
  std::function<void()> untilTextHanded = [&] {
    if (++tries < 4000 && !handed(text)) {
      script.push_front(untilTextHanded);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  };
  std::string titleRow, textRow;
  Then([&] { untilTitleHanded(); });
  Then([&] { titleRow = RowText(4); });
  Enter();
  Then([&] { untilTextHanded(); });
  Then([&] {
    for (int r = 1; r <= 25; ++r) {
      if (RowText(r).starts_with("Zaz")) textRow = RowText(r);
    }
  });
  // The keys typed while the text is read are dropped after it: Esc until one ends browsing.
  for (int i = 0; i < 4; ++i) Esc();
  Browse(results);
  speech::engines::SetEspeakHandOverObserver(nullptr);
  speech::SynthClose();
  speech::SynthActive = false;
  EXPECT_EQ(titleRow, platform::Utf8ToSpokenCp1252(title));
  EXPECT_EQ(textRow, platform::Utf8ToSpokenCp1252(text));
  EXPECT_EQ(textRow, "Zaz\xf3lc gesla jazn.");
  EXPECT_NE(std::find(handedToEspeak.begin(), handedToEspeak.end(), title), handedToEspeak.end());
  EXPECT_NE(std::find(handedToEspeak.begin(), handedToEspeak.end(), text), handedToEspeak.end());
}

}  // namespace
}  // namespace editor_testing
