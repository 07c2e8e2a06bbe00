// A newcomer's first hour in a terminal, row by row: tavirel and navelo in tmux with the built
// speech data, a search service and pages on 127.0.0.1, a desktop of the test's own (its
// mimeapps.list names the browser, or nothing), sound on SDL's disk driver.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/console_fixture.h"
#include "launcher/recorded.h"
#include "net/local_server.h"
#include "support/audio_tap.h"
#include "support/e2e_support.h"
#include "support/spoken_here.h"
#include "support/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using e2e::Quote;
using e2e::ReadFile;

// The escapes are the UTF-8 bytes of the accented letters (C3 AA is ê), because the text is
// compared with what tmux reports from the screen.
const std::string kPrompt = "Google - o que voc\xC3\xAA deseja buscar?";
const std::string kMore = "Mais buscas (s/n)?";
// Goes out in SearchAnswer as the result's address and must come back unchanged as the browser's
// single argument.
const std::string kResultUrl = "http://exemplo.com.br/gatos";
const std::string kPage =
    "<html><head><title>Gatos dom\xC3\xA9sticos</title></head><body><h1>Gatos</h1>"
    "<p>O gato \xC3\xA9 um animal de estima\xC3\xA7\xC3\xA3o muito comum no Brasil.</p></body></html>";

// The original service's refusal, as it answers a client it will not serve.
const std::string kRefusal =
    "HTTP/1.0 200 OK\r\nContent-Type: text/javascript\r\n\r\nresponse({\"responseData\": null, "
    "\"responseDetails\": \"Suspected Terms of Service Abuse\", \"responseStatus\": 403});";

// Reads in binary so that the bytes stay as stored. A file that cannot be opened yields an empty
// string rather than an error, so a wrong name shows up later as a search without results.
std::string FixtureText(const std::string& name) {
  std::ifstream file(std::string(KALIMO_SEARCH_FIXTURES) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// A complete reply with one result, written as a call to response(...). It has no Content-Length:
// in HTTP/1.0 the end of the connection then marks the end of the body.
std::string SearchAnswer() {
  return "HTTP/1.0 200 OK\r\nContent-Type: text/javascript\r\n\r\nresponse({\"responseData\": {\"results\":["
         "{\"GsearchResultClass\":\"GwebSearch\",\"url\":\"" +
         kResultUrl + "\",\"title\":\"Gatos e felinos\",\"content\":\"Resumo curto\"}"
         "]}, \"responseDetails\": null, \"responseStatus\": 200});";
}

// Declared ahead because the two types need each other: Row's function takes a FirstHour, and
// FirstHour derives from a template over Row.
class FirstHour;
// One scenario. The name becomes part of the gtest name, so it must be unique and made of letters,
// digits or underscores.
struct Row {
  const char* name;
  std::function<void(FirstHour&)> run;
};

// Gives each scenario its own directory tree, server and terminal. Members are public because the
// scenarios are lambdas outside the class. Files and queued answers have to be in place before
// Start, since the program begins running there.
class FirstHour : public ::testing::TestWithParam<Row> {
 public:
  void SetUp() override {
    root_ = scratch_.path();
    // /nada stays empty: Environment names it as the system-wide XDG directories, so no browser
    // configured on the machine itself can be found through them. /got receives the recordings and
    // /state the logs.
    for (const char* dir : {"/config/kalimo", "/start", "/bin", "/got", "/data/applications", "/nada", "/state", "/paginas"}) {
      fs::create_directories(root_ + dir);
    }
    // The server is a member and so already exists here, which is why its port can be written into
    // the settings.
    std::ofstream(root_ + "/config/kalimo/KALIMO.INI")
        << e2e::TerminalSettings(server_.Port()) << "[KALIMO]\nTEMPOESPERAPROGVOLTAR=0\n";
    std::ofstream(root_ + "/paginas/gatos.html") << kPage;
    audioFile_ = root_ + "/audio.raw";
  }
  void TearDown() override { tap_.reset(); }

  // The desktop's browser for web pages: a stand-in that records its arguments and ends.
  void InstallBrowser() {
    // Three links must agree: mimeapps.list names kalimo-teste.desktop for text/html, that file
    // lies under XDG_DATA_HOME/applications, and its Exec line runs the recorder, with %u standing
    // for one address. Scenarios about a missing browser simply leave this call out.
    launcher_testing::InstallRecorder(root_ + "/bin/navegador");
    std::ofstream(root_ + "/config/mimeapps.list") << "[Default Applications]\ntext/html=kalimo-teste.desktop\n";
    std::ofstream(root_ + "/data/applications/kalimo-teste.desktop")
        << "[Desktop Entry]\nType=Application\nName=Teste\nExec=" << root_ << "/bin/navegador %u\nMimeType=text/html;\n";
  }

  // The environment of a desktop of the test's own: no display, the XDG directories here.
  std::string Environment() const {
    // The scratch bin comes first, so its programs win over the machine's. The null check is
    // needed because getenv returns null for an unset variable and a string cannot be built from
    // that.
    const std::string path = root_ + "/bin:" + (std::getenv("PATH") ? std::getenv("PATH") : "");
    // Returns a command prefix, not a whole command: Start puts the program after it. Paths go
    // through Quote because a shell reads the result.
    return "env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CURRENT_DESKTOP -u BROWSER XDG_CONFIG_HOME=" +
           Quote(root_ + "/config") + " XDG_CONFIG_DIRS=" + Quote(root_ + "/nada") + " XDG_DATA_HOME=" +
           Quote(root_ + "/data") + " XDG_DATA_DIRS=" + Quote(root_ + "/nada") + " XDG_STATE_HOME=" +
           Quote(root_ + "/state") + " PATH=" + Quote(path) + " KALIMO_RECORD_DIR=" + Quote(root_ + "/got") +
           " KALIMO_RECORD_STAY_MS=0 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + Quote(audioFile_);
  }

  // Runs a command line in the tmux session and arranges for its exit code to be kept. The ASSERT
  // inside leaves only this method; a caller that must stop has to check HasFatalFailure itself.
  void Start(const std::string& commandLine) {
    // Created before the program starts, so that position 0 covers its sound from the beginning.
    tap_ = std::make_unique<e2e::AudioTap>(audioFile_);
    // Two shells read this text: the pane's shell takes inner as one quoted argument, then sh -c
    // parses it again. That is why the parts are quoted here and the whole is quoted once more
    // below.
    const std::string inner = "exec " + Environment() + " " + commandLine + " 2>" + Quote(root_ + "/stderr");
    // The echo must follow sh directly, or $? would belong to another command. The sleep keeps the
    // pane alive after the program ends, so its last screen can still be read.
    const std::string script = "cd " + Quote(root_ + "/start") + "; sh -c " + Quote(inner) + "; echo $? > " +
                               Quote(root_ + "/code") + "; sleep 600";
    ASSERT_TRUE(tmux_.Start(script));
  }
  void StartTavirel() { Start(Quote(TAVIREL_PROGRAM)); }

  // The user's own settings without SERVICO: the installed list of services holds.
  void SettingsWithTheInstalledList(const std::string& tavirel) {
    // Replaces the file SetUp wrote, so the test server is no longer named unless the caller's
    // lines do so. Those lines land inside [TAVIREL] and must end with a newline, or the next
    // section header would be glued to them.
    std::string ini = "[VIDEO]\nTERMINAL=S\n[TAVIREL]\n" + tavirel + "[SINTETIZADOR]\n";
    for (int speed = 1; speed <= 5; ++speed) ini += "CORTAFALA" + std::to_string(speed) + "=N\n";
    std::ofstream(root_ + "/config/kalimo/KALIMO.INI") << ini << "[KALIMO]\nTEMPOESPERAPROGVOLTAR=0\n";
  }

  // The query, no Brazil, one page: the search starts.
  void AskFor(const std::string& service, const std::string& query) {
    // Row 4 after the original service's daily limit, row 3 for the others.
    ASSERT_TRUE(tmux_.WaitFor(service + " - o que voc\xC3\xAA deseja buscar?", service == "Google" ? 4 : 3, 8));
    // The question is answered with text and Enter, while the Brazil question below takes the bare
    // "n". Waiting for each question before typing keeps an answer from reaching the wrong one.
    tmux_.Keys(query + " Enter");
    ASSERT_TRUE(tmux_.WaitFor("Brasil?"));
    tmux_.Keys("n");
    ASSERT_TRUE(tmux_.WaitFor("de 1 a 4?"));
    tmux_.Keys("1 Enter");
  }
  // The arguments are appended as they are, so the caller supplies the leading space and the
  // quoting; an empty string starts navelo with no address.
  void StartNavelo(const std::string& arguments) { Start(Quote(NAVELO_PROGRAM) + arguments); }

  // navelo run to its end without a terminal; its exit code and error output.
  e2e::Finished NaveloAlone(const std::vector<std::string>& arguments) {
    // The program itself is the first element. The arguments travel as a list, so unlike those of
    // StartNavelo they are not quoted.
    std::vector<std::string> argv{NAVELO_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return e2e::RunWithoutTerminal(argv, {{"XDG_CONFIG_HOME", root_ + "/config"}, {"XDG_STATE_HOME", root_ + "/state"}},
                                   root_);
  }

  // A search that finds one result, chosen: its three choices are on the screen.
  void SearchAndChooseTheResult() {
    // The answer is queued before the program starts, so it is waiting when the search arrives. A
    // failed ASSERT leaves only this method, hence the HasFatalFailure check in the scenarios that
    // call it.
    server_.QueueBytes(SearchAnswer());
    StartTavirel();
    ASSERT_TRUE(tmux_.WaitFor(kPrompt, 4));
    tmux_.Keys("gatos Enter");
    ASSERT_TRUE(tmux_.WaitFor("Brasil?"));
    tmux_.Keys("n");
    ASSERT_TRUE(tmux_.WaitFor("de 1 a 4?"));
    tmux_.Keys("1 Enter");
    ASSERT_TRUE(tmux_.WaitFor("Gatos e felinos", 4));
    tmux_.Keys("Enter");
    // In a terminal the choice names the key that reaches the program.
    ASSERT_TRUE(tmux_.WaitFor("       Alt-ENTER para navegador,"));
  }

  // Waits for a recording of tavirel's messages to be heard after position from.
  size_t WaitToHearMessage(const std::string& key, size_t from, int seconds) {
    // Looks for a stretch of the recording, not all of it, and gives npos when the time runs out.
    // The position found can serve as from in the next call, which proves that one message came
    // after another.
    return tap_->WaitFor(e2e::KnownStretch(e2e::DataRecording("tavirel/" + key), 8000), from, seconds);
  }

  // tmux counts cursor rows from 0, whereas Row and WaitFor count screen rows from 1: the question
  // on row 2 has the cursor at "1".
  std::string CursorRow() { return e2e::TrimLineEnds(tmux_.Tmux("display -p -t main '#{cursor_y}'")); }
  // The shell in Start writes the code file after the program has exited, so as long as it runs
  // there is nothing to read.
  bool Ended() { return !ReadFile(root_ + "/code").empty(); }
  // Sends the last keys and checks the exit code. It waits for a written line and not just for the
  // file, because the shell creates the file empty before echo fills it; echo also adds the
  // newline compared here.
  void ExpectEndsWith(const std::string& keys, const std::string& code) {
    tmux_.Keys(keys);
    EXPECT_FALSE(e2e::WaitForWrittenLine(root_ + "/code", 30).empty());
    EXPECT_EQ(ReadFile(root_ + "/code"), code + "\n");
  }
  std::string Log(const std::string& program) { return ReadFile(root_ + "/state/kalimo/" + program + ".log"); }

  // Members are destroyed in reverse order: the tap, the terminal and the server go before the
  // scratch directory, so the files outlast what uses them.
  testing_support::ScratchDir scratch_;
  testserver::LocalServer server_;
  e2e::TmuxSession tmux_{"first-hour"};
  std::string root_, audioFile_;
  std::unique_ptr<e2e::AudioTap> tap_;
};

// Each entry runs in a fresh FirstHour, so no scenario depends on another's files or on their
// order. An ASSERT written directly in a lambda ends that scenario.
const Row kRows[] = {
    {"AltEnterOnAResultStartsTheBrowser",
     [](FirstHour& t) {
       t.InstallBrowser();
       t.SearchAndChooseTheResult();
       if (::testing::Test::HasFatalFailure()) return;
       // M-Enter is tmux's name for Alt+Enter.
       t.tmux_.Keys("M-Enter");
       const launcher_testing::Recorded browser = launcher_testing::TakeRecorded(t.root_ + "/got", "navegador");
       EXPECT_TRUE(browser.ran);
       EXPECT_EQ(browser.arguments, std::vector<std::string>{kResultUrl});
       // Back at the results.
       EXPECT_TRUE(t.tmux_.WaitFor("Selecione o site desejado", 3, 8));
     }},
    {"AltEnterOnANaveloPageStartsTheBrowser",
     [](FirstHour& t) {
       t.InstallBrowser();
       t.StartNavelo(" " + Quote(t.root_ + "/paginas/gatos.html"));
       ASSERT_TRUE(t.tmux_.WaitFor("Gatos dom\xC3\xA9sticos", 1));
       t.tmux_.Keys("M-Enter");
       const launcher_testing::Recorded browser = launcher_testing::TakeRecorded(t.root_ + "/got", "navegador");
       EXPECT_TRUE(browser.ran);
       // Fatal, because the next line reads element 0. Only the file name is looked for there, so
       // the page may be handed over as a path or as a file address.
       ASSERT_EQ(browser.arguments.size(), 1u);
       EXPECT_NE(browser.arguments[0].find("gatos.html"), std::string::npos) << browser.arguments[0];
       // The page again once the browser has given the terminal back.
       EXPECT_TRUE(t.tmux_.WaitFor("F1 ajuda", 25, 10));
       t.ExpectEndsWith("Escape", "0");
     }},
    {"WithoutABrowserTavirelSaysSoWithinTwoSecondsAndGoesOn",
     [](FirstHour& t) {
       t.SearchAndChooseTheResult();
       if (::testing::Test::HasFatalFailure()) return;
       // Marks how much sound exists before the key. Searching from here keeps anything said
       // earlier from counting as the reaction to it.
       const size_t before = t.tap_->Size();
       t.tmux_.Keys("M-Enter");
       // Said at once, not after "Abrindo navegador...".
       EXPECT_NE(t.WaitToHearMessage("QBSEMNAV", before, 2), std::string::npos) << "the failure, within 2 s";
       // The spoken message tells the user; the log must also hold the technical reason.
       EXPECT_NE(t.Log("tavirel").find("no program for web pages"), std::string::npos) << t.Log("tavirel");
       // The results again, no Alt+F4 needed.
       EXPECT_TRUE(t.tmux_.WaitFor("Gatos e felinos", 4, 8));
       t.tmux_.Keys("Escape");
       ASSERT_TRUE(t.tmux_.WaitFor(kMore, 2));
       t.ExpectEndsWith("n", "0");
     }},
    {"WithoutABrowserNaveloSaysSoWithinTwoSecondsAndStaysOnThePage",
     [](FirstHour& t) {
       t.StartNavelo(" " + Quote(t.root_ + "/paginas/gatos.html"));
       ASSERT_TRUE(t.tmux_.WaitFor("Gatos dom\xC3\xA9sticos", 1));
       t.tmux_.Keys("M-Enter");
       // The last argument is the claim being tested: the message has to be on the bottom row
       // within 2 seconds.
       EXPECT_TRUE(t.tmux_.WaitFor("Nenhum navegador do computador est\xC3\xA1 configurado", 25, 2));
       EXPECT_NE(t.Log("navelo").find("no program for web pages"), std::string::npos) << t.Log("navelo");
       t.tmux_.Keys("Down");
       EXPECT_TRUE(t.tmux_.WaitFor("linha", 25, 4)) << "the status row of the page again";
       t.ExpectEndsWith("Escape", "0");
     }},
    {"CtrlRAtMaisBuscasReadsTheScreenAndTheQuestionStillWaits",
     [](FirstHour& t) {
       t.StartTavirel();
       ASSERT_TRUE(t.tmux_.WaitFor(kPrompt, 4));
       // Enter on an empty query goes straight to the closing question, so no server answer is
       // queued here.
       t.tmux_.Keys("Enter");
       ASSERT_TRUE(t.tmux_.WaitFor(kMore, 2));
       // The question heard whole: the review's opening beep then drops no key of ours.
       const std::string question = e2e::DataRecording("tavirel/QBMAISB");
       ASSERT_NE(t.tap_->WaitFor(e2e::KnownStretch(question, question.size()), 0, 15), std::string::npos);
       t.tmux_.Keys("C-r");
       // A fixed pause, since the scenario has no screen text to wait for that would tell it the
       // review has opened.
       e2e::Sleep(700);
       t.tmux_.Keys("Up");  // the review goes to the greeting's row, and the cursor with it
       EXPECT_TRUE(e2e::WaitUntil([&] { return t.CursorRow() == "0"; }, 5)) << t.CursorRow();
       t.tmux_.Keys("Escape");
       EXPECT_TRUE(e2e::WaitUntil([&] { return t.CursorRow() == "1"; }, 5)) << t.CursorRow();
       // Gives a wrongly taken Escape time to end the program; checked at once, Ended could still
       // be false by chance.
       e2e::Sleep(500);
       EXPECT_FALSE(t.Ended()) << "still waiting for its answer";
       EXPECT_TRUE(t.tmux_.WaitFor(kMore, 2, 2));
       t.ExpectEndsWith("n", "0");
     }},
    {"SThenAbcTypedAtOnceGoesIntoTheQuery",
     [](FirstHour& t) {
       t.StartTavirel();
       ASSERT_TRUE(t.tmux_.WaitFor(kPrompt, 4));
       t.tmux_.Keys("Enter");
       ASSERT_TRUE(t.tmux_.WaitFor(kMore, 2));
       // Sent in one go: "s" answers the question and the rest arrives before the new prompt is
       // up, so it has to be kept for it.
       t.tmux_.Keys("sabc");
       ASSERT_TRUE(t.tmux_.WaitFor(kPrompt, 3));
       EXPECT_TRUE(t.tmux_.WaitFor("abc", 4, 5));
       // The whole row is compared: a leftover "s" or a lost letter would fail here.
       EXPECT_EQ(t.tmux_.Row(4), "abc");
       t.tmux_.Keys("Escape");
       // The question asked afresh (the row held the last one with its "s").
       ASSERT_TRUE(e2e::WaitUntil([&] { return t.tmux_.Row(2) == kMore; }, 10));
       t.ExpectEndsWith("n", "0");
     }},
    {"HelpAtTheQuerySaysTheKeysOfTheQuery",
     [](FirstHour& t) {
       t.StartTavirel();
       ASSERT_TRUE(t.tmux_.WaitFor(kPrompt, 4));
       // The first start says once which key gives help.
       EXPECT_NE(t.WaitToHearMessage("QBAJUF2", 0, 10), std::string::npos);
       const size_t before = t.tap_->Size();
       // The question is on row 4 and "gat" on row 5. The three help rows then fill 6 to 8, which
       // puts the repeated question on row 9 and the text on row 10.
       t.tmux_.Keys("gat F2");
       // Below the typed line (row 5): the help of the query, then the keys of every question.
       EXPECT_TRUE(t.tmux_.WaitFor("Ajuda: escreva o que quer buscar e tecle Enter.", 6));
       EXPECT_TRUE(t.tmux_.WaitFor("F1: pr\xC3\xB3xima palavra.", 7));
       EXPECT_TRUE(t.tmux_.WaitFor("Control R: revis\xC3\xA3o da tela. F2: esta ajuda.", 8));
       // The position of the first message is the starting point for the second, so the order is
       // checked as well as the presence.
       const size_t said = t.WaitToHearMessage("QBAJUOQ", before, 10);
       EXPECT_NE(said, std::string::npos);
       EXPECT_NE(t.WaitToHearMessage("QBAJUTTE", said, 10), std::string::npos);
       // The question again below, with what was typed.
       EXPECT_TRUE(t.tmux_.WaitFor(kPrompt, 9));
       EXPECT_TRUE(t.tmux_.WaitFor("gat", 10));
       t.tmux_.Keys("Escape");
       ASSERT_TRUE(t.tmux_.WaitFor(kMore, 2));
       t.ExpectEndsWith("n", "0");
     }},
    {"TheOriginalServicesRefusalIsFollowedByNothingFound",
     [](FirstHour& t) {
       // The HTTP status of this reply is 200; the refusal, 403, stands only in the JSON body, so
       // the program has to read the body to notice it.
       t.server_.QueueBytes(kRefusal);
       t.StartTavirel();
       t.AskFor("Google", "gatos");
       if (::testing::Test::HasFatalFailure()) return;
       EXPECT_TRUE(t.tmux_.WaitFor("A google recusou seu pedido.", 0, 8));
       EXPECT_TRUE(t.tmux_.WaitFor("N\xC3\xA3o consegui achar o que voc\xC3\xAA procurava.", 0, 4));
       const size_t refused = t.WaitToHearMessage("QBRECUSA", 0, 10);
       EXPECT_NE(refused, std::string::npos);
       EXPECT_NE(t.WaitToHearMessage("QBNAOACH", refused, 10), std::string::npos);
       ASSERT_TRUE(t.tmux_.WaitFor(kMore, 2));
       t.ExpectEndsWith("n", "0");
     }},
    {"ALoneEnderecoWithTheInstalledListIsWhereTheSearchGoes",
     [](FirstHour& t) {
       // The path /html/ matters: the request line checked below shows that the configured address
       // was used together with its path.
       const std::string address = "http://127.0.0.1:" + std::to_string(t.server_.Port()) + "/html/";
       t.SettingsWithTheInstalledList("ENDERECO=" + address + "\n");
       t.server_.QueueBytes("HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n\r\n" +
                            FixtureText("duckduckgo_first.html"));
       t.StartTavirel();
       // The first service of the installed list is the one the question names.
       t.AskFor("DuckDuckGo", "feijoada");
       if (::testing::Test::HasFatalFailure()) return;
       EXPECT_TRUE(t.tmux_.WaitFor("Feijoada completa", 0, 8));
       // Fatal, because Requests().at(0) would throw if nothing had arrived.
       ASSERT_TRUE(t.server_.WaitForConnections(1));
       EXPECT_TRUE(t.server_.Requests().at(0).starts_with("POST /html/ HTTP/1.1\r\n")) << t.server_.Requests().at(0);
       // "Buscando" belongs to the sentence shown when the program moves on to a further service,
       // so its absence means the first one was enough.
       EXPECT_EQ(t.tmux_.Screen().find("Buscando"), std::string::npos) << "no other service was asked";
       t.tmux_.Keys("Escape");
       ASSERT_TRUE(t.tmux_.WaitFor(kMore, 2));
       t.ExpectEndsWith("n", "0");
     }},
    {"WithoutAnyNetworkTheInstalledListFailsOnceWithinFiveSeconds",
     [](FirstHour& t) {
       // A network of the program's own, without even a route: no machine beyond it can answer.
       if (std::system("unshare -rn true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no network namespace of our own here";
       t.SettingsWithTheInstalledList("");
       t.Start("unshare -rn " + Quote(TAVIREL_PROGRAM));
       t.AskFor("DuckDuckGo", "gatos");
       if (::testing::Test::HasFatalFailure()) return;
       const std::string offline = "Seu computador n\xC3\xA3o est\xC3\xA1 ligado \xC3\xA0 Internet.";
       // Row 0 means any row of the screen, as real rows start at 1.
       EXPECT_TRUE(t.tmux_.WaitFor(offline, 0, 5)) << "within 5 s";
       ASSERT_TRUE(t.tmux_.WaitFor(kMore, 0, 10));
       const std::string screen = t.tmux_.Screen();
       // The first and the last occurrence being at the same place means there is just one. If the
       // text were absent both would be npos and equal too, which is why the wait above checks its
       // presence.
       EXPECT_EQ(screen.find(offline), screen.rfind(offline)) << "said once: " << screen;
       // "conectar" is part of the message for a single service that cannot be reached; a missing
       // network must be told as such and not service by service.
       EXPECT_EQ(screen.find("conectar"), std::string::npos) << screen;
       EXPECT_EQ(screen.find("Buscando"), std::string::npos) << screen;
       EXPECT_NE(t.WaitToHearMessage("QBNLIG", 0, 10), std::string::npos);
       EXPECT_NE(t.Log("tavirel").find("Search: no network"), std::string::npos) << t.Log("tavirel");
       t.ExpectEndsWith("n", "0");
     }},
    {"EnvironmentKeysAtTheResultsAreNoAnswer",
     [](FirstHour& t) {
       t.InstallBrowser();
       t.server_.QueueBytes(SearchAnswer());
       t.StartTavirel();
       t.AskFor("Google", "gatos");
       if (::testing::Test::HasFatalFailure()) return;
       ASSERT_TRUE(t.tmux_.WaitFor("Gatos e felinos", 4));
       // Help in the menu of titles is said; the titles keep their rows and the menu goes on.
       const size_t before = t.tap_->Size();
       // From here on, help, review and settings are opened in turn while a choice is pending.
       // None of these keys may count as its answer.
       t.tmux_.Keys("F2");
       EXPECT_NE(t.WaitToHearMessage("QBAJUTIT", before, 10), std::string::npos);
       EXPECT_TRUE(t.tmux_.WaitFor("Gatos e felinos", 4, 2));
       t.tmux_.Keys("Enter");
       ASSERT_TRUE(t.tmux_.WaitFor("       Alt-ENTER para navegador,"));
       // At the three choices: help below them, then the choices again.
       t.tmux_.Keys("F2");
       EXPECT_TRUE(t.tmux_.WaitFor("Ajuda: Enter abre a p\xC3\xA1gina no Navelo, Alt Enter no navegador.", 0, 15));
       EXPECT_TRUE(t.tmux_.WaitFor("Control R: revis\xC3\xA3o da tela. F2: esta ajuda.", 0, 15));
       // The screen review, and back.
       t.tmux_.Keys("C-r");
       e2e::Sleep(700);
       t.tmux_.Keys("Escape");
       e2e::Sleep(500);
       // The settings menu, and back.
       t.tmux_.Keys("F9");
       // The literal is split because a hex escape takes every hex digit that follows: without the
       // break, the "e" of "es" would be read as part of \xB5.
       EXPECT_TRUE(t.tmux_.WaitFor("Configura\xC3\xA7\xC3\xB5" "es", 0, 15));
       t.tmux_.Keys("Escape");
       EXPECT_TRUE(t.tmux_.WaitFor("       ESC para ignorar.", 0, 15));
       // The absence of "Desistiu" shows that the Escapes closed the review and the settings and
       // did not give up the choice beneath them.
       EXPECT_EQ(t.tmux_.Screen().find("Desistiu"), std::string::npos) << t.tmux_.Screen();
       EXPECT_FALSE(t.Ended());
       // The choice still takes its answer.
       t.tmux_.Keys("M-Enter");
       const launcher_testing::Recorded browser = launcher_testing::TakeRecorded(t.root_ + "/got", "navegador");
       EXPECT_TRUE(browser.ran);
       EXPECT_EQ(browser.arguments, std::vector<std::string>{kResultUrl});
       EXPECT_TRUE(t.tmux_.WaitFor("Selecione o site desejado", 3, 8));
       t.tmux_.Keys("Escape");
       ASSERT_TRUE(t.tmux_.WaitFor(kMore, 2));
       t.ExpectEndsWith("n", "0");
     }},
    {"NaveloWithoutAnAddressShowsTheHelpOnF1",
     [](FirstHour& t) {
       t.StartNavelo("");
       ASSERT_TRUE(t.tmux_.WaitFor("Uso: navelo", 0, 10));
       t.tmux_.Keys("F1");
       EXPECT_TRUE(t.tmux_.WaitFor("Teclas do Navelo.", 2));
       EXPECT_TRUE(t.tmux_.WaitFor("Alt Enter, ou Escape e Enter", 0, 2));
       EXPECT_FALSE(t.Ended());
       // Down leaves the help and brings the usage text back; the Escape after it then ends the
       // program.
       t.tmux_.Keys("Down");
       ASSERT_TRUE(t.tmux_.WaitFor("Uso: navelo", 0, 5));
       t.ExpectEndsWith("Escape", "0");
     }},
    {"DumpOfAFolderCannotBeRead",
     [](FirstHour& t) {
       // /usr exists but is a folder, so this reaches the reading error and not the case of a
       // missing path.
       const e2e::Finished dump = t.NaveloAlone({"--dump", "/usr"});
       EXPECT_EQ(dump.code, 1);
       EXPECT_EQ(dump.errors, "navelo: N\xC3\xA3o consegui ler o arquivo.\n");
     }},
    {"HttpsOnAPlainHttpServerIsToldAsNoHttps",
     [](FirstHour& t) {
       testserver::Answer plain;
       plain.bytes = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + kPage;
       // The bytes go out without waiting for a request: a TLS client opens with its handshake,
       // not with HTTP lines, and so receives plain HTTP where it expects the server's handshake.
       plain.sendBeforeReading = true;
       t.server_.Queue(plain);
       const e2e::Finished dump =
           t.NaveloAlone({"--dump", "https://127.0.0.1:" + std::to_string(t.server_.Port()) + "/gatos.html"});
       EXPECT_EQ(dump.code, 1);
       EXPECT_EQ(dump.errors,
                 "navelo: Este site n\xC3\xA3o oferece conex\xC3\xA3o segura (https) neste endere\xC3\xA7o: tente com "
                 "http.\n");
       EXPECT_EQ(dump.errors.find("certificado"), std::string::npos);
     }},
};

TEST_P(FirstHour, Row) {
  // One recording stands for the whole set. DataRecording gives an empty string when it is absent,
  // and then every scenario is skipped, including those that listen to nothing.
  if (e2e::DataRecording("tavirel/QBSEMNAV").empty()) GTEST_SKIP() << "the message recordings are not built";
  GetParam().run(*this);
}

// Uses the row's name in place of an index, so a failing scenario can be recognised and filtered
// by name.
INSTANTIATE_TEST_SUITE_P(InATerminal, FirstHour, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// Every row the programs' --help writes fits an 80-column terminal; navelo -h is --help.
TEST(FirstHourCommandLines, HelpRowsFitEightyColumns) {
  testing_support::ScratchDir scratch;
  for (const std::vector<std::string>& argv : std::vector<std::vector<std::string>>{
           {TAVIREL_PROGRAM, "--help"}, {TAVIREL_PROGRAM, "-h"}, {NAVELO_PROGRAM, "--help"}, {NAVELO_PROGRAM, "-h"}}) {
    SCOPED_TRACE(argv[0] + " " + argv[1]);
    const e2e::Finished help = e2e::RunWithoutTerminal(argv, {}, scratch.path());
    EXPECT_EQ(help.code, 0);
    EXPECT_FALSE(help.output.empty());
    for (const std::string& line : e2e::Lines(help.output)) {
      size_t columns = 0;
      // Continuation bytes look like 10xxxxxx and are not counted: in "ê", C3 gives C0 and adds 1,
      // AA gives 80 and adds 0. The unsigned type keeps bytes above 7F from turning negative.
      for (unsigned char c : line) columns += (c & 0xC0) != 0x80;  // UTF-8: one column a character
      EXPECT_LE(columns, 80u) << line;
    }
  }
  // Compares the complete output, since the loop above would also accept two different texts that
  // both fit.
  EXPECT_EQ(e2e::RunWithoutTerminal({NAVELO_PROGRAM, "-h"}, {}, scratch.path()).output,
            e2e::RunWithoutTerminal({NAVELO_PROGRAM, "--help"}, {}, scratch.path()).output);
}

}  // namespace
