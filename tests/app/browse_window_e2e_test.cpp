// End to end in the window back end, on an Xvfb display started here: the search typed with
// xdotool, a result chosen, Ctrl+Enter starting the desktop's default browser for pages (a
// stand-in found through a desktop entry of our own in XDG_DATA_HOME and the default set in
// XDG_CONFIG_HOME), the browser's window taking the focus, and the program waiting until the
// focus is back on its window before it offers the menu again. Sound through SDL's disk driver.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/browser_window.h"
#include "console/console_fixture.h"
#include "launcher/recorded.h"
#include "net/local_server.h"
#include "support/audio_tap.h"
#include "support/e2e_support.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;
using e2e::Sleep;

// The samples by which a message recording of the built data is known (at most 8000).
std::string Recording(const std::string& name) {
  return e2e::KnownStretch(e2e::DataRecording("tavirel/" + name), 8000);
}

class BrowseWindowEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(xvfb_.Start()) << "Xvfb could not be started or chose no display"; }
  static void TearDownTestSuite() { xvfb_.Stop(); }

  void SetUp() override {
    ASSERT_FALSE(xvfb_.display().empty());
    if (Recording("QBSELSIT").empty()) GTEST_SKIP() << "the message recordings are not built";
    root_ = scratch_.path();
    for (const char* dir : {"/config/kalimo", "/data/applications", "/empty", "/start", "/tmp", "/got"}) {
      fs::create_directories(root_ + dir);
    }
    browser_ = launcher_testing::InstallRecorder(root_ + "/navegador padr\xC3\xA3o/navegador");
    std::ofstream(root_ + "/config/kalimo/KALIMO.INI")
        << "[TAVIREL]\nSERVICO=GOOGLE\nSERVIDOR=127.0.0.1\nPORTA=" << server_.Port() << "\n[KALIMO]\nTEMPOESPERAPROGVOLTAR=0\n";
    std::ofstream(root_ + "/config/mimeapps.list") << "[Default Applications]\ntext/html=kalimo-teste.desktop\n";
    std::ofstream(root_ + "/data/applications/kalimo-teste.desktop")
        << "[Desktop Entry]\nType=Application\nName=Navegador de teste\nExec=\"" << browser_
        << "\" --nova-aba %u\nMimeType=text/html;\n";
    audioFile_ = root_ + "/audio.raw";
  }
  void TearDown() override {
    if (pid_ > 0) e2e::WaitForExit(pid_, 0);
    tap_.reset();
  }

  void Start() {
    tap_ = std::make_unique<e2e::AudioTap>(audioFile_);
    pid_ = e2e::Spawn({TAVIREL_PROGRAM},
                      {
                          {"DISPLAY", xvfb_.display()},
                          {"XDG_CONFIG_HOME", root_ + "/config"},
                          {"XDG_DATA_HOME", root_ + "/data"},
                          {"XDG_DATA_DIRS", root_ + "/empty"},
                          {"XDG_CONFIG_DIRS", root_ + "/empty"},
                          {"TMPDIR", root_ + "/tmp"},
                          {"KALIMO_RECORD_DIR", root_ + "/got"},
                          {"SDL_AUDIODRIVER", "disk"},
                          {"SDL_DISKAUDIOFILE", audioFile_},
                      },
                      root_ + "/output", root_ + "/start",
                      {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "WAYLAND_DISPLAY"});
    ASSERT_GT(pid_, 0);
    window_ = xvfb_.FindWindow("^Tavirel$");
    ASSERT_FALSE(window_.empty()) << e2e::ReadFile(root_ + "/output");
  }
  void Keys(const std::string& keys) { xvfb_.Xdotool("key --window " + window_ + " --delay 40 " + keys); }
  bool Focused() { return xvfb_.FocusedWindow() == window_; }
  // Waits until a recording is heard after position from; returns where it ends (npos: never).
  size_t WaitToHear(const std::string& name, size_t from, int seconds = 30) {
    const std::string samples = Recording(name);
    const size_t end = tap_->WaitFor(samples, from, seconds);
    if (end == std::string::npos) ADD_FAILURE() << name << " not heard after sample " << from;
    return end;
  }

  static e2e::Xvfb xvfb_;
  testing_support::ScratchDir scratch_;
  testserver::LocalServer server_;
  std::string root_, browser_, audioFile_, window_;
  std::unique_ptr<e2e::AudioTap> tap_;
  pid_t pid_ = -1;
};

e2e::Xvfb BrowseWindowEndToEnd::xvfb_;

TEST_F(BrowseWindowEndToEnd, CtrlEnterOpensTheDefaultBrowserAndTheMenuWaitsForTheFocusToComeBack) {
  const std::string url = "http://exemplo.com.br/a b?c=1&d=$(touch PWNED)";
  server_.QueueBytes(
      "HTTP/1.0 200 OK\r\n\r\nresponse({\"responseData\": {\"results\":["
      "{\"url\":\"" + url + "\",\"title\":\"Gatos\",\"content\":\"Miam\"},"
      "{\"url\":\"http://b.br/\",\"title\":\"Cachorros\",\"content\":\"Latem\"}]}, \"responseStatus\": 200})");
  Start();
  xvfb_.Focus(window_);
  ASSERT_TRUE(Focused());
  size_t at = WaitToHear("QBOQUE", 0);
  xvfb_.Xdotool("type --window " + window_ + " --delay 40 gatos");
  Keys("Return n 1 Return");
  at = WaitToHear("QBSELSIT", at);  // the result menu
  ASSERT_NE(at, std::string::npos);
  Keys("Return");
  at = WaitToHear("QBESCIGN", at);  // the choice is asked
  ASSERT_NE(at, std::string::npos);

  Keys("ctrl+Return");
  at = WaitToHear("QBABRNAV", at);
  ASSERT_NE(at, std::string::npos);
  const launcher_testing::Recorded got = launcher_testing::TakeRecorded(root_ + "/got", "navegador", 10);
  ASSERT_TRUE(got.ran);
  EXPECT_EQ(got.arguments, (std::vector<std::string>{"--nova-aba", url}));
  EXPECT_TRUE(fs::is_empty(root_ + "/tmp")) << "htmpl.htm was left behind";

  {
    // The browser's window in front for longer than the program's first pause: the menu waits.
    browse_testing::BrowserWindow browser(xvfb_.display());
    ASSERT_TRUE(browser.Shown());
    EXPECT_FALSE(Focused());
    const size_t away = tap_->Heard().size();
    Sleep(7000);
    EXPECT_EQ(tap_->Heard().find(Recording("QBSELSIT"), away), std::string::npos) << "the menu came back early";
  }
  // The user closes the browser and is back in the console's window.
  xvfb_.Focus(window_);
  at = WaitToHear("QBSELSIT", at);
  ASSERT_NE(at, std::string::npos);

  Keys("Escape");
  WaitToHear("QBMAISB", at);
  Keys("n");
  EXPECT_EQ(e2e::WaitForExit(pid_, 30), 0);
  pid_ = -1;
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    EXPECT_EQ(entry.path().filename().string().find("PWNED"), std::string::npos) << entry.path();
  }
}

}  // namespace
