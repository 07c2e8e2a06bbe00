// End to end: answering the program's questions in a real terminal (tmux) with spoken echo,
// the sound taken from SDL's disk driver. Every typed key is heard from its letter's
// recording in the built data, after the key and in typing order.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "console/console_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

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

// A port on 127.0.0.1 where nothing listens: the search fails at once.
int ClosedPort() {
  const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(sock);
  return ntohs(address.sin_port);
}

// Keeps one continuous copy of what SDL's disk driver writes (the driver starts its file
// afresh whenever the program opens the sound stream again).
class AudioTap {
 public:
  explicit AudioTap(std::string path) : path_(std::move(path)), thread_([this] { Run(); }) {}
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
      std::error_code error;
      const auto size = static_cast<size_t>(std::filesystem::file_size(path_, error));
      if (!error && size != seen) {
        if (size < seen) seen = 0;
        std::ifstream in(path_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(seen));
        std::string added(size - seen, '\0');
        in.read(added.data(), static_cast<std::streamsize>(added.size()));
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
  std::thread thread_;
};

// The samples of a letter's recording in the built data ("_97" is the letter a).
std::string LetterSamples(const std::string& name) {
  const std::string file = ReadFile(KALIMO_DATA "/som/letras/" + name + ".wav");
  return file.size() > 44 ? file.substr(44) : std::string();
}

class EditorEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(KALIMO_DATA "/som/difones")) GTEST_SKIP() << "no built speech data";
    server_ = "kalimo-editor-" + std::to_string(::getpid());
    audioFile_ = scratch_.path() + "/audio.raw";
    exitFile_ = scratch_.path() + "/exit-code";
    // The terminal console, a search that fails at once, and no message recordings, so that
    // the prompts are spoken by the synthesizer and the letters stand out.
    std::filesystem::create_directories(scratch_.path() + "/sem-gravacoes");
    std::string ini = "[VIDEO]\nTERMINAL=S\n[TAVIREL]\nSERVIDOR=127.0.0.1\nPORTA=" + std::to_string(ClosedPort()) +
                      "\nTAVIRELDIR=" + scratch_.path() + "/sem-gravacoes\n[SINTETIZADOR]\n";
    for (int speed = 1; speed <= 5; ++speed) ini += "CORTAFALA" + std::to_string(speed) + "=N\n";
    scratch_.Write("config/kalimo/KALIMO.INI", ini);
    tap_ = std::make_unique<AudioTap>(audioFile_);
    const std::string command = "env XDG_CONFIG_HOME=" + scratch_.path() + "/config SDL_AUDIODRIVER=disk" +
                                " SDL_DISKAUDIOFILE=" + audioFile_ + " " TAVIREL_PROGRAM " 2>" + scratch_.path() +
                                "/stderr; echo $? > " + exitFile_ + "; sleep 60";
    ASSERT_EQ(std::system(("tmux -L " + server_ + " new-session -d -s main -x 80 -y 25 '" + command + "'").c_str()),
              0);
  }
  void TearDown() override {
    tap_.reset();
    if (!server_.empty()) Shell("tmux -L " + server_ + " kill-server 2>/dev/null");
  }

  std::string Screen() { return Shell("tmux -L " + server_ + " capture-pane -p -t main"); }
  std::string Row(int row) {
    std::string screen = Screen();
    size_t at = 0;
    for (int r = 1; r < row && at != std::string::npos; ++r) at = screen.find('\n', at) + 1;
    return at == std::string::npos ? "" : screen.substr(at, screen.find('\n', at) - at);
  }
  void Keys(const std::string& keys) { Shell("tmux -L " + server_ + " send-keys -t main " + keys); }
  bool WaitForScreen(const std::string& text, int seconds = 30) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "never shown: " << text << "\n" << Screen();
    return false;
  }

  // Types one key and waits until its letter's recording is heard after everything heard so
  // far (the next key would cut it short).
  void TypeHeard(char key) {
    const size_t from = tap_->Heard().size();
    Keys(std::string("-l ") + key);
    std::string samples = LetterSamples("_" + std::to_string(static_cast<unsigned char>(key)));
    ASSERT_GT(samples.size(), 100u) << key;
    samples.resize(std::min<size_t>(samples.size() - 1, 4000));  // the player may end it on silence
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
      if (tap_->Heard().find(samples, from) != std::string::npos) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the echo of " << key << " was not heard";
  }

  std::string ExitCode(int seconds = 30) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (!std::filesystem::exists(exitFile_) && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return ReadFile(exitFile_);
  }

  testing_support::ScratchDir scratch_;
  std::string server_;
  std::string audioFile_;
  std::string exitFile_;
  std::unique_ptr<AudioTap> tap_;
};

TEST_F(EditorEndToEnd, AnswersAreTypedWithSpokenEcho) {
  ASSERT_TRUE(WaitForScreen("deseja buscar?"));
  // A query typed and given up with Esc: erased, and straight to the closing question.
  for (char key : std::string("gato")) TypeHeard(key);
  EXPECT_EQ(Row(5), "gato");
  Keys("Escape");
  ASSERT_TRUE(WaitForScreen("Mais buscas (s/n)?"));
  EXPECT_EQ(Screen().find("gato"), std::string::npos) << Screen();
  TypeHeard('s');
  ASSERT_TRUE(WaitForScreen("deseja buscar?"));

  for (char key : std::string("casa")) TypeHeard(key);
  Keys("Enter");
  ASSERT_TRUE(WaitForScreen("Brasil?"));
  TypeHeard('n');
  ASSERT_TRUE(WaitForScreen("de 1 a 4?"));
  TypeHeard('2');
  EXPECT_NE(Screen().find("de 1 a 4? 2"), std::string::npos) << Screen();
  Keys("Enter");
  // The search fails at once; then the closing question, answered with n.
  ASSERT_TRUE(WaitForScreen("Mais buscas (s/n)?"));
  TypeHeard('n');
  EXPECT_EQ(ExitCode(), "0\n");
}

}  // namespace
