// End to end against the real BRLTTY: tavirel in one tmux terminal, BRLTTY's TTY braille driver
// on another as the user's display. The display shows the question, the typed text, the
// highlighted result (moved with the display's line keys, panned over a long title), navelo's
// lines, and comes back after BRLTTY was stopped and started again under the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/brltty_display.h"
#include "console/console_fixture.h"
#include "net/local_server.h"
#include "support/e2e_support.h"
#include "support/tmux_session.h"

namespace {

using e2e::Quote;
using e2e::ReadFile;

// 58 characters: a 40-cell display shows it in two windows.
const std::string kLongTitle = "Gatos dom\xC3\xA9sticos: cuidados, ra\xC3\xA7" "as e curiosidades do Brasil";
const std::string kLongTitleJson = "Gatos dom\\u00e9sticos: cuidados, ra\\u00e7as e curiosidades do Brasil";

// Three rows on the console: the display shows the one being read.
const std::string kSummaryJson =
    "Tudo sobre os gatos dom\\u00e9sticos: alimenta\\u00e7\\u00e3o, sa\\u00fade, vacinas e brincadeiras para o seu "
    "gato viver bem.";

std::string SearchAnswer(int port) {
  return "HTTP/1.0 200 OK\r\nContent-Type: text/javascript\r\n\r\nresponse({\"responseData\": {\"results\":["
         "{\"url\":\"http://127.0.0.1:" + std::to_string(port) + "/gatos.html\",\"title\":\"" + kLongTitleJson +
         "\",\"content\":\"" + kSummaryJson + "\"},"
         "{\"url\":\"http://r2.com.br/\",\"title\":\"Cuidados com o gato\",\"content\":\"Resumo\"}]}, "
         "\"responseDetails\": null, \"responseStatus\": 200});";
}

const std::string kPage =
    "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
    "<html><head><title>P\xC3\xA1gina dos gatos</title></head><body>"
    "<p>Primeira linha da p\xC3\xA1gina.</p><p>Segunda linha.</p><p>Terceira linha.</p></body></html>";

class BrailleEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!braille_testing::BrlttyDisplay::Available()) GTEST_SKIP() << "BRLTTY with its TTY driver is not installed";
    root_ = scratch_.path();
    for (const char* dir : {"/config/kalimo", "/state/kalimo", "/start"}) std::filesystem::create_directories(root_ + dir);
    // Not the user's first start: the help key's announcement was heard before.
    std::ofstream(root_ + "/state/kalimo/tavirel-ajuda-anunciada");
    std::ofstream(root_ + "/config/kalimo/KALIMO.INI") << e2e::TerminalSettings(server_.Port());
    ASSERT_TRUE(display_.Start()) << ReadFile(root_ + "/brltty.log");
  }

  // command: the program and its arguments, quoted.
  void StartProgram(const std::string& command = Quote(TAVIREL_PROGRAM)) {
    // No window path, terminal or virtual console for BrlAPI to find: the program takes the
    // root of BRLTTY's tty tree, as it does where no screen driver runs.
    const std::string inner = "unset DISPLAY WAYLAND_DISPLAY WINDOWPATH WINDOWID XDG_VTNR CONTROLVT; exec env XDG_CONFIG_HOME=" +
                              Quote(root_ + "/config") + " XDG_STATE_HOME=" + Quote(root_ + "/state") +
                              " BRLAPI_HOST=" + display_.Host() + " SDL_AUDIODRIVER=dummy " + command +
                              " 2>" + Quote(root_ + "/stderr");
    const std::string script = "cd " + Quote(root_ + "/start") + "; sh -c " + Quote(inner) + "; echo $? > " +
                               Quote(root_ + "/code") + "; sleep 600";
    ASSERT_TRUE(program_.Start(script));
  }
  std::string Log() { return ReadFile(root_ + "/state/kalimo/tavirel.log"); }

  testing_support::ScratchDir scratch_;
  testserver::LocalServer server_;
  std::string root_;
  braille_testing::BrlttyDisplay display_{scratch_.path() + "/brltty.log"};
  e2e::TmuxSession program_{"tavirel-braille"};
};

TEST_F(BrailleEndToEnd, TheDisplayFollowsTheDialogueNaveloAndABrlttyRestart) {
  server_.QueueBytes(SearchAnswer(server_.Port()));
  server_.QueueBytes(kPage);
  StartProgram();

  // The question, then what is typed after it (the cursor's end of the line on 40 cells).
  ASSERT_TRUE(display_.WaitFor("Google - o que voc\xC3\xAA deseja buscar?", 10));
  program_.Keys("gatos");
  ASSERT_TRUE(display_.WaitFor("deseja buscar? gatos"));
  // Typed on the display's own keyboard, and its Enter.
  display_.Keys("s");
  ASSERT_TRUE(display_.WaitFor("buscar? gatoss"));
  display_.Keys("BSpace Enter");
  ASSERT_TRUE(display_.WaitFor("Busco s\xC3\xB3 no Brasil?"));
  program_.Keys("n");
  ASSERT_TRUE(display_.WaitFor("N\xC3\xADvel da pesquisa, de 1 a 4?"));
  program_.Keys("1 Enter");

  // The result menu: the highlighted title, its second window by panning, line down and up.
  ASSERT_TRUE(display_.WaitFor(kLongTitle.substr(0, 39), 15));
  EXPECT_TRUE(program_.WaitFor("Cuidados com o gato", 0, 5));
  EXPECT_EQ(server_.Requests().size(), 1u);
  display_.Keys("Right");
  ASSERT_TRUE(display_.WaitFor("osidades do Brasil"));
  EXPECT_EQ(display_.Text(), "osidades do Brasil");
  display_.Keys("Down");
  ASSERT_TRUE(display_.WaitFor("Cuidados com o gato"));
  display_.Keys("Up");
  ASSERT_TRUE(display_.WaitFor("Gatos dom\xC3\xA9sticos"));

  // BRLTTY stops under the program: the program goes on (the keyboard moves the menu), and
  // shows the current title again once BRLTTY is back.
  display_.Kill();
  program_.Keys("Down");
  e2e::Sleep(500);
  ASSERT_TRUE(display_.Start());
  ASSERT_TRUE(display_.WaitFor("Cuidados com o gato", 12));
  EXPECT_NE(Log().find("Braille display lost"), std::string::npos) << Log();
  display_.Keys("Up");
  ASSERT_TRUE(display_.WaitFor("Gatos dom\xC3\xA9sticos"));

  // Chosen with the display's Enter; Enter again opens the page in navelo, in this terminal,
  // which shows its lines on the display too: read to the end, then up line by line.
  display_.Keys("Enter");
  ASSERT_TRUE(display_.WaitFor("Tudo sobre os gatos dom\xC3\xA9sticos", 10));
  ASSERT_TRUE(display_.WaitFor("o seu gato viver", 20)) << program_.Screen();
  ASSERT_TRUE(program_.WaitFor("ESC para ignorar.", 0, 15));
  program_.Keys("Enter");
  ASSERT_TRUE(display_.WaitFor("Terceira linha.", 20));
  display_.Keys("Up");  // the empty row between paragraphs: only the cursor
  e2e::WaitUntil([&] { return display_.Text().empty(); }, 5);
  EXPECT_EQ(display_.Text(), "");
  display_.Keys("Up");
  ASSERT_TRUE(display_.WaitFor("Segunda linha.", 5)) << program_.Screen();
  display_.Keys("Up Up");
  ASSERT_TRUE(display_.WaitFor("Primeira linha da p\xC3\xA1gina.", 5));
  display_.Keys("Down Down");
  ASSERT_TRUE(display_.WaitFor("Segunda linha.", 5));

  // navelo ends: tavirel takes the display back with its menu.
  program_.Keys("Escape");
  ASSERT_TRUE(display_.WaitFor("Gatos dom\xC3\xA9sticos", 15));
  program_.Keys("Escape");
  ASSERT_TRUE(display_.WaitFor("Mais buscas (s/n)?", 10));
  program_.Keys("n");
  ASSERT_FALSE(e2e::WaitForWrittenLine(root_ + "/code", 20).empty());
  EXPECT_EQ(ReadFile(root_ + "/code"), "0\n") << ReadFile(root_ + "/stderr");
  EXPECT_EQ(server_.Requests().size(), 2u);
}

// navelo's browse keys: entering a list or a table shows its short form before the row.
TEST_F(BrailleEndToEnd, NaveloShowsWhatAQuickKeyEntersInShortForm) {
  std::ofstream(root_ + "/start/p.html")
      << "<html><head><title>Feira</title></head><body><p>Antes da lista.</p><ul><li>Ma\xC3\xA7\xC3\xA3</li>"
         "<li>Pera</li></ul><table><tr><th>Fruta</th><th>Pre\xC3\xA7o</th></tr><tr><td>Uva</td><td>R$ 8</td></tr>"
         "</table><nav aria-label='Menu'><p><a href='a.html'>In\xC3\xAD" "cio</a></p></nav></body></html>";
  StartProgram(Quote(NAVELO_PROGRAM) + " p.html");
  ASSERT_TRUE(program_.WaitFor(" Feira", 1, 15)) << program_.Screen();
  program_.Keys("C-Home");
  ASSERT_TRUE(display_.WaitFor("Antes da lista.", 10));
  program_.Keys("l");
  ASSERT_TRUE(display_.WaitFor("lst 2", 10)) << display_.Text();
  EXPECT_NE(display_.Text().find("Ma\xC3\xA7\xC3\xA3"), std::string::npos) << display_.Text();
  program_.Keys("t");
  ASSERT_TRUE(display_.WaitFor("tbl 2x2", 10)) << display_.Text();
  program_.Keys("d");
  ASSERT_TRUE(display_.WaitFor("nav", 10)) << display_.Text();
  program_.Keys("Escape");
  ASSERT_FALSE(e2e::WaitForWrittenLine(root_ + "/code", 20).empty());
  EXPECT_EQ(ReadFile(root_ + "/code"), "0\n") << ReadFile(root_ + "/stderr");
}

// navelo on a page of letters Windows-1252 lacks: the console shows one cell for each, the
// display the Cyrillic word itself.
TEST_F(BrailleEndToEnd, NaveloShowsACyrillicWordOnTheDisplay) {
  const std::string page = root_ + "/russo.html";
  std::ofstream(page) << "<html><head><meta charset='utf-8'><title>Russo</title></head><body>"
                         "<p>Palavra: \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 mundo.</p></body></html>";
  StartProgram(Quote(NAVELO_PROGRAM) + " " + Quote(page));
  ASSERT_TRUE(display_.WaitFor("Palavra: \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 mundo.", 15))
      << program_.Screen() << ReadFile(root_ + "/stderr");
  EXPECT_TRUE(program_.WaitFor("Palavra: ?????? mundo.", 0, 5)) << program_.Screen();
  program_.Keys("Escape");
  ASSERT_FALSE(e2e::WaitForWrittenLine(root_ + "/code", 20).empty());
  EXPECT_EQ(ReadFile(root_ + "/code"), "0\n") << ReadFile(root_ + "/stderr");
}

TEST_F(BrailleEndToEnd, WithoutBrlttyNothingChangesButOneLogLine) {
  display_.Kill();
  StartProgram();
  ASSERT_TRUE(program_.WaitFor("deseja buscar?", 0, 10));
  program_.Keys("Enter");
  ASSERT_TRUE(program_.WaitFor("Mais buscas (s/n)?", 0, 10));
  program_.Keys("n");
  ASSERT_FALSE(e2e::WaitForWrittenLine(root_ + "/code", 20).empty());
  EXPECT_EQ(ReadFile(root_ + "/code"), "0\n");
  const std::vector<std::string> lines = e2e::Lines(Log());
  ASSERT_EQ(lines.size(), 1u) << Log();
  EXPECT_NE(lines[0].find("No braille display: BRLTTY cannot be reached"), std::string::npos) << lines[0];
  EXPECT_EQ(ReadFile(root_ + "/stderr"), "");
}

}  // namespace
