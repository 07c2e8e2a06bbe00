// The program itself in its window, on an Xvfb display started here: xdotool types and
// clicks, import takes screenshots, SDL's disk driver records the sound, and the search goes
// to a scripted server on 127.0.0.1.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console_fixture.h"
#include "net/local_server.h"
#include "support/e2e_support.h"
#include "support/xvfb.h"
#include "platform/close_request.h"
#include "platform/fonts.h"
#include "platform/text_encoding.h"

namespace {

using e2e::ReadFile;
using e2e::Shell;
using e2e::Sleep;
using e2e::WaitForExit;

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  uint32_t At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return (uint32_t{rgb[i]} << 16) | (uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
  }
};

// Reads a binary PPM (P6, maxval 255).
Image ReadPpm(const std::string& bytes) {
  Image image;
  size_t at = 0;
  auto token = [&]() {
    while (at < bytes.size()) {
      if (bytes[at] == '#') {
        while (at < bytes.size() && bytes[at] != '\n') ++at;
      } else if (std::isspace(static_cast<unsigned char>(bytes[at]))) {
        ++at;
      } else {
        break;
      }
    }
    std::string t;
    while (at < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[at]))) t += bytes[at++];
    return t;
  };
  if (token() != "P6") return image;
  image.width = std::stoi(token());
  image.height = std::stoi(token());
  if (token() != "255") return {};
  ++at;
  if (bytes.size() - at < static_cast<size_t>(image.width) * image.height * 3) return {};
  image.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
  return image;
}

// The frequencies of the console's square-wave tones in 8-bit samples at 11025 per second,
// in the order heard: stretches of 40 ms that hold nothing but the tone's two levels.
std::vector<int> TonesHeard(const std::string& samples) {
  constexpr size_t kWindow = 441;
  const int known[] = {100, 400, 800, 1600};
  std::vector<int> windows;
  for (size_t start = 0; start + kWindow <= samples.size(); start += kWindow) {
    int levels = 0, rises = 0;
    for (size_t i = start; i < start + kWindow; ++i) {
      const auto s = static_cast<uint8_t>(samples[i]);
      levels += s == 96 || s == 160;
      if (i > start) rises += static_cast<uint8_t>(samples[i - 1]) == 96 && s == 160;
    }
    if (levels < static_cast<int>(kWindow) * 98 / 100) continue;
    const double frequency = rises * 11025.0 / kWindow;
    int nearest = known[0];
    for (int k : known) {
      if (std::abs(frequency - k) < std::abs(frequency - nearest)) nearest = k;
    }
    if (std::abs(frequency - nearest) < nearest * 0.1 + 30) windows.push_back(nearest);
  }
  // Tones that last at least three windows, in order.
  std::vector<int> tones;
  for (size_t i = 0; i < windows.size();) {
    size_t j = i;
    while (j < windows.size() && windows[j] == windows[i]) ++j;
    if (j - i >= 3 && (tones.empty() || tones.back() != windows[i])) tones.push_back(windows[i]);
    i = j;
  }
  return tones;
}

class WindowEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // -noreset: the keymap loaded below must outlive the client that loads it.
    ASSERT_TRUE(xvfb_.Start({"-noreset"})) << "Xvfb could not be started or chose no display";
    // Ctrl+Alt+F1 ... F12 switch consoles in the server's standard keymap and never reach a
    // program; the program's own Ctrl+Alt+F11 and F12 need a keymap without that.
    const std::string display = xvfb_.display();
    Shell("xkbcomp -w 0 " + display + " - 2>/dev/null | sed 's/action= *SwitchScreen([^)]*);/action= NoAction();/'"
          " | xkbcomp -w 0 - " + display + " 2>/dev/null");
  }
  static void TearDownTestSuite() { xvfb_.Stop(); }

  void SetUp() override {
    ASSERT_FALSE(xvfb_.display().empty());
    std::filesystem::create_directories(scratch_.path() + "/start");
    audioFile_ = scratch_.path() + "/audio.raw";
  }
  void TearDown() override {
    if (pid_ > 0 && WaitForExit(pid_, 0) == -1) pid_ = -1;
  }

  // Starts the program with these settings added to the server's.
  void Start(const std::string& extraSettings = "") {
    scratch_.Write("config/kalimo/KALIMO.INI", "[TAVIREL]\nSERVICO=GOOGLE\nSERVIDOR=127.0.0.1\nPORTA=" +
                                                   std::to_string(server_.Port()) + "\n" + extraSettings);
    pid_ = e2e::Spawn({TAVIREL_PROGRAM},
                      {{"DISPLAY", xvfb_.display()},
                       {"XDG_CONFIG_HOME", scratch_.path() + "/config"},
                       {"SDL_AUDIODRIVER", "disk"},
                       {"SDL_DISKAUDIOFILE", audioFile_}},
                      scratch_.path() + "/output", scratch_.path() + "/start");
    ASSERT_GT(pid_, 0);
    window_ = xvfb_.FindWindow("^Tavirel$");
    ASSERT_FALSE(window_.empty()) << ReadFile(scratch_.path() + "/output");
    ASSERT_EQ(window_.find('\n'), std::string::npos) << "one window";
  }
  int Finish(int seconds = 20) {
    const int code = WaitForExit(pid_, seconds);
    pid_ = -1;
    return code;
  }

  void Focus() { xvfb_.Focus(window_); }
  void Keys(const std::string& keys) { xvfb_.Xdotool("key --delay 40 " + keys); }
  Image Screenshot() {
    return ReadPpm(Shell("DISPLAY=" + xvfb_.display() + " import -window " + window_ + " -depth 8 ppm:- 2>/dev/null"));
  }
  // A screenshot once the greeting's row is drawn and stays the same between two looks: a
  // busy machine (a sanitizer build, other tests beside) may take seconds to draw it.
  Image ScreenshotOfTheGreeting() {
    Image shot, previous;
    e2e::WaitUntil(
        [&] {
          previous = shot;
          shot = Screenshot();
          if (shot.width == 0 || previous.width != shot.width || previous.height != shot.height) return false;
          const int rows = shot.height / 25;
          int white = 0;
          for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < shot.width; ++x) {
              if (shot.At(x, y) != previous.At(x, y)) return false;
              white += shot.At(x, y) == 0xFFFFFF;
            }
          }
          return white > 100;
        },
        30, 250);
    return shot;
  }
  // Waits until the server was asked for a page and returns the request.
  std::string WaitForRequest(int seconds = 30) {
    std::string request;
    e2e::WaitUntil(
        [&] {
          const std::vector<std::string> requests = server_.Requests();
          if (!requests.empty()) request = requests.front();
          return !requests.empty();
        },
        seconds, 100);
    return request;
  }
  // Presses n until the program ends: keys typed before the closing question are dropped or
  // wait for it.
  int AnswerNoUntilTheEnd() {
    for (int i = 0; i < 60; ++i) {
      Keys("n");
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      Sleep(400);
    }
    return Finish(1);
  }
  // Waits until the sound has been quiet for a while (the greeting spoken).
  void WaitForQuiet() {
    uintmax_t last = 0;
    int quiet = 0;
    e2e::WaitUntil(
        [&] {
          std::error_code error;
          const uintmax_t size = std::filesystem::file_size(audioFile_, error);
          quiet = !error && size == last ? quiet + 1 : 0;
          last = error ? 0 : size;
          return quiet >= 8;
        },
        30, 250);
  }

  static e2e::Xvfb xvfb_;
  testing_support::ScratchDir scratch_;
  testserver::LocalServer server_;
  std::string audioFile_;
  pid_t pid_ = -1;
  std::string window_;
};

e2e::Xvfb WindowEndToEnd::xvfb_;

TEST_F(WindowEndToEnd, GreetingOnBlueTypedSearchAndNoAtTheEnd) {
  Start();
  const Image shot = ScreenshotOfTheGreeting();
  ASSERT_GT(shot.width, 0);
  // The greeting's row: white letters on the palette's blue, nothing else.
  const int cellHeight = shot.height / 25;
  bool white = false;
  for (int y = 0; y < cellHeight; ++y) {
    for (int x = 0; x < 20 * shot.width / 80; ++x) {
      const uint32_t p = shot.At(x, y);
      ASSERT_EQ(p & 0xFF, 0xFFu) << x << "," << y;
      ASSERT_EQ(p >> 16, (p >> 8) & 0xFF) << x << "," << y;
      white |= p == 0xFFFFFF;
    }
  }
  EXPECT_TRUE(white);
  EXPECT_EQ(shot.At(2, 0), 0x0000FFu);

  Focus();
  xvfb_.Xdotool("type --delay 40 gatos");
  Keys("Return n 1 Return");
  const std::string request = WaitForRequest();
  EXPECT_NE(request.find("&q=gatos"), std::string::npos) << request;
  EXPECT_EQ(AnswerNoUntilTheEnd(), 0);
}

TEST_F(WindowEndToEnd, BrailleChordAfterTheModeKeyWithItsTones) {
  Start();
  Focus();
  WaitForQuiet();
  Keys("ctrl+alt+F11");
  Sleep(1000);
  const std::vector<int> tones = TonesHeard(ReadFile(audioFile_));
  EXPECT_EQ(tones, (std::vector<int>{800, 1600}));
  // F and D held together, then released.
  xvfb_.Xdotool("keydown f keydown d");
  Sleep(50);
  xvfb_.Xdotool("keyup f keyup d");
  Sleep(200);
  Keys("ctrl+alt+F12 Return n 1 Return");
  const std::string request = WaitForRequest();
  EXPECT_NE(request.find("&q=b"), std::string::npos) << request;
  EXPECT_EQ(AnswerNoUntilTheEnd(), 0);
}

TEST_F(WindowEndToEnd, CtrlBreakEndsWith255) {
  Start();
  Focus();
  Keys("ctrl+Pause");
  EXPECT_EQ(Finish(), 255);
}

TEST_F(WindowEndToEnd, TheCloseBoxEndsWith0) {
  Start();
  ASSERT_TRUE(window_test::SendCloseRequest(xvfb_.display(), std::stoul(window_)));
  EXPECT_EQ(Finish(), 0);
}

TEST_F(WindowEndToEnd, RightButtonMagnifiesAroundThePointerUntilReleased) {
  Start();
  WaitForQuiet();  // the greeting and the prompt are all written
  const Image before = Screenshot();
  ASSERT_GT(before.width, 0);
  const int px = 120, py = 60;
  xvfb_.Xdotool("mousemove --window " + window_ + " " + std::to_string(px) + " " + std::to_string(py));
  xvfb_.Xdotool("mousedown 3");
  Sleep(500);
  const Image magnified = Screenshot();
  xvfb_.Xdotool("mouseup 3");
  Sleep(500);
  const Image after = Screenshot();
  ASSERT_EQ(magnified.width, before.width);
  ASSERT_EQ(after.width, before.width);

  // Factor 2: the source is half the window from (px - px/2, py - py/2).
  const int w = before.width, h = before.height;
  const int left = px - px / 2, top = py - py / 2, sw = w / 2, sh = h / 2;
  int same = 0, changed = 0, total = 0;
  for (int y = 0; y < h; y += 2) {
    for (int x = 0; x < w; x += 2) {
      const int sx = left + (2 * x + 1) * sw / (2 * w), sy = top + (2 * y + 1) * sh / (2 * h);
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy) {
        for (int dx = -1; dx <= 1 && !found; ++dx) {
          const int ax = sx + dx, ay = sy + dy;
          found = ax >= 0 && ay >= 0 && ax < w && ay < h && magnified.At(x, y) == before.At(ax, ay);
        }
      }
      same += found;
      changed += magnified.At(x, y) != before.At(x, y);
      ++total;
    }
  }
  EXPECT_GT(same, total * 97 / 100);
  EXPECT_GT(changed, total / 50);
  // Released: the picture as it was (the caret's cell aside).
  int differing = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) differing += after.At(x, y) != before.At(x, y);
  EXPECT_LT(differing, 200);
}

TEST_F(WindowEndToEnd, AnAbsentFaceStillGivesTheMonospaceWindow) {
  Start("[VIDEO]\nFONTE=Fonte Que Nao Existe\n");
  const Image absent = ScreenshotOfTheGreeting();
  ::kill(pid_, SIGTERM);
  EXPECT_NE(Finish(), -1);

  // Whatever face fontconfig calls "monospace" here (DejaVu, Noto, Liberation...), named.
  const platform::FontFile monospace = platform::FindConsoleFont("");
  ASSERT_TRUE(monospace.monospace) << monospace.family;
  Start("[VIDEO]\nFONTE=" + platform::Utf8ToCp1252(monospace.family) + "\n");
  const Image mono = ScreenshotOfTheGreeting();
  ::kill(pid_, SIGTERM);
  EXPECT_NE(Finish(), -1);

  ASSERT_GT(absent.width, 0);
  ASSERT_EQ(absent.width, mono.width);
  ASSERT_EQ(absent.height, mono.height);
  // The greeting, written first, is drawn alike, letter for letter, and is there.
  const int rows = absent.height / 25;
  int differing = 0, white = 0;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < absent.width; ++x) {
      differing += absent.At(x, y) != mono.At(x, y);
      white += absent.At(x, y) == 0xFFFFFF;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(white, 100);
}

// The display going away under a waiting program (the session ended, a remote display
// dropped) ends it at once with 255, like a quit signal, instead of leaving it behind.
TEST(WindowDisplayLoss, KilledDisplayEndsTheProgramWith255) {
  e2e::Xvfb display;
  ASSERT_TRUE(display.Start());
  testing_support::ScratchDir scratch;
  std::filesystem::create_directories(scratch.path() + "/start");
  scratch.Write("config/kalimo/KALIMO.INI", "[TAVIREL]\nSERVIDOR=127.0.0.1\n");
  const pid_t pid = e2e::Spawn({TAVIREL_PROGRAM},
                               {{"DISPLAY", display.display()},
                                {"XDG_CONFIG_HOME", scratch.path() + "/config"},
                                {"SDL_AUDIODRIVER", "disk"},
                                {"SDL_DISKAUDIOFILE", scratch.path() + "/audio.raw"}},
                               scratch.path() + "/output", scratch.path() + "/start");
  ASSERT_GT(pid, 0);
  ASSERT_FALSE(display.FindWindow("^Tavirel$").empty()) << ReadFile(scratch.path() + "/output");
  Sleep(1000);  // waiting at the query
  display.Stop();
  const int code = WaitForExit(pid, 3);
  if (code == -1) ::kill(pid, SIGKILL);
  EXPECT_EQ(code, 255) << ReadFile(scratch.path() + "/output");
}

}  // namespace
