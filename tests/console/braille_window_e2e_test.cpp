// End to end in the window back end under Xvfb, against the real BRLTTY (its TTY driver on a
// tmux pane as the display): the display shows the question and the typed text, gives itself
// to another program's braille (a screen reader's, here a small client of the test's own) while
// the window is without the focus, and comes back with the focus.
#include <brlapi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "console/brltty_display.h"
#include "console/console_fixture.h"
#include "net/local_server.h"
#include "support/e2e_support.h"
#include "support/xvfb.h"

namespace {

// Another program on the display, as a screen reader of the desktop would be: it takes the root
// of the tty tree and writes its text again every 200 ms until it is stopped.
class OtherBrailleClient {
 public:
  ~OtherBrailleClient() { Stop(); }
  bool Start(const std::string& host) {
    handle_ = static_cast<brlapi_handle_t*>(std::calloc(1, brlapi_getHandleSize()));
    brlapi_connectionSettings_t settings = BRLAPI_SETTINGS_INITIALIZER;
    settings.host = host.c_str();
    settings.auth = "none";
    if (brlapi__openConnection(handle_, &settings, nullptr) < 0) return false;
    if (brlapi__enterTtyModeWithPath(handle_, nullptr, 0, nullptr) < 0) return false;
    connected_ = true;
    thread_ = std::thread([this] {
      while (!stop_) {
        brlapi__writeText(handle_, BRLAPI_CURSOR_OFF, "outro programa");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
    });
    return true;
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (connected_) brlapi__closeConnection(handle_);
    connected_ = false;
    std::free(handle_);
    handle_ = nullptr;
  }

 private:
  brlapi_handle_t* handle_ = nullptr;
  bool connected_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class BrailleWindowEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { xvfbStarted_ = xvfb_.Start(); }
  static void TearDownTestSuite() { xvfb_.Stop(); }
  void SetUp() override {
    if (!braille_testing::BrlttyDisplay::Available()) GTEST_SKIP() << "BRLTTY with its TTY driver is not installed";
    ASSERT_TRUE(xvfbStarted_) << "Xvfb could not be started";
    root_ = scratch_.path();
    for (const char* dir : {"/config/kalimo", "/state", "/start"}) std::filesystem::create_directories(root_ + dir);
    std::ofstream(root_ + "/config/kalimo/KALIMO.INI")
        << "[TAVIREL]\nSERVICO=GOOGLE\nSERVIDOR=127.0.0.1\nPORTA=" << testserver::UnusedPort() << "\n";
    ASSERT_TRUE(display_.Start()) << e2e::ReadFile(root_ + "/brltty.log");
  }
  void TearDown() override {
    if (pid_ > 0) e2e::WaitForExit(pid_, 0);
  }

  testing_support::ScratchDir scratch_;
  std::string root_;
  braille_testing::BrlttyDisplay display_{scratch_.path() + "/brltty.log"};
  pid_t pid_ = -1;
  static e2e::Xvfb xvfb_;
  static bool xvfbStarted_;
};

e2e::Xvfb BrailleWindowEndToEnd::xvfb_;
bool BrailleWindowEndToEnd::xvfbStarted_ = false;

TEST_F(BrailleWindowEndToEnd, TheDisplayFollowsTheWindowAndItsFocus) {
  OtherBrailleClient other;
  ASSERT_TRUE(other.Start(display_.Host()));
  ASSERT_TRUE(display_.WaitFor("outro programa"));
  pid_ = e2e::Spawn({TAVIREL_PROGRAM},
                    {{"DISPLAY", xvfb_.display()},
                     {"XDG_CONFIG_HOME", root_ + "/config"},
                     {"XDG_STATE_HOME", root_ + "/state"},
                     {"BRLAPI_HOST", display_.Host()},
                     {"SDL_AUDIODRIVER", "dummy"}},
                    root_ + "/output", root_ + "/start",
                    {"WAYLAND_DISPLAY", "WINDOWPATH", "WINDOWID", "XDG_VTNR", "CONTROLVT"});
  ASSERT_GT(pid_, 0);
  const std::string window = xvfb_.FindWindow("^Tavirel$");
  ASSERT_FALSE(window.empty()) << e2e::ReadFile(root_ + "/output");
  xvfb_.Focus(window);
  ASSERT_TRUE(display_.WaitFor("Google - o que voc\xC3\xAA deseja buscar?", 15));
  xvfb_.Xdotool("type --window " + window + " --delay 40 gatos");
  ASSERT_TRUE(display_.WaitFor("deseja buscar? gatos"));

  // The focus on the root window: the display goes to the other program.
  const std::string root = e2e::TrimLineEnds(e2e::Shell("DISPLAY=" + xvfb_.display() +
                                                         " xwininfo -root | sed -n 's/.*Window id: \\(0x[0-9a-f]*\\).*/\\1/p'"));
  ASSERT_FALSE(root.empty());
  xvfb_.Xdotool("windowfocus --sync " + root);
  EXPECT_TRUE(display_.WaitFor("outro programa"));
  // Back: the window's line again, and the display's keyboard types into the field.
  xvfb_.Focus(window);
  ASSERT_TRUE(display_.WaitFor("deseja buscar? gatos"));
  display_.Keys("s");
  ASSERT_TRUE(display_.WaitFor("deseja buscar? gatoss"));
  EXPECT_NE(e2e::ReadFile(root_ + "/state/kalimo/tavirel.log").find("Braille display: TTY, 40 cells"), std::string::npos);
}

}  // namespace
