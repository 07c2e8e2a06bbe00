// The program launcher on the headless console: what a started program receives (never through
// a shell), the failures below 32, the wait for speech before a start, and the wait until the
// user is back at the console with its settle time.
#include "launcher/launcher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keyboard.h"
#include "launcher/recorded.h"
#include "platform/audio_capture.h"
#include "platform/headless_backend.h"
#include "platform/messages.h"
#include "speech/speech_fixture.h"
#include "sound/wave.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using launcher_testing::InstallRecorder;
using launcher_testing::TakeRecorded;
using Strings = std::vector<std::string>;

long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(PrepareOpen, QuotedPathsLendTheirArgumentsAndTheParametersStayOneArgument) {
  struct Case {
    std::string program, parameters;
    std::string file, handedParameters;
    Strings arguments;
  } cases[] = {
      // A quoted path with an argument of its own: the argument, a blank and P.
      {"\"/opt/meu nav/nav\" -novo", "P", "\"/opt/meu nav/nav\"", "-novo P", {"-novo", "P"}},
      // Nothing after the closing quote: the parameters unchanged.
      {"\"/opt/meu nav/nav\"", "P", "\"/opt/meu nav/nav\"", "P", {"P"}},
      {"  \"/opt/nav\"  \t", "P", "\"/opt/nav\"", "P", {"P"}},
      // A quote never closed: the program text whole, the parameters unchanged.
      {"\"/opt/meu nav/nav -novo", "P", "\"/opt/meu nav/nav -novo", "P", {"P"}},
      // Blanks and control characters around the program text go.
      {"\t /usr/bin/nav \r\n", "P", "/usr/bin/nav", "P", {"P"}},
      // An unquoted path keeps its blanks: they are not argument separators.
      {"/opt/meu nav/nav", "P", "/opt/meu nav/nav", "P", {"P"}},
      // The program text's own arguments: blanks separate, quotes group, nothing expands.
      {"\"/n\" --a \"b c\" $HOME", "u", "\"/n\"", "--a \"b c\" $HOME u", {"--a", "b c", "$HOME", "u"}},
      {"\"/n\" -x", "", "\"/n\"", "-x ", {"-x"}},
      // The parameters are one argument whatever they hold, and never an option.
      {"/n", "http://a.br/?q=a b;c|d&e $(f) `g` 'h' \"i\"", "/n", "http://a.br/?q=a b;c|d&e $(f) `g` 'h' \"i\"",
       {"http://a.br/?q=a b;c|d&e $(f) `g` 'h' \"i\""}},
      {"/n", "-oProxyCommand=x", "/n", "-oProxyCommand=x", {"./-oProxyCommand=x"}},
      {"/n", "--remote-debugging-port=9222", "/n", "--remote-debugging-port=9222", {"./--remote-debugging-port=9222"}},
      {"/n", " -x", "/n", " -x", {" -x"}},
      {"/n", "", "/n", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " | " + c.parameters);
    const launcher::OpenRequest request = launcher::PrepareOpen(c.program, c.parameters);
    EXPECT_EQ(request.file, c.file);
    EXPECT_EQ(request.parameters, c.handedParameters);
    EXPECT_EQ(request.arguments, c.arguments);
  }
}

// Speech on the headless console with a directory of its own for stand-in programs, first in
// PATH, and a working directory where a command slipped through would leave its files.
class LauncherTest : public speech_testing::SpeechTest {
 protected:
  void SetUp() override {
    SpeechTest::SetUp();
    root_ = settings_.dir().path();
    bin_ = root_ + "/bin";
    records_ = root_ + "/got";
    work_ = root_ + "/work";
    fs::create_directories(bin_);
    fs::create_directories(records_);
    fs::create_directories(work_);
    oldDirectory_ = fs::current_path().string();
    fs::current_path(work_);
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin_ + ":" + oldPath_).c_str(), 1);
    ::setenv("KALIMO_RECORD_DIR", records_.c_str(), 1);
    ::unsetenv("KALIMO_RECORD_STAY_MS");
    console::InitConsole();
  }
  void TearDown() override {
    fs::current_path(oldDirectory_);
    ::setenv("PATH", oldPath_.c_str(), 1);
    ::unsetenv("KALIMO_RECORD_DIR");
    ::unsetenv("KALIMO_RECORD_STAY_MS");
    SpeechTest::TearDown();
  }

  void Settle(const std::string& value) {
    speech_testing::ExtraSettings extra;
    extra.other = "[KALIMO]\nTEMPOESPERAPROGVOLTAR=" + value + "\n";
    WriteSettings(extra);
  }
  speech_testing::Bytes BadProgramBytes() { return "\x7F\x01 not a program"; }

  std::string root_, bin_, records_, work_, oldDirectory_, oldPath_;
};

TEST_F(LauncherTest, AnAddressReachesTheProgramAsExactlyOneArgumentAndRunsNothingElse) {
  const std::string browser = InstallRecorder(bin_ + "/navegador");
  const struct {
    std::string url, received;
  } cases[] = {
      {"http://exemplo.com.br/busca?q=a&b=c;touch PWNED1", "http://exemplo.com.br/busca?q=a&b=c;touch PWNED1"},
      {"http://x.br/$(touch PWNED2)`touch PWNED3`", "http://x.br/$(touch PWNED2)`touch PWNED3`"},
      {"http://x.br/a b  c|tee PWNED4 > PWNED5", "http://x.br/a b  c|tee PWNED4 > PWNED5"},
      {"http://x.br/'\"\\\n touch PWNED6", "http://x.br/'\"\\\n touch PWNED6"},
      {"-oPWNED7", "./-oPWNED7"},
      {"--help", "./--help"},
      {"http://caf\xE9.br/", "http://caf\xC3\xA9.br/"},  // Windows-1252 inside, UTF-8 outside
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(launcher::RunProgram(browser, "", c.url), launcher::kRunStarted);
    const launcher_testing::Recorded got = TakeRecorded(records_, "navegador");
    ASSERT_TRUE(got.ran);
    EXPECT_EQ(got.arguments, Strings{c.received});
  }
  // Give anything wrongly started time to leave its traces.
  console::Delay(200);
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    EXPECT_EQ(entry.path().filename().string().find("PWNED"), std::string::npos) << entry.path();
  }
}

TEST_F(LauncherTest, AQuotedProgramPathBringsItsOwnArgumentsBeforeTheUrl) {
  const std::string browser = InstallRecorder(root_ + "/meus programas/navegador");
  EXPECT_EQ(launcher::RunProgram("\"" + browser + "\" --nova-janela \"perfil 2\"", "", "http://x.br/"),
            launcher::kRunStarted);
  EXPECT_EQ(TakeRecorded(records_, "navegador").arguments, (Strings{"--nova-janela", "perfil 2", "http://x.br/"}));

  EXPECT_EQ(launcher::RunProgram("  \"" + browser + "\"  ", "", "http://x.br/"), launcher::kRunStarted);
  EXPECT_EQ(TakeRecorded(records_, "navegador").arguments, Strings{"http://x.br/"});

  // Unquoted, the blank belongs to the path.
  EXPECT_EQ(launcher::RunProgram(browser, "", "u"), launcher::kRunStarted);
  EXPECT_EQ(TakeRecorded(records_, "navegador").arguments, Strings{"u"});

  // Never closed: the quote is part of a name that does not exist.
  EXPECT_EQ(launcher::RunProgram("\"" + browser, "", "u"), launcher::kRunFileNotFound);
  EXPECT_FALSE(TakeRecorded(records_, "navegador", 0.3).ran);
}

TEST_F(LauncherTest, TheProgramStartsInTheDirectoryGiven) {
  const std::string browser = InstallRecorder(bin_ + "/navegador");
  fs::create_directories(root_ + "/outro lugar");
  EXPECT_EQ(launcher::RunProgram("navegador", root_ + "/outro lugar", "u"), launcher::kRunStarted);
  const launcher_testing::Recorded got = TakeRecorded(records_, "navegador");
  EXPECT_EQ(fs::path(got.directory), fs::canonical(root_ + "/outro lugar"));

  EXPECT_EQ(launcher::RunProgram(browser, "", "u"), launcher::kRunStarted);
  EXPECT_EQ(fs::path(TakeRecorded(records_, "navegador").directory), fs::canonical(work_));
}

TEST_F(LauncherTest, DocumentsAndAddressesGoAloneToTheDesktopOpener) {
  InstallRecorder(bin_ + "/xdg-open");
  std::ofstream(root_ + "/nota.txt") << "texto";
  std::ofstream(root_ + "/-nota.txt") << "texto";
  const struct {
    std::string program, received;
  } cases[] = {
      {root_ + "/nota.txt", root_ + "/nota.txt"},
      {"\"" + root_ + "/nota.txt\" --extra", root_ + "/nota.txt"},
      {"https://exemplo.com.br/p?a=1&b=2", "https://exemplo.com.br/p?a=1&b=2"},
      {"www.exemplo.com.br", "www.exemplo.com.br"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(launcher::RunProgram(c.program, "", "parametro"), launcher::kRunStarted);
    EXPECT_EQ(TakeRecorded(records_, "xdg-open").arguments, Strings{c.received});
  }
  // A document named with a leading "-" in the current directory is not an option either.
  fs::current_path(root_);
  EXPECT_EQ(launcher::RunProgram("-nota.txt", "", ""), launcher::kRunStarted);
  EXPECT_EQ(TakeRecorded(records_, "xdg-open").arguments, Strings{"./-nota.txt"});
}

TEST_F(LauncherTest, FailuresComeBackBelow32AndStartNothing) {
  InstallRecorder(bin_ + "/navegador");
  std::ofstream(root_ + "/nota.txt") << "texto";
  std::ofstream(root_ + "/estragado") << BadProgramBytes();
  ::chmod((root_ + "/estragado").c_str(), 0755);
  const struct {
    std::string program, directory;
    int result;
  } cases[] = {
      {"", "", launcher::kRunFileNotFound},
      {" \t ", "", launcher::kRunFileNotFound},
      {"kalimo-programa-inexistente", "", launcher::kRunFileNotFound},
      {root_ + "/nada/navegador", "", launcher::kRunFileNotFound},
      {"navegador", root_ + "/diretorio-inexistente", launcher::kRunPathNotFound},
      {root_ + "/estragado", "", launcher::kRunBadFormat},
      // A document, and no desktop opener on PATH.
      {root_ + "/nota.txt", "", launcher::kRunNoAssociation},
  };
  ::setenv("PATH", bin_.c_str(), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    const int result = launcher::RunProgram(c.program, c.directory, "u");
    EXPECT_EQ(result, c.result);
    EXPECT_LT(static_cast<unsigned>(result), 32u);
  }
  EXPECT_FALSE(TakeRecorded(records_, "navegador", 0.3).ran);
}

// Speech in progress ends before the program starts: the program would otherwise talk over it.
TEST_F(LauncherTest, TheStartWaitsForSpeechInProgress) {
  const std::string browser = InstallRecorder(bin_ + "/navegador");
  platform::CaptureSetAutoComplete(false);
  const speech_testing::Bytes sound = speech_testing::Wave(speech_testing::Bytes(2000, '\x40'));
  sound::WavePlayBuffer(reinterpret_cast<const uint8_t*>(sound.data()), sound.size());
  ASSERT_TRUE(sound::WaveBusy());

  // The wait for speech lets messages flow; when it has nothing else to do, the sound ends.
  static int idleWaits;
  static std::string recordsDir;
  idleWaits = 0;
  recordsDir = records_;
  platform::SetInputHooks(
      [](int timeoutMs) {
        if (timeoutMs >= 0 || platform::PendingMessageCount() > 0) return;
        ++idleWaits;
        EXPECT_FALSE(fs::exists(recordsDir + "/navegador.got")) << "started while speech went on";
        platform::CaptureCompleteBlocks(100);
      },
      nullptr);
  EXPECT_EQ(launcher::RunProgram(browser, "", "u"), launcher::kRunStarted);
  EXPECT_GE(idleWaits, 1);
  EXPECT_FALSE(sound::WaveBusy());
  EXPECT_TRUE(TakeRecorded(records_, "navegador").ran);
}

TEST_F(LauncherTest, SettleTimeComesFromTheSettingWhenItIsAWholeNumber) {
  EXPECT_EQ(launcher::SettleTime(), 500) << "setting absent";
  const struct {
    std::string value;
    int settle;
  } cases[] = {
      {"", 500},         {"abc", 500},         {"12x", 500},       {"1 2", 500},
      {"0", 0},          {" 1200 ", 1200},     {"\t1200\t", 1200}, {"+80", 80},
      {"70000", 4464},   {"-1", 65535},        {"99999999999", 500},
  };
  for (const auto& c : cases) {
    Settle(c.value);
    EXPECT_EQ(launcher::SettleTime(), c.settle) << '"' << c.value << '"';
  }
}

// In a terminal the started program has the terminal until it ends; the wait ends with it,
// the terminal is taken back, and the settle time passes.
TEST_F(LauncherTest, WaitEndsWhenTheProgramGivenTheTerminalEnds) {
  Settle("400");
  platform::HeadlessLendsTerminal(true);
  ::setenv("KALIMO_RECORD_STAY_MS", "600", 1);
  const std::string browser = InstallRecorder(bin_ + "/navegador");
  const auto start = Clock::now();
  ASSERT_EQ(launcher::RunProgram(browser, "", "u"), launcher::kRunStarted);
  EXPECT_TRUE(platform::HeadlessTerminalLent());
  EXPECT_FALSE(console::ConsoleInFront());
  launcher::WaitProgramReturn();
  const long long waited = MillisecondsSince(start);
  EXPECT_TRUE(TakeRecorded(records_, "navegador", 0).ran);
  EXPECT_FALSE(platform::HeadlessTerminalLent());
  EXPECT_EQ(platform::HeadlessTerminalTakenBack(), 1);
  EXPECT_GE(waited, 600 + 400);
  EXPECT_LT(waited, 4000) << "the departure wait ended when the program had the terminal";
}

TEST_F(LauncherTest, AProgramThatCannotStartGivesTheTerminalBackAtOnce) {
  platform::HeadlessLendsTerminal(true);
  ::setenv("PATH", bin_.c_str(), 1);
  EXPECT_EQ(launcher::RunProgram("kalimo-programa-inexistente", "", "u"), launcher::kRunFileNotFound);
  EXPECT_EQ(launcher::RunProgram(root_, "", "u"), launcher::kRunNoAssociation);  // a directory: a document
  EXPECT_FALSE(platform::HeadlessTerminalLent());
  EXPECT_TRUE(console::ConsoleInFront());
}

// Beside a window: the program takes the focus and gives it back.
TEST_F(LauncherTest, WaitFollowsTheFocusAwayAndBack) {
  Settle("0");
  platform::HeadlessFocusAfter(250, false);
  platform::HeadlessFocusAfter(1200, true);
  const auto start = Clock::now();
  launcher::WaitProgramReturn();
  const long long waited = MillisecondsSince(start);
  EXPECT_TRUE(console::ConsoleHasFocus());
  EXPECT_GE(waited, 1200);
  EXPECT_LT(waited, 4000) << "the departure wait ended when the focus went";
}

TEST_F(LauncherTest, AProgramThatNeverComesToTheFrontCostsTheDepartureWaitOnly) {
  Settle("300");
  const auto start = Clock::now();
  launcher::WaitProgramReturn();
  EXPECT_GE(MillisecondsSince(start), 5000 + 300);
}

}  // namespace
