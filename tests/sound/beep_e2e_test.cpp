// End to end: the program in a real terminal (tmux), its sound on SDL's "disk" driver. A
// search whose server does not answer ends its page with the beep, which must arrive, sample
// for sample, in the file the driver writes: sound really leaves the program.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// A port on 127.0.0.1 where nothing listens.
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

// The beep's samples: 128 112 96 80 64 80 96 112, 64 times, the last sample 128.
std::string BeepSamples() {
  std::string beep;
  for (int i = 0; i < 64; ++i) beep += "\x80\x70\x60\x50\x40\x50\x60\x70";
  beep.back() = '\x80';
  return beep;
}

class BeepEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = "kalimo-sound-" + std::to_string(::getpid());
    // The smallest voice database the synthesizer accepts: no units, our rules.
    const std::string units = scratch_.path() + "/difones";
    std::filesystem::create_directories(units);
    std::ofstream(units + "/TESTE.IND").flush();
    std::ofstream(units + "/TESTE.DIF").flush();
    std::filesystem::copy_file(KALIMO_SOURCE_DIR "/data/regras.rgr", units + "/regras.rgr");
    std::filesystem::copy_file(KALIMO_SOURCE_DIR "/data/portug.exc", units + "/portug.exc");
    std::string ini = "[VIDEO]\nTERMINAL=S\n[TAVIREL]\nSERVIDOR=127.0.0.1\nPORTA=" +
                      std::to_string(ClosedPort()) + "\n[TRADUTOR]\nDIRDIFONES=" + units +
                      "\n[SINTETIZADOR]\n";
    for (int speed = 1; speed <= 5; ++speed) ini += "DIFONES" + std::to_string(speed) + "=TESTE\n";
    scratch_.Write("config/kalimo/KALIMO.INI", ini);
    audioFile_ = scratch_.path() + "/audio.raw";
  }
  void TearDown() override { Shell("tmux -L " + server_ + " kill-server 2>/dev/null"); }

  std::string Screen() { return Shell("tmux -L " + server_ + " capture-pane -p -t main"); }
  void Keys(const std::string& keys) { Shell("tmux -L " + server_ + " send-keys -t main " + keys); }
  bool WaitForScreen(const std::string& text, int seconds = 20) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  testing_support::ScratchDir scratch_;
  std::string server_;
  std::string audioFile_;
};

TEST_F(BeepEndToEnd, TheBeepAfterASearchPageReachesTheSoundDevice) {
  const std::string exitFile = scratch_.path() + "/exit-code";
  const std::string command = "env XDG_CONFIG_HOME=" + scratch_.path() + "/config SDL_AUDIODRIVER=disk" +
                              " SDL_DISKAUDIOFILE=" + audioFile_ + " " TAVIREL_PROGRAM " 2>" +
                              scratch_.path() + "/stderr; echo $? > " + exitFile + "; sleep 30";
  ASSERT_EQ(std::system(("tmux -L " + server_ + " new-session -d -s main -x 80 -y 25 '" + command + "'").c_str()), 0);

  ASSERT_TRUE(WaitForScreen("deseja buscar?")) << Screen();
  Keys("teste Enter");
  ASSERT_TRUE(WaitForScreen("Brasil?")) << Screen();
  Keys("n");
  ASSERT_TRUE(WaitForScreen("de 1 a 4?")) << Screen();
  Keys("1 Enter");

  // The driver's file starts afresh whenever the stream is opened again, so it is read
  // while the dialogue goes on.
  const std::string beep = BeepSamples();
  bool heard = false;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (!heard && Clock::now() < deadline) {
    heard = ReadFile(audioFile_).find(beep) != std::string::npos;
    if (!heard) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(heard) << "the beep's 512 samples in the device's output";

  ASSERT_TRUE(WaitForScreen("Mais buscas (s/n)?")) << Screen();
  Keys("n");
  const auto end = Clock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(exitFile) && Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(ReadFile(exitFile), "0\n");
}

}  // namespace
