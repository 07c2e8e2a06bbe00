// End to end: the program with the built speech data, in a real terminal (tmux), its sound
// on SDL's "disk" driver. Every prompt of a search must be heard: from its recording when the
// message recordings are there (sample for sample, the greeting from QBINIC.wav), and spoken
// by the program's own synthesizer when they are not.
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

// Follows the file SDL's disk driver writes. The driver starts the file afresh whenever the
// program opens the sound stream again, so the tap keeps one continuous copy: what was
// appended since the last look, or the whole file again once it has become shorter.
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
  size_t Size() {
    std::lock_guard<std::mutex> guard(lock_);
    return heard_.size();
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

// Samples of a canonical 8-bit recording built into the data directory.
std::string RecordingSamples(const std::string& relative) {
  const std::string file = ReadFile(KALIMO_DATA "/som/" + relative + ".wav");
  return file.size() > 44 ? file.substr(44) : std::string();
}

// Samples that are clearly not silence (128 is the 8-bit zero line).
size_t SoundingSamples(const std::string& samples, size_t from, size_t to) {
  size_t n = 0;
  for (size_t i = from; i < to && i < samples.size(); ++i) {
    const int s = static_cast<unsigned char>(samples[i]);
    n += (s > 128 + 8 || s < 128 - 8) ? 1 : 0;
  }
  return n;
}

class PromptsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(KALIMO_DATA "/som/difones")) GTEST_SKIP() << "no built speech data";
    server_ = "kalimo-prompts-" + std::to_string(::getpid());
    audioFile_ = scratch_.path() + "/audio.raw";
    exitFile_ = scratch_.path() + "/exit-code";
  }
  void TearDown() override {
    tap_.reset();
    if (!server_.empty()) Shell("tmux -L " + server_ + " kill-server 2>/dev/null");
  }

  // Starts the program with the installed defaults under a settings file of our own: the
  // terminal console, a search server that does not answer, sound samples left unchanged.
  void StartProgram(const std::string& moreSettings) {
    std::string ini = "[VIDEO]\nTERMINAL=S\n[TAVIREL]\nSERVIDOR=127.0.0.1\nPORTA=" + std::to_string(ClosedPort()) +
                      "\n" + moreSettings + "[SINTETIZADOR]\n";
    for (int speed = 1; speed <= 5; ++speed) ini += "CORTAFALA" + std::to_string(speed) + "=N\n";
    scratch_.Write("config/kalimo/KALIMO.INI", ini);
    tap_ = std::make_unique<AudioTap>(audioFile_);
    const std::string command = "env XDG_CONFIG_HOME=" + scratch_.path() + "/config SDL_AUDIODRIVER=disk" +
                                " SDL_DISKAUDIOFILE=" + audioFile_ + " " TAVIREL_PROGRAM " 2>" + scratch_.path() +
                                "/stderr; echo $? > " + exitFile_ + "; sleep 60";
    ASSERT_EQ(std::system(("tmux -L " + server_ + " new-session -d -s main -x 80 -y 25 '" + command + "'").c_str()),
              0);
  }

  std::string Screen() { return Shell("tmux -L " + server_ + " capture-pane -p -t main"); }
  void Keys(const std::string& keys) { Shell("tmux -L " + server_ + " send-keys -t main " + keys); }
  bool WaitForScreen(const std::string& text, int seconds = 30) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Waits until the sound holds the recording after position from; returns where it ends
  // (npos when it never came). The first 8000 samples suffice to know a recording, and the
  // last sample of a piece may have been set to silence by the player.
  size_t WaitForRecording(const std::string& relative, size_t from, int seconds = 20) {
    std::string samples = RecordingSamples(relative);
    EXPECT_GT(samples.size(), 100u) << relative;
    samples.resize(std::min<size_t>(samples.size() - 1, 8000));
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline) {
      const size_t at = tap_->Heard().find(samples, from);
      if (at != std::string::npos) return at + samples.size();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << relative << " was not heard after sample " << from << " (" << tap_->Size() << " heard)";
    return std::string::npos;
  }

  // Waits until at least count clearly sounding samples follow position from.
  bool WaitForSoundAfter(size_t from, size_t count = 2000, int seconds = 20) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline) {
      const std::string heard = tap_->Heard();
      if (SoundingSamples(heard, from, heard.size()) >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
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

TEST_F(PromptsEndToEnd, EveryPromptIsHeardFromItsRecording) {
  if (RecordingSamples("tavirel/QBINIC").empty()) GTEST_SKIP() << "the message recordings are not built";
  StartProgram("");
  ASSERT_TRUE(WaitForScreen("deseja buscar?")) << Screen();
  // The greeting from QBINIC.wav, the version "1.0" read by number, letter and digit, the
  // notice and the question.
  size_t at = WaitForRecording("tavirel/QBINIC", 0);
  for (const char* next : {"letras/_um", "letras/_46", "letras/_zero", "tavirel/QBLIMIT", "tavirel/QBOQUE"}) {
    if (at == std::string::npos) break;
    at = WaitForRecording(next, at);
  }

  Keys("teste Enter");
  ASSERT_TRUE(WaitForScreen("Brasil?")) << Screen();
  WaitForRecording("tavirel/QBBUSBRA", 0);
  Keys("n");
  ASSERT_TRUE(WaitForScreen("de 1 a 4?")) << Screen();
  WaitForRecording("tavirel/QBNIVEL", 0);
  Keys("1 Enter");
  ASSERT_TRUE(WaitForScreen("Mais buscas (s/n)?")) << Screen();
  WaitForRecording("tavirel/QBMAISB", 0);
  Keys("n");
  EXPECT_EQ(ExitCode(), "0\n");
  WaitForRecording("tavirel/QBTCHAU", 0);
}

TEST_F(PromptsEndToEnd, WithoutMessageRecordingsEveryPromptIsSpokenByTheSynthesizer) {
  std::filesystem::create_directories(scratch_.path() + "/sem-gravacoes");
  StartProgram("TAVIRELDIR=" + scratch_.path() + "/sem-gravacoes\n");

  // Each prompt is written, then spoken: the sound after one text appears and before the
  // next belongs to the first.
  ASSERT_TRUE(WaitForScreen("Acesso r")) << Screen();
  const size_t greeting = tap_->Size();
  ASSERT_TRUE(WaitForScreen("Limitado a 100")) << Screen();
  const size_t notice = tap_->Size();
  EXPECT_GE(SoundingSamples(tap_->Heard(), greeting, notice), 2000u) << "the greeting was spoken";
  ASSERT_TRUE(WaitForScreen("deseja buscar?")) << Screen();
  const size_t question = tap_->Size();
  EXPECT_GE(SoundingSamples(tap_->Heard(), notice, question), 2000u) << "the notice was spoken";
  EXPECT_TRUE(WaitForSoundAfter(question)) << "the question was spoken";

  const struct {
    const char* keys;
    const char* prompt;
  } steps[] = {{"teste Enter", "Brasil?"}, {"n", "de 1 a 4?"}, {"1 Enter", "Mais buscas (s/n)?"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.prompt);
    Keys(step.keys);
    ASSERT_TRUE(WaitForScreen(step.prompt)) << Screen();
    EXPECT_TRUE(WaitForSoundAfter(tap_->Size()));
  }
  const size_t answer = tap_->Size();
  Keys("n");
  EXPECT_EQ(ExitCode(), "0\n");
  // The answer is echoed from the letter's recording; the farewell follows it.
  const size_t farewell = WaitForRecording("letras/_110", answer, 5);
  EXPECT_TRUE(farewell != std::string::npos && WaitForSoundAfter(farewell, 2000, 5)) << "the farewell was spoken";
}

}  // namespace
