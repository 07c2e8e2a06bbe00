// The program itself in its window, on an Xvfb display started here: xdotool types and
// clicks, import takes screenshots, SDL's disk driver records the sound, and the search goes
// to a scripted server on 127.0.0.1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "console/console_fixture.h"
#include "net/local_server.h"
#include "window/close_request.h"

#ifndef TAVIREL_BINARY
#error "TAVIREL_BINARY must name the program under test"
#endif

// Drives the built program as a user would and judges it by its pixels, its recorded sound, the
// request it sends and its exit code. The suite starts one X server that the tests share, while
// each test has its own scratch directory, scripted server and program process. Start writes the
// settings, spawns the program and finds its window; only then can keys, clicks and screenshots
// reach it. Tests that end the program themselves collect it through Finish or
// AnswerNoUntilTheEnd, and TearDown kills one that is still running.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Returns what the command wrote to standard output, byte for byte, so a binary picture passes
// through unharmed. The exit status is dropped: a command that fails silently and a pipe that
// cannot be opened both give an empty string.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Starts a program with extra environment variables; standard output and error to a file.
pid_t Spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const std::string& outputFile, const std::string& directory = "") {
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    // An inherited variable that env also names is left out, so the program sees one value for it.
    // Without WAYLAND_DISPLAY, SDL cannot pick a Wayland session of the desktop in place of the X
    // display started here.
    if (!env.count(name) && name != "WAYLAND_DISPLAY") environment.push_back(entry);
  }
  for (const auto& [name, value] : env) environment.push_back(name + "=" + value);
  // Both arrays hold bare pointers into argv and environment, so environment must be complete
  // before the first pointer is taken: a later push_back could move its strings.
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The actions run in the order they were added. Standard error is copied from the file just
  // opened, so both streams share one write position and do not overwrite each other.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // This comes after the output file is opened, so a relative outputFile still counts from the
  // test's own directory, while a relative program path would be looked up from the new one.
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t pid = -1;
  // posix_spawnp returns an error number and may leave pid undefined when it fails, hence the
  // reset to -1.
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The exit code, or -1 when the process has not ended in time (it is killed then).
int WaitForExit(pid_t pid, int seconds) {
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  // With seconds at 0 the loop is not entered and the process is killed at once, which is what
  // TearDown relies on.
  while (Clock::now() < deadline) {
    int status = 0;
    // Death by a signal is reported the way a shell does it: SIGTERM, number 15, gives 143, which
    // stays distinct from the -1 of a timeout.
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    Sleep(50);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return -1;
}

// Three bytes per pixel, row after row from the top. A width of 0 means that no picture was read,
// and the tests check for that before using At.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  // Gives 0xRRGGBB. In a picture 640 wide, (2, 1) starts at byte (640 + 2) * 3 = 1926. The caller
  // keeps x and y inside the picture; nothing is checked here.
  uint32_t At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return (uint32_t{rgb[i]} << 16) | (uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
  }
};

// Reads a binary PPM (P6, maxval 255).
Image ReadPpm(const std::string& bytes) {
  Image image;
  size_t at = 0;
  // Returns the next header word after skipping white space and # comments, and leaves at on the
  // white space that ends the word.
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
  // Exactly one white space byte separates the header from the pixels. Skipping more would eat
  // pixels whose values happen to look like white space.
  ++at;
  if (bytes.size() - at < static_cast<size_t>(image.width) * image.height * 3) return {};
  image.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
  return image;
}

// The frequencies of the console's square-wave tones in 8-bit samples at 11025 per second,
// in the order heard: stretches of 40 ms that hold nothing but the tone's two levels.
std::vector<int> TonesHeard(const std::string& samples) {
  // 441 samples are 40 ms at 11025 per second, so one rise more or less in a window shifts the
  // measured frequency by 25 Hz.
  constexpr size_t kWindow = 441;
  const int known[] = {100, 400, 800, 1600};
  std::vector<int> windows;
  for (size_t start = 0; start + kWindow <= samples.size(); start += kWindow) {
    int levels = 0, rises = 0;
    for (size_t i = start; i < start + kWindow; ++i) {
      // The cast matters where char is signed: the byte 160 would otherwise read as -96 and never
      // match.
      const auto s = static_cast<uint8_t>(samples[i]);
      levels += s == 96 || s == 160;
      if (i > start) rises += static_cast<uint8_t>(samples[i - 1]) == 96 && s == 160;
    }
    // At least 432 of the 441 samples must sit on one of the two levels, which drops speech and
    // silence.
    if (levels < static_cast<int>(kWindow) * 98 / 100) continue;
    const double frequency = rises * 11025.0 / kWindow;
    int nearest = known[0];
    for (int k : known) {
      if (std::abs(frequency - k) < std::abs(frequency - nearest)) nearest = k;
    }
    // The tolerance is 40 Hz at 100 and 190 Hz at 1600. 32 rises measure 800 Hz and are kept; a
    // window half in 800 and half in 1600 measures about 1200 Hz and is dropped.
    if (std::abs(frequency - nearest) < nearest * 0.1 + 30) windows.push_back(nearest);
  }
  // Tones that last at least three windows, in order.
  std::vector<int> tones;
  for (size_t i = 0; i < windows.size();) {
    size_t j = i;
    while (j < windows.size() && windows[j] == windows[i]) ++j;
    // Three windows are 120 ms. Dropped windows leave no gap in the list, so the same tone heard
    // twice in a row counts once.
    if (j - i >= 3 && (tones.empty() || tones.back() != windows[i])) tones.push_back(windows[i]);
    i = j;
  }
  return tones;
}

class WindowEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const std::string fd = std::to_string(fds[1]);
    // -noreset: the keymap loaded below must outlive the client that loads it.
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset", nullptr};
    const int spawned = posix_spawnp(&xvfb_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    ASSERT_EQ(spawned, 0) << "Xvfb could not be started";
    // Xvfb writes its display number and a newline once it is ready. The parent has closed its own
    // write end, so if Xvfb dies first the read meets end of file and number stays empty instead
    // of the test hanging.
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb chose no display";
    display_ = ":" + number;
    // Ctrl+Alt+F1 ... F12 switch consoles in the server's standard keymap and never reach a
    // program; the program's own Ctrl+Alt+F11 and F12 need a keymap without that.
    Shell("xkbcomp -w 0 " + display_ + " - 2>/dev/null | sed 's/action= *SwitchScreen([^)]*);/action= NoAction();/'"
          " | xkbcomp -w 0 - " + display_ + " 2>/dev/null");
  }
  static void TearDownTestSuite() {
    // The guard matters: kill with -1 would signal every process this user may signal.
    if (xvfb_ > 0) {
      ::kill(xvfb_, SIGTERM);
      ::waitpid(xvfb_, nullptr, 0);
    }
  }

  void SetUp() override {
    ASSERT_FALSE(display_.empty());
    std::filesystem::create_directories(scratch_.path() + "/start");
    audioFile_ = scratch_.path() + "/audio.raw";
  }
  void TearDown() override {
    if (pid_ > 0 && WaitForExit(pid_, 0) == -1) pid_ = -1;
  }

  // Starts the program with these settings added to the server's.
  void Start(const std::string& extraSettings = "") {
    // The extra settings come last, so they may open a section of their own, such as [VIDEO].
    scratch_.Write("config/kalimo/KALIMO.INI", "[TAVIREL]\nSERVIDOR=127.0.0.1\nPORTA=" +
                                                   std::to_string(server_.Port()) + "\n" + extraSettings);
    pid_ = Spawn({TAVIREL_BINARY},
                 {{"DISPLAY", display_},
                  {"XDG_CONFIG_HOME", scratch_.path() + "/config"},
                  {"SDL_AUDIODRIVER", "disk"},
                  {"SDL_DISKAUDIOFILE", audioFile_}},
                 scratch_.path() + "/output", scratch_.path() + "/start");
    ASSERT_GT(pid_, 0);
    // Waits for the window to appear, for at most 20 seconds. xdotool prints one decimal id per
    // line, so a newline left after trimming means that more than one window matched.
    window_ = Xdo("search --sync --name '^Tavirel$'", 20);
    while (!window_.empty() && window_.back() == '\n') window_.pop_back();
    ASSERT_FALSE(window_.empty()) << ReadFile(scratch_.path() + "/output");
    ASSERT_EQ(window_.find('\n'), std::string::npos) << "one window";
  }
  int Finish(int seconds = 20) {
    const int code = WaitForExit(pid_, seconds);
    pid_ = -1;
    return code;
  }

  std::string Xdo(const std::string& args, int seconds = 10) {
    return Shell("DISPLAY=" + display_ + " timeout " + std::to_string(seconds) + " xdotool " + args + " 2>/dev/null");
  }
  void Focus() { Xdo("windowfocus --sync " + window_); }
  void Keys(const std::string& keys) { Xdo("key --delay 40 " + keys); }
  Image Screenshot() {
    return ReadPpm(Shell("DISPLAY=" + display_ + " import -window " + window_ + " -depth 8 ppm:- 2>/dev/null"));
  }
  // Waits until the server was asked for a page and returns the request.
  std::string WaitForRequest(int seconds = 30) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline) {
      const std::vector<std::string> requests = server_.Requests();
      // The first request is the one returned, however many have come since. On a timeout the
      // empty string makes the caller's search for the query fail.
      if (!requests.empty()) return requests.front();
      Sleep(100);
    }
    return {};
  }
  // Presses n until the program ends: keys typed before the closing question are dropped or
  // wait for it.
  int AnswerNoUntilTheEnd() {
    for (int i = 0; i < 60; ++i) {
      Keys("n");
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        // The process has been reaped, so its number may be reused; forgetting it keeps TearDown
        // from killing a stranger.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      Sleep(400);
    }
    return Finish(1);
  }
  // Waits until the sound has been quiet for a while (the greeting spoken).
  void WaitForQuiet() {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    uintmax_t last = 0;
    int quiet = 0;
    while (Clock::now() < deadline && quiet < 8) {
      std::error_code error;
      const uintmax_t size = std::filesystem::file_size(audioFile_, error);
      // Eight checks in a row, 250 ms apart, must find the sound file at the same size, about two
      // seconds without growth. A file that is not there yet resets the count. After 30 seconds
      // the wait simply ends, without failing the test.
      quiet = !error && size == last ? quiet + 1 : 0;
      last = error ? 0 : size;
      Sleep(250);
    }
  }

  static pid_t xvfb_;
  static std::string display_;
  testing_support::ScratchDir scratch_;
  testserver::LocalServer server_;
  std::string audioFile_;
  // Set by Start and put back to -1 once the process has been collected.
  pid_t pid_ = -1;
  std::string window_;
};

pid_t WindowEndToEnd::xvfb_ = -1;
std::string WindowEndToEnd::display_;

TEST_F(WindowEndToEnd, GreetingOnBlueTypedSearchAndNoAtTheEnd) {
  Start();
  Sleep(500);
  const Image shot = Screenshot();
  ASSERT_GT(shot.width, 0);
  // The greeting's row: white letters on the palette's blue, nothing else.
  const int cellHeight = shot.height / 25;
  bool white = false;
  for (int y = 0; y < cellHeight; ++y) {
    for (int x = 0; x < 20 * shot.width / 80; ++x) {
      const uint32_t p = shot.At(x, y);
      // Blue must be full, and red and green equal: this admits the blends of white on blue at
      // smoothed letter edges, such as 0x8080FF, but no other colour.
      ASSERT_EQ(p & 0xFF, 0xFFu) << x << "," << y;
      ASSERT_EQ(p >> 16, (p >> 8) & 0xFF) << x << "," << y;
      white |= p == 0xFFFFFF;
    }
  }
  EXPECT_TRUE(white);
  EXPECT_EQ(shot.At(2, 0), 0x0000FFu);

  Focus();
  Xdo("type --delay 40 gatos");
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
  // The recording holds everything since the start, so the spoken greeting has to drop out through
  // the level test in TonesHeard.
  const std::vector<int> tones = TonesHeard(ReadFile(audioFile_));
  EXPECT_EQ(tones, (std::vector<int>{800, 1600}));
  // F and D held together, then released.
  Xdo("keydown f keydown d");
  Sleep(50);
  Xdo("keyup f keyup d");
  Sleep(200);
  Keys("ctrl+alt+F12 Return n 1 Return");
  const std::string request = WaitForRequest();
  // F and D are dots 1 and 2 on the usual six-key braille keyboard, and those two dots are the
  // letter b.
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
  ASSERT_TRUE(window_test::SendCloseRequest(display_, std::stoul(window_)));
  EXPECT_EQ(Finish(), 0);
}

TEST_F(WindowEndToEnd, RightButtonMagnifiesAroundThePointerUntilReleased) {
  Start();
  WaitForQuiet();  // the greeting and the prompt are all written
  const Image before = Screenshot();
  ASSERT_GT(before.width, 0);
  const int px = 120, py = 60;
  Xdo("mousemove --window " + window_ + " " + std::to_string(px) + " " + std::to_string(py));
  Xdo("mousedown 3");
  Sleep(500);
  const Image magnified = Screenshot();
  Xdo("mouseup 3");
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
      // Maps the middle of a screen pixel back to its source pixel. With a width of 640, x = 120
      // gives 60 + 241 * 320 / 1280 = 120, so the point under the pointer stays in place.
      const int sx = left + (2 * x + 1) * sw / (2 * w), sy = top + (2 * y + 1) * sh / (2 * h);
      bool found = false;
      // A neighbour one pixel away also counts, since the program may round the scaling
      // differently.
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
  // Plain background matches almost anywhere, so the count above could pass without any
  // magnifying; this one demands that over 2% of the sampled pixels changed.
  EXPECT_GT(changed, total / 50);
  // Released: the picture as it was (the caret's cell aside).
  int differing = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) differing += after.At(x, y) != before.At(x, y);
  EXPECT_LT(differing, 200);
}

TEST_F(WindowEndToEnd, AnAbsentFaceStillGivesTheMonospaceWindow) {
  Start("[VIDEO]\nFONTE=Fonte Que Nao Existe\n");
  Sleep(500);
  const Image absent = Screenshot();
  ::kill(pid_, SIGTERM);
  // Either a normal exit or death by SIGTERM will do; -1 would mean that the program had to be
  // killed. It must be gone before the second Start, which expects to find a single window.
  EXPECT_NE(Finish(), -1);

  Start("[VIDEO]\nFONTE=DejaVu Sans Mono\n");
  Sleep(500);
  const Image mono = Screenshot();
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
  // Two empty rows would also be identical, so white pixels must be there as well.
  EXPECT_GT(white, 100);
}

}  // namespace
