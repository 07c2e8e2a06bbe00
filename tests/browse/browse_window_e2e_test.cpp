// End to end in the window back end, on an Xvfb display started here: the search typed with
// xdotool, a result chosen, Ctrl+Enter starting the desktop's default browser for pages (a
// stand-in found through a desktop entry of our own in XDG_DATA_HOME and the default set in
// XDG_CONFIG_HOME), the browser's window taking the focus, and the program waiting until the
// focus is back on its window before it offers the menu again. Sound through SDL's disk driver.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "browse/browser_window.h"
#include "console/console_fixture.h"
#include "launcher/recorded.h"
#include "net/local_server.h"

#ifndef TAVIREL_BINARY
#error "TAVIREL_BINARY must name the program under test"
#endif

// Runs the program on a private X display and steers it by its sound: each test step sends keys
// with xdotool, then waits until a known recording turns up in the raw audio the program writes.
// The suite starts one Xvfb, SetUp lays out a scratch tree of settings and desktop entries, and
// Start launches the program with an environment pointing into that tree. A background thread
// gathers the audio into one growing string, and positions in it order the dialogue, since every
// wait begins where the previous match ended.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Collects standard output until the command closes it. The exit status is dropped, so a command
// that fails silently and one that could not be started both give an empty string.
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

// The samples of a message recording of the built data (header left out, and the last sample,
// which the player may set to silence).
std::string Recording(const std::string& name) {
  const std::string file = ReadFile(KALIMO_DATA "/som/tavirel/" + name + ".wav");
  // Skips 44 header bytes and caps the result at 8000: a file of 1044 bytes gives 999, one of
  // 20044 gives 8000. A missing or too short file gives an empty string, which SetUp uses to skip
  // the test.
  return file.size() > 45 ? file.substr(44, std::min<size_t>(file.size() - 45, 8000)) : std::string();
}

// Follows the file of SDL's disk driver (started afresh at every open of the stream).
class AudioTap {
 public:
  explicit AudioTap(std::string path) : path_(std::move(path)), thread_([this] { Run(); }) {}
  // The join has to finish before the members go, because Run uses them until it sees the flag.
  ~AudioTap() {
    stop_ = true;
    thread_.join();
  }
  std::string Heard() {
    std::lock_guard<std::mutex> guard(lock_);
    return heard_;
  }

 private:
  void Run() {
    size_t seen = 0;
    while (!stop_) {
      // The error code overload keeps the loop going while the file does not exist yet, as the tap
      // starts before the program.
      std::error_code error;
      const auto size = static_cast<size_t>(fs::file_size(path_, error));
      if (!error && size != seen) {
        // A shorter file means the stream was reopened: with 4000 bytes seen and a size of 1500,
        // reading restarts at 0. heard_ is not cleared, so positions already handed out stay
        // valid.
        if (size < seen) seen = 0;
        std::ifstream in(path_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(seen));
        std::string added(size - seen, '\0');
        in.read(added.data(), static_cast<std::streamsize>(added.size()));
        // Counts just the bytes really read, in case the file shrank after its size was taken; the
        // rest is picked up in a later round.
        added.resize(static_cast<size_t>(in.gcount()));
        seen += added.size();
        std::lock_guard<std::mutex> guard(lock_);
        heard_ += added;
      }
      Sleep(5);
    }
  }
  std::string path_;
  std::mutex lock_;
  std::string heard_;
  std::atomic<bool> stop_{false};
  // Declared last so that the path, lock, buffer and flag are constructed before the thread starts
  // using them.
  std::thread thread_;
};

class BrowseWindowEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // The write end of the pipe is inherited under the same number. With -displayfd the server
    // picks a free display itself and writes its number and a newline there once it is ready, so
    // no fixed display can clash.
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr};
    const int spawned = posix_spawnp(&xvfb_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    ASSERT_EQ(spawned, 0) << "Xvfb could not be started";
    // Reading ends at the newline or at end of file. The parent has closed its own write end, so a
    // server that dies early leaves this empty instead of blocking; "99" becomes display ":99".
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb chose no display";
    display_ = ":" + number;
  }
  static void TearDownTestSuite() {
    if (xvfb_ > 0) {
      ::kill(xvfb_, SIGTERM);
      ::waitpid(xvfb_, nullptr, 0);
    }
  }

  void SetUp() override {
    ASSERT_FALSE(display_.empty());
    if (Recording("QBSELSIT").empty()) GTEST_SKIP() << "the message recordings are not built";
    root_ = scratch_.path();
    for (const char* dir : {"/config/kalimo", "/data/applications", "/empty", "/start", "/tmp", "/got"}) {
      fs::create_directories(root_ + dir);
    }
    // The directory has a space and a non-ASCII letter, which is why the Exec line below quotes
    // the path.
    browser_ = launcher_testing::InstallRecorder(root_ + "/navegador padr\xC3\xA3o/navegador");
    std::ofstream(root_ + "/config/kalimo/KALIMO.INI")
        << "[TAVIREL]\nSERVIDOR=127.0.0.1\nPORTA=" << server_.Port() << "\n[KALIMO]\nTEMPOESPERAPROGVOLTAR=0\n";
    std::ofstream(root_ + "/config/mimeapps.list") << "[Default Applications]\ntext/html=kalimo-teste.desktop\n";
    std::ofstream(root_ + "/data/applications/kalimo-teste.desktop")
        << "[Desktop Entry]\nType=Application\nName=Navegador de teste\nExec=\"" << browser_
        << "\" --nova-aba %u\nMimeType=text/html;\n";
    audioFile_ = root_ + "/audio.raw";
  }
  // Kills the program if WaitForExit has not reaped it, as after a failed assertion. This also
  // runs after a skip, when pid_ is still -1 and there is no tap.
  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    tap_.reset();
  }

  void Start() {
    tap_ = std::make_unique<AudioTap>(audioFile_);
    std::map<std::string, std::string> env = {
        {"DISPLAY", display_},
        {"XDG_CONFIG_HOME", root_ + "/config"},
        {"XDG_DATA_HOME", root_ + "/data"},
        {"XDG_DATA_DIRS", root_ + "/empty"},
        {"XDG_CONFIG_DIRS", root_ + "/empty"},
        {"TMPDIR", root_ + "/tmp"},
        {"KALIMO_RECORD_DIR", root_ + "/got"},
        {"SDL_AUDIODRIVER", "disk"},
        {"SDL_DISKAUDIOFILE", audioFile_},
    };
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      // These variables would let the session running the tests influence how the default browser
      // is found or which display is used. Names set in env are left out too, so no variable
      // appears twice.
      const bool desktop = name == "XDG_CURRENT_DESKTOP" || name == "DESKTOP_SESSION" || name == "WAYLAND_DISPLAY";
      if (!env.count(name) && !desktop) environment.push_back(entry);
    }
    for (const auto& [name, value] : env) environment.push_back(name + "=" + value);
    std::vector<char*> envp;
    // The pointers refer to the strings inside environment, which must not change from here until
    // the spawn.
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string output = root_ + "/output";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Must follow the opening of standard output, so that both streams end up in the output file
    // shown when no window appears.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, (root_ + "/start").c_str());
    char* argv[] = {const_cast<char*>(TAVIREL_BINARY), nullptr};
    ASSERT_EQ(posix_spawn(&pid_, TAVIREL_BINARY, &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    window_ = Xdo("search --sync --name '^Tavirel$'", 20);
    while (!window_.empty() && window_.back() == '\n') window_.pop_back();
    ASSERT_FALSE(window_.empty()) << ReadFile(output);
  }
  // The time limit keeps a --sync wait from hanging the test. Errors are discarded, so a failure
  // or timeout shows up as empty output.
  std::string Xdo(const std::string& args, int seconds = 10) {
    return Shell("DISPLAY=" + display_ + " timeout " + std::to_string(seconds) + " xdotool " + args + " 2>/dev/null");
  }
  void Keys(const std::string& keys) { Xdo("key --window " + window_ + " --delay 40 " + keys); }
  bool Focused() {
    std::string focused = Xdo("getwindowfocus");
    while (!focused.empty() && focused.back() == '\n') focused.pop_back();
    return focused == window_;
  }
  // Waits until a recording is heard after position from; returns where it ends (npos: never).
  size_t WaitToHear(const std::string& name, size_t from, int seconds = 30) {
    const std::string samples = Recording(name);
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline) {
      const size_t at = tap_->Heard().find(samples, from);
      // Returning the end of the match lets the next wait skip this occurrence, so a message that
      // is repeated must really be played again.
      if (at != std::string::npos) return at + samples.size();
      Sleep(20);
    }
    ADD_FAILURE() << name << " not heard after sample " << from;
    return std::string::npos;
  }
  // Returns the exit code, 128 plus the signal number if the program was killed (139 for signal
  // 11), or -1 on timeout, which leaves the process to TearDown.
  int WaitForExit(int seconds) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        // Once reaped, the number may belong to another process, so TearDown must not signal it.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      Sleep(50);
    }
    return -1;
  }

  static pid_t xvfb_;
  static std::string display_;
  testing_support::ScratchDir scratch_;
  testserver::LocalServer server_;
  std::string root_, browser_, audioFile_, window_;
  std::unique_ptr<AudioTap> tap_;
  pid_t pid_ = -1;
};

pid_t BrowseWindowEndToEnd::xvfb_ = -1;
std::string BrowseWindowEndToEnd::display_;

TEST_F(BrowseWindowEndToEnd, CtrlEnterOpensTheDefaultBrowserAndTheMenuWaitsForTheFocusToComeBack) {
  // The space and the $(...) show whether the address passes through a shell: it would be split,
  // or the command would leave a file named PWNED.
  const std::string url = "http://exemplo.com.br/a b?c=1&d=$(touch PWNED)";
  server_.QueueBytes(
      "HTTP/1.0 200 OK\r\n\r\nresponse({\"responseData\": {\"results\":["
      "{\"url\":\"" + url + "\",\"title\":\"Gatos\",\"content\":\"Miam\"},"
      "{\"url\":\"http://b.br/\",\"title\":\"Cachorros\",\"content\":\"Latem\"}]}, \"responseStatus\": 200})");
  Start();
  // Xvfb runs here without a window manager, so the focus has to be given explicitly.
  Xdo("windowfocus --sync " + window_);
  ASSERT_TRUE(Focused());
  size_t at = WaitToHear("QBOQUE", 0);
  Xdo("type --window " + window_ + " --delay 40 gatos");
  // Ends the search text, then answers the questions that follow it: n, and 1 with Enter.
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
  // The address must arrive as one unchanged argument in place of %u, after the option from the
  // desktop entry.
  EXPECT_EQ(got.arguments, (std::vector<std::string>{"--nova-aba", url}));
  EXPECT_TRUE(fs::is_empty(root_ + "/tmp")) << "htmpl.htm was left behind";

  {
    // The browser's window in front for longer than the program's first pause: the menu waits.
    browse_testing::BrowserWindow browser(display_);
    ASSERT_TRUE(browser.Shown());
    EXPECT_FALSE(Focused());
    // Marks the end of the audio so far, so the menu message heard before the browser opened does
    // not count below.
    const size_t away = tap_->Heard().size();
    Sleep(7000);
    EXPECT_EQ(tap_->Heard().find(Recording("QBSELSIT"), away), std::string::npos) << "the menu came back early";
  }
  // The user closes the browser and is back in the console's window.
  Xdo("windowfocus --sync " + window_);
  at = WaitToHear("QBSELSIT", at);
  ASSERT_NE(at, std::string::npos);

  Keys("Escape");
  WaitToHear("QBMAISB", at);
  Keys("n");
  EXPECT_EQ(WaitForExit(30), 0);
  // Searches the whole scratch tree, including the program's working directory, where a command
  // run from the address would have created its file.
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    EXPECT_EQ(entry.path().filename().string().find("PWNED"), std::string::npos) << entry.path();
  }
}

}  // namespace
