// F12 in the field editor: the address or file under the cursor goes to its program as one
// argument, never through a shell; and the process start underneath.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ui/editor_fixture.h"
#include "ui/recorder.h"
#include "platform/process.h"
#include "ui/editor.h"

namespace editor_testing {
namespace {

namespace fs = std::filesystem;

// Runs in a working directory of its own, with a recording xdg-open first in PATH and two
// recording programs configured for addresses and text files when a test asks for them.
class OpenItemTest : public EditorTest {
 protected:
  // The working directory and PATH belong to the whole process, so both old values are kept for
  // TearDown. The base set-up comes first because the paths here hang on its settings directory.
  void SetUp() override {
    EditorTest::SetUp();
    root_ = settings_.dir().path();
    work_ = root_ + "/work";
    // The directory must exist before the move into it, because current_path throws on a missing
    // one.
    fs::create_directories(work_);
    oldDirectory_ = fs::current_path().string();
    fs::current_path(work_);
    // getenv gives null for an unset variable, and a std::string must not be built from null.
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (root_ + "/bin:" + oldPath_).c_str(), 1);
    // This recorder lies in bin, the first directory of PATH, so the bare name finds it. The other
    // two lie in programs, outside PATH, and are reached by the full path that Configure writes.
    WriteRecorder(XdgOpen());
    WriteRecorder(Browser());
    WriteRecorder(Viewer());
  }
  void TearDown() override {
    fs::current_path(oldDirectory_);
    ::setenv("PATH", oldPath_.c_str(), 1);
    EditorTest::TearDown();
  }
  std::string XdgOpen() const { return root_ + "/bin/xdg-open"; }
  std::string Browser() const { return root_ + "/programs/browser"; }
  std::string Viewer() const { return root_ + "/programs/viewer"; }

  // Tests that skip this call run without any PROG entry from here.
  void Configure(const std::string& kalimoSection) const {
    speech_testing::ExtraSettings extra;
    extra.other = "[KALIMO]\n" + kalimoSection;
    WriteSettings(extra);
  }

  // F12 with the cursor moved right `moves` times over text; what was heard.
  static std::vector<std::string> PressF12(const std::string& text, int moves = 0) {
    // The keys are only queued here; EditField reads them once it runs, and the final Enter ends
    // the edit.
    for (int i = 0; i < moves; ++i) Press(vk::kRight);
    Press(vk::kF12);
    Type("\r");
    std::string field = text;
    // Drops whatever was played earlier, so that the events below come from this edit alone.
    TakeEvents();
    ui::EditField(field, 1, 1, true, 78, 255);
    std::vector<std::string> heard = TakeEvents();
    // Each move right gives one event, so with moves = 6 the first six go and only the sounds of
    // F12 and Enter remain.
    heard.erase(heard.begin(), heard.begin() + moves);  // the moves' echo
    return heard;
  }

  std::string root_, work_, oldDirectory_, oldPath_;
};

TEST_F(OpenItemTest, ItemUnderTheCursorGoesAsOneArgumentToItsProgram) {
  Configure("PROG.HTM=" + Browser() + "\nPROG.TXT=" + Viewer() + "\n");
  struct Case {
    std::string text;
    int moves;
    std::string program;
    std::string argument;
  } cases[] = {
      // The opening parenthesis is trimmed, the closing one is not among the marks.
      {"(http://exemplo.com.br/a)", 0, "browser", "http://exemplo.com.br/a)"},
      {"veja www.exemplo.com, por favor", 6, "browser", "www.exemplo.com,"},
      {"<https://x.br/?q=a&b=c>.", 3, "browser", "https://x.br/?q=a&b=c"},
      {"abra leia.txt agora", 7, "viewer", "leia.txt"},
      {"\"Leia.Txt\"", 0, "viewer", "Leia.Txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // An empty list means that F12 did not beep.
    EXPECT_EQ(PressF12(c.text, c.moves), std::vector<std::string>{});
    // The program runs beside the test, so this waits for its record. Taking the record also
    // removes it, so the next case cannot pass on an old one.
    const Received got = TakeReceived(c.program == "browser" ? Browser() : Viewer());
    ASSERT_TRUE(got.ran);
    // A relative name such as leia.txt can be found only if the program starts in the editor's
    // directory.
    EXPECT_EQ(got.directory, work_);
    EXPECT_EQ(got.arguments, std::vector<std::string>{c.argument});
  }
}

TEST_F(OpenItemTest, WithoutAConfiguredProgramTheDesktopOpensTheItem) {
  // Configure is not called, so a text file and an address both fall to xdg-open, which gets the
  // text unchanged.
  for (const std::string text : {"leia.txt", "http://exemplo.com.br"}) {
    SCOPED_TRACE(text);
    PressF12(text);
    const Received got = TakeReceived(XdgOpen());
    ASSERT_TRUE(got.ran);
    EXPECT_EQ(got.directory, work_);
    EXPECT_EQ(got.arguments, std::vector<std::string>{text});
  }
}

TEST_F(OpenItemTest, ShellCharactersInTheItemRunNothing) {
  // Only addresses get a program here, so even the item ending in .txt goes to xdg-open.
  Configure("PROG.HTM=" + Browser() + "\n");
  // A blank ends the item, so "$(touch x)" arrives only as "$(touch". The others write ${IFS},
  // which a shell would expand to white space and so create a file x; arriving literally shows
  // that no shell read them.
  struct Case {
    std::string text;
    std::string program;
    std::string argument;
  } cases[] = {
      {"$(touch x)", "xdg-open", "$(touch"},  // the blank ends the item
      {"$(touch${IFS}x)", "xdg-open", "$(touch${IFS}x)"},
      {"a;b", "xdg-open", "a;b"},
      {"a;touch${IFS}x;b.txt", "xdg-open", "a;touch${IFS}x;b.txt"},
      {"`touch${IFS}x`", "xdg-open", "`touch${IFS}x`"},
      {"http://h/|touch${IFS}x&&touch${IFS}x", "browser", "http://h/|touch${IFS}x&&touch${IFS}x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PressF12(c.text);
    const Received got = TakeReceived(c.program == "browser" ? Browser() : XdgOpen());
    ASSERT_TRUE(got.ran);
    EXPECT_EQ(got.arguments, std::vector<std::string>{c.argument});
  }
  // Looked for after all the cases, in the working directory and the one above it, as one command
  // run by any of them would leave the file.
  EXPECT_FALSE(fs::exists(work_ + "/x"));
  EXPECT_FALSE(fs::exists(root_ + "/x"));
}

TEST_F(OpenItemTest, ProgramItemRunsFromTheCurrentDirectoryWithoutArguments) {
  // The recorder is a shell script despite its .exe name; here the item itself is the program to
  // start, not an argument for another.
  WriteRecorder(work_ + "/jogo.exe");
  PressF12("rode jogo.exe", 6);
  const Received got = TakeReceived(work_ + "/jogo.exe");
  ASSERT_TRUE(got.ran);
  EXPECT_EQ(got.directory, work_);
  EXPECT_TRUE(got.arguments.empty());
}

TEST_F(OpenItemTest, NothingToOpenBeepsAndAMissingProgramIsSilent) {
  EXPECT_EQ(PressF12("    "), std::vector<std::string>{"beep"});
  // Two moves reach the first parenthesis. The item is "((", and trimming leaves nothing of it.
  EXPECT_EQ(PressF12("a (( b", 2), std::vector<std::string>{"beep"});
  Configure("PROG.HTM=" + root_ + "/programs/absent\n");
  // The item is valid but its program does not exist: the start fails and no sound tells of it.
  EXPECT_EQ(PressF12("http://exemplo.com.br"), std::vector<std::string>{});
}

// Calls platform::StartProcess directly, without an editor or settings, so a failure here lies in
// the process start itself.
class ProcessTest : public ::testing::Test {
 protected:
  testing_support::ScratchDir dir_;
  std::string Recorder() const { return dir_.path() + "/bin/recorder"; }
  void SetUp() override { WriteRecorder(Recorder()); }
};

TEST_F(ProcessTest, ArgumentsArriveExactlyAsGivenInUtf8) {
  // The recorder writes one line for each argument, so the empty one still shows as an empty line;
  // an argument with a line break would be counted as two.
  const std::vector<std::string> arguments = {"two words", "'quoted\"", "a;b|c&d", "$(touch x)", "-rf", "", "a\xE7\xE3o"};
  platform::ProcessOptions options;
  options.workingDirectory = dir_.path();
  ASSERT_GT(platform::StartProcess(Recorder(), arguments, options), 0);
  const Received got = TakeReceived(Recorder());
  ASSERT_TRUE(got.ran);
  EXPECT_EQ(got.directory, dir_.path());
  std::vector<std::string> expected = arguments;
  // Only the last argument has bytes above 127: E7 and E3 go in as single bytes and come out as
  // the UTF-8 pairs C3 A7 and C3 A3.
  expected.back() = "a\xC3\xA7\xC3\xA3o";
  EXPECT_EQ(got.arguments, expected);
  EXPECT_FALSE(fs::exists(dir_.path() + "/x"));
}

TEST_F(ProcessTest, WhatCannotStartGivesZero) {
  platform::ProcessOptions missingDirectory;
  missingDirectory.workingDirectory = dir_.path() + "/absent";
  // The recorder exists and can run, so the missing directory alone must make the start fail.
  EXPECT_EQ(platform::StartProcess(Recorder(), {}, missingDirectory), 0);
  EXPECT_EQ(platform::StartProcess(dir_.path() + "/absent", {}), 0);
  // A name without a slash, unlike the full path above.
  EXPECT_EQ(platform::StartProcess("kalimo-no-such-program", {}), 0);
  EXPECT_EQ(platform::StartProcess("", {}), 0);
  // A plain file that is not executable.
  dir_.Write("plain", "text");
  EXPECT_EQ(platform::StartProcess(dir_.path() + "/plain", {}), 0);
  // With zero seconds this looks once without waiting; it shows that the recorder did not run in
  // some other directory instead.
  EXPECT_FALSE(TakeReceived(Recorder(), 0).ran);
}

TEST_F(ProcessTest, ProgramPathMayUseBackslashesAndAnyCase) {
  // The file is bin/recorder, so both the separators and the case of two parts have to be
  // resolved.
  std::string path = dir_.path() + "\\BIN\\Recorder";
  ASSERT_GT(platform::StartProcess(path, {"x"}), 0);
  EXPECT_EQ(TakeReceived(Recorder()).arguments, std::vector<std::string>{"x"});
}

}  // namespace
}  // namespace editor_testing
