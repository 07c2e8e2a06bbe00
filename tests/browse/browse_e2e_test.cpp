// End to end in a real terminal (tmux): a search against a scripted server on 127.0.0.1, the
// titles heard in the menu, a result chosen, written and spoken, Enter starting a stand-in
// text browser in the same terminal (it shows a line, reads one, records its arguments and
// ends), the console back, then the closing question. The sound goes to SDL's disk driver and
// is compared sample for sample with what this process's own speech makes of the same texts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/console_fixture.h"
#include "launcher/recorded.h"
#include "net/local_server.h"
#include "platform/audio.h"
#include "platform/audio_capture.h"
#include "platform/headless_backend.h"
#include "speech/config.h"
#include "speech/ini.h"
#include "speech/speak.h"

#ifndef TAVIREL_BINARY
#error "TAVIREL_BINARY must name the program under test"
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Single quotes make the shell take the text literally. A quote inside closes the string, adds an
// escaped quote and opens it again, so it's becomes 'it'\''s'. The result can be quoted again, one
// layer for each shell that will read it, as StartProgram does.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Returns what the command printed on standard output and waits until it ends. Its exit status is
// dropped: a command that fails or cannot start gives whatever it printed, possibly nothing.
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

// A file that does not exist gives an empty string, the same as an empty file. The wait for the
// program's end relies on this.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Empty lines in between are kept, so index i is screen row i + 1. A newline at the very end adds
// no extra line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Follows the file of SDL's disk driver, which starts afresh whenever the program opens the
// sound stream again: one continuous copy of everything heard.
class AudioTap {
 public:
  explicit AudioTap(std::string path) : path_(std::move(path)), thread_([this] { Run(); }) {}
  // The thread leaves its loop after the pass it is in, and the join keeps the members alive until
  // then.
  ~AudioTap() {
    stop_ = true;
    thread_.join();
  }
  // A copy taken under the lock, so the caller can search it while the thread goes on adding.
  std::string Heard() {
    std::lock_guard<std::mutex> guard(lock_);
    return heard_;
  }

 private:
  void Run() {
    // Bytes of the current file already copied; heard_ can be longer, since it also holds what
    // earlier files contained.
    size_t seen = 0;
    while (!stop_) {
      std::error_code error;
      // With an error code, a file not yet created makes this pass do nothing instead of throwing.
      const auto size = static_cast<size_t>(fs::file_size(path_, error));
      if (!error && size != seen) {
        // A shorter file has been started afresh: with 5000 bytes seen and a size of 1200, reading
        // restarts at 0 and all 1200 are added after what was heard before.
        if (size < seen) seen = 0;
        std::ifstream in(path_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(seen));
        std::string added(size - seen, '\0');
        in.read(added.data(), static_cast<std::streamsize>(added.size()));
        // The file may have shrunk since its size was taken, so only what was really read is kept
        // and counted.
        added.resize(static_cast<size_t>(in.gcount()));
        seen += added.size();
        std::lock_guard<std::mutex> guard(lock_);
        heard_ += added;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::string path_;
  std::mutex lock_;
  std::string heard_;
  std::atomic<bool> stop_{false};
  // Must stay the last member: members are initialised in this order, and Run uses all the others
  // as soon as the thread starts.
  std::thread thread_;
};

std::string JsonResult(const std::string& title, const std::string& content, const std::string& url) {
  return "{\"GsearchResultClass\":\"GwebSearch\",\"url\":\"" + url + "\",\"title\":\"" + title +
         "\",\"content\":\"" + content + "\"}";
}

std::string Page(const std::vector<std::string>& results) {
  std::string joined;
  for (const std::string& r : results) joined += (joined.empty() ? "" : ",") + r;
  return "HTTP/1.0 200 OK\r\nContent-Type: text/javascript\r\n\r\nresponse({\"responseData\": {\"results\":[" +
         joined + "]}, \"responseDetails\": null, \"responseStatus\": 200});";
}

// Spaces, &, ; and $( ) would split this address or run its parts if a shell read it unquoted. The
// test expects it to reach the browser as one argument, with no PWNED file left behind.
const std::string kUrl2 = "http://exemplo.com.br/gatos e felinos?a=1&b=2;touch PWNED $(touch PWNED2) -x";
const std::string kBrowserPrompt = "navelo de teste: tecle Enter";

class BrowseEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = scratch_.path();
    // The process number gives this run a tmux server of its own, so kill-server in TearDown ends
    // no other session.
    socket_ = "tavirel-browse-" + std::to_string(::getpid());
    for (const char* dir : {"/config/kalimo", "/start", "/bin", "/got"}) fs::create_directories(root_ + dir);
    launcher_testing::InstallRecorder(root_ + "/bin/navelo");
    std::string ini = "[VIDEO]\nTERMINAL=S\n[TAVIREL]\nSERVIDOR=127.0.0.1\nPORTA=" + std::to_string(server_.Port()) +
                      "\n[SINTETIZADOR]\n";
    for (int speed = 1; speed <= 5; ++speed) ini += "CORTAFALA" + std::to_string(speed) + "=N\n";
    std::ofstream(root_ + "/config/kalimo/KALIMO.INI") << ini;
    audioFile_ = root_ + "/audio.raw";
  }
  // The tap's thread is joined first. Both steps come before the members are destroyed, so nothing
  // still reads or runs in the scratch directory when scratch_ goes.
  void TearDown() override {
    tap_.reset();
    Tmux("kill-server");
  }

  std::string Tmux(const std::string& args) { return Shell("tmux -L " + socket_ + " " + args + " 2>/dev/null"); }

  void StartProgram() {
    // The tap is listening before the program starts, so the first file is copied from its first
    // byte.
    tap_ = std::make_unique<AudioTap>(audioFile_);
    // The scratch bin directory comes first, so navelo is found there before any other of that
    // name.
    const std::string path = root_ + "/bin:" + (std::getenv("PATH") ? std::getenv("PATH") : "");
    const std::string inner = "exec env XDG_CONFIG_HOME=" + Quote(root_ + "/config") + " PATH=" + Quote(path) +
                              " KALIMO_RECORD_DIR=" + Quote(root_ + "/got") + " KALIMO_RECORD_ASK=" +
                              Quote(kBrowserPrompt) + " SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + Quote(audioFile_) +
                              " " + Quote(TAVIREL_BINARY) + " 2>" + Quote(root_ + "/stderr");
    // The terminal's settings are saved before and after the program, with its exit code in
    // between. Because "after" is written last, text in it means "code" is complete too. The sleep
    // keeps the pane open, so the screen can still be captured once the program has ended.
    const std::string script = "cd " + Quote(root_ + "/start") + "; stty -g > " + Quote(root_ + "/before") +
                               "; sh -c " + Quote(inner) + "; echo $? > " + Quote(root_ + "/code") + "; stty -g > " +
                               Quote(root_ + "/after") + "; sleep 600";
    // An empty configuration keeps the user's own tmux settings out, and the fixed size makes row
    // numbers and line breaks predictable.
    Tmux("-f /dev/null new-session -d -s main -x 80 -y 25 " + Quote("sh -c " + Quote(script)));
  }

  std::vector<std::string> Screen() { return Lines(Tmux("capture-pane -p -t main")); }
  // Rows count from 1, and 0 must not be passed. A row below the captured text reads as empty.
  std::string Row(int row) {
    const std::vector<std::string> lines = Screen();
    return row <= static_cast<int>(lines.size()) ? lines[static_cast<size_t>(row - 1)] : std::string();
  }
  // Row 0 means any row. On timeout it records a failure showing the whole screen and returns
  // false, so callers wrap it in ASSERT_TRUE to keep later keys from going to the wrong question.
  bool WaitFor(const std::string& text, int row = 0, int seconds = 30) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline) {
      const std::vector<std::string> lines = Screen();
      for (size_t i = 0; i < lines.size(); ++i) {
        if ((row == 0 || static_cast<int>(i) + 1 == row) && lines[i].find(text) != std::string::npos) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "never shown: " << text << "\n" << Tmux("capture-pane -p -t main");
    return false;
  }
  // The words are tmux's arguments: "gatos Enter" types gatos and then presses the Enter key.
  void Keys(const std::string& keys) { Tmux("send-keys -t main " + keys); }

  // What this process's speech makes of text with the same data and settings: the samples the
  // program must hand to the sound device when it speaks text.
  std::string Spoken(const std::string& text) {
    // Speech is set up once per process, at the first call, and keeps that call's directories. The
    // configuration directory is set before speech starts, so it is the one the program was given.
    static bool started = false;
    if (!started) {
      started = true;
      ::setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
      speech::StartDir = root_ + "/start";
      platform::UseHeadlessBackend();
      platform::UseCaptureAudio();
      speech::SetInitialVoiceParams();
      speech::SpeechStart(0, root_ + "/start");
    }
    // Cleared each time, so the samples returned are those of this text alone.
    platform::CaptureClear();
    speech::Speak(text);
    const std::vector<uint8_t> bytes = platform::CapturedBytes();
    return std::string(bytes.begin(), bytes.end());
  }
  // Waits until a stretch from the middle of the spoken text is heard after position from;
  // returns where it ends (npos: never).
  size_t WaitToHear(const std::string& text, size_t from, int seconds = 30) {
    const std::string samples = Spoken(text);
    EXPECT_GT(samples.size(), 2000u) << text;
    // The ends of the sound need not match. For 8000 bytes the stretch is bytes 2000 to 3499; for
    // 2400 it is 1200 bytes from byte 600.
    const std::string stretch = samples.substr(samples.size() / 4, std::min<size_t>(1500, samples.size() / 2));
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline) {
      // Each try searches again from the same position, since a stretch may have been only partly
      // written at the last look.
      const size_t at = tap_->Heard().find(stretch, from);
      if (at != std::string::npos) return at + stretch.size();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "not heard: " << text;
    return std::string::npos;
  }
  size_t HeardSoFar() { return tap_->Heard().size(); }

  testing_support::ScratchDir scratch_;
  testserver::LocalServer server_;
  std::string root_, socket_, audioFile_;
  std::unique_ptr<AudioTap> tap_;
};

TEST_F(BrowseEndToEnd, SearchChooseReadOpenInTheTerminalBrowserAndEnd) {
  std::vector<std::string> first;
  for (int n = 1; n <= 8; ++n) {
    const std::string title = n == 1 ? "Gatos e felinos" : n == 2 ? "Cuidados com o gato" : "Gatos " + std::to_string(n);
    const std::string content =
        n == 2 ? "O gato dom\\u00e9stico \\u00e9 um mam\\u00edfero carn\\u00edvoro, muito popular como animal de "
                 "estima\\u00e7\\u00e3o em todo o Brasil e no mundo inteiro."
               : "Resumo";
    first.push_back(JsonResult(title, content, n == 2 ? kUrl2 : "http://r" + std::to_string(n) + ".com.br/"));
  }
  // Level 2 asks for two pages, so two answers are queued: 8 + 3 = 11 titles, filling rows 4 to
  // 14. The last title on row 14 therefore shows that both pages have arrived.
  server_.QueueBytes(Page(first));
  server_.QueueBytes(Page({JsonResult("Felinos", "F", "http://f.br/"), JsonResult("Tigres", "T", "http://t.br/"),
                           JsonResult("Le\\u00f5es", "L", "http://l.br/")}));
  StartProgram();
  ASSERT_TRUE(WaitFor("deseja buscar?", 4));
  Keys("gatos Enter");
  ASSERT_TRUE(WaitFor("Brasil?"));
  Keys("s");
  ASSERT_TRUE(WaitFor("de 1 a 4?"));
  Keys("2 Enter");

  // The result screen and its menu of 11 titles; the first title heard at once.
  ASSERT_TRUE(WaitFor("Le\xC3\xB5" "es", 14));
  EXPECT_EQ(Row(1), "Acesso r\xC3\xA1pido ao Google - v.");
  EXPECT_EQ(Row(2), "site:br gatos");
  EXPECT_EQ(Row(3), "Selecione o site desejado e tecle Enter");
  EXPECT_EQ(Row(4), "Gatos e felinos");
  const std::vector<std::string> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The space after gatos ends the address in the request line, so this also checks that nothing
  // follows the query.
  EXPECT_NE(requests[0].find("start=0&hl=pt-BR&q=site%3Abr%20gatos "), std::string::npos) << requests[0];
  EXPECT_NE(requests[1].find("start=8&"), std::string::npos) << requests[1];
  size_t at = WaitToHear("Gatos e felinos", 0);
  ASSERT_NE(at, std::string::npos);
  Keys("Down");
  // Passing on where the last match ended makes each text count only if it is heard after the one
  // before.
  at = WaitToHear("Cuidados com o gato", at);
  ASSERT_NE(at, std::string::npos);

  // Chosen: its text written in rows and spoken whole.
  Keys("Enter");
  // The menu's last line is awaited before the rows above it are compared.
  ASSERT_TRUE(WaitFor("       ESC para ignorar.", 11));
  EXPECT_EQ(Row(4), "Texto inicial da p\xC3\xA1gina:");
  EXPECT_EQ(Row(5),
            "O gato dom\xC3\xA9stico \xC3\xA9 um mam\xC3\xAD" "fero carn\xC3\xADvoro, muito popular como animal de");
  EXPECT_EQ(Row(6), "estima\xC3\xA7\xC3\xA3o em todo o Brasil e no mundo");
  EXPECT_EQ(Row(7), "inteiro.");
  EXPECT_EQ(Row(8), "");
  EXPECT_EQ(Row(9), "Aperte ENTER para chamar o Navelo");
  EXPECT_EQ(Row(10), "       Control-ENTER para navegador,");
  // Speech takes one byte for each accented letter, while the rows read from tmux are UTF-8 with
  // two.
  at = WaitToHear(" muito popular como animal de estima\xE7\xE3o em todo o Brasil e no mundo inteiro", at);
  ASSERT_NE(at, std::string::npos);

  // Enter: the text browser has the terminal (the console's screen is gone) and its keys.
  Keys("Enter");
  ASSERT_TRUE(WaitFor(kBrowserPrompt));
  for (const std::string& line : Screen()) EXPECT_EQ(line.find("Navelo"), std::string::npos) << line;
  Keys("lido Enter");
  // It ended: the console is back with its menu, first title current, and says it again.
  ASSERT_TRUE(WaitFor("Le\xC3\xB5" "es", 14));
  EXPECT_EQ(Row(1), "Acesso r\xC3\xA1pido ao Google - v.");
  EXPECT_EQ(Row(3), "Selecione o site desejado e tecle Enter");
  EXPECT_EQ(Row(4), "Gatos e felinos");
  const launcher_testing::Recorded got = launcher_testing::TakeRecorded(root_ + "/got", "navelo", 5);
  ASSERT_TRUE(got.ran);
  EXPECT_EQ(got.arguments, std::vector<std::string>{kUrl2});
  // The canonical form resolves links in the scratch path, so both sides name the directory alike.
  EXPECT_EQ(fs::path(got.directory), fs::canonical(root_ + "/start"));
  EXPECT_EQ(ReadFile(root_ + "/got/navelo.answer"), "lido\n");
  // The search starts after the chosen text, so the title spoken when the menu first opened cannot
  // satisfy it.
  EXPECT_NE(WaitToHear("Gatos e felinos", at), std::string::npos);

  // Esc in the menu ends browsing; no more searches.
  Keys("Escape");
  ASSERT_TRUE(WaitFor("Mais buscas (s/n)?", 2));
  Keys("n");
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (ReadFile(root_ + "/after").empty() && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(ReadFile(root_ + "/code"), "0\n");
  // The program must leave the terminal's settings exactly as it found them, even after lending
  // the terminal to the browser.
  EXPECT_EQ(ReadFile(root_ + "/after"), ReadFile(root_ + "/before"));
  // The program started in a directory under root_, so a touch run from the address with a
  // relative name would show up here.
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    EXPECT_EQ(entry.path().filename().string().find("PWNED"), std::string::npos) << entry.path();
  }
}

}  // namespace
