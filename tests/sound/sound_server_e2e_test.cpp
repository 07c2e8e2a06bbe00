// End to end: the desktop's sound server restarts while the program waits at a question (as
// PulseAudio and PipeWire do when a headset comes or goes, or after a suspend). What the
// program says next must be heard in full. The test runs a private PulseAudio server with a
// null sink, and records what reaches the sink from its monitor with parec. The program talks
// to the server on a socket of its own; the test's tools on another, so that the program's
// connection can also be cut and the server be back within a fraction of a second, while the
// program still holds its last sound stream open, as a quick restart of the server would.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/console_fixture.h"
#include "net/local_server.h"
#include "support/e2e_support.h"
#include "support/tmux_session.h"

namespace {

constexpr int kSinkRate = 16000;

// The stretch from the first to the last 10 ms window whose peak reaches 2% of full scale, in
// seconds: how long something was heard, whatever silence surrounds it.
double SoundingSeconds(const std::string& samples, int rate, int bits) {
  const std::size_t frameBytes = bits / 8;
  const std::size_t frames = samples.size() / frameBytes;
  const std::size_t window = static_cast<std::size_t>(rate) / 100;
  long first = -1;
  long last = -1;
  for (std::size_t w = 0; w * window < frames; ++w) {
    int peak = 0;
    for (std::size_t i = w * window; i < std::min(frames, (w + 1) * window); ++i) {
      int value;
      if (bits == 8) {
        value = (static_cast<unsigned char>(samples[i]) - 128) * 256;
      } else {
        value = static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned char>(samples[2 * i]) |
                                                           (static_cast<unsigned char>(samples[2 * i + 1]) << 8)));
      }
      peak = std::max(peak, std::abs(value));
    }
    if (peak >= 32768 / 50) {
      if (first < 0) first = static_cast<long>(w);
      last = static_cast<long>(w);
    }
  }
  return first < 0 ? 0.0 : (last - first + 1) / 100.0;
}

// Speech level in dBFS of 16-bit samples: RMS over the 20 ms frames that sound (within 20 dB
// of the loudest), so that pauses do not count.
double SpeechLevelDb(const std::string& samples) {
  constexpr std::size_t kFrame = kSinkRate / 50;
  std::vector<double> powers;
  const std::size_t count = samples.size() / 2;
  for (std::size_t start = 0; start + kFrame <= count; start += kFrame) {
    double sum = 0;
    for (std::size_t i = start; i < start + kFrame; ++i) {
      const double v = static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned char>(samples[2 * i]) |
                                                                   (static_cast<unsigned char>(samples[2 * i + 1]) << 8))) /
                       32768.0;
      sum += v * v;
    }
    powers.push_back(sum / kFrame);
  }
  const double loudest = powers.empty() ? 0 : *std::max_element(powers.begin(), powers.end());
  if (loudest <= 0) return -200;
  double sum = 0;
  int frames = 0;
  for (double p : powers) {
    if (p >= loudest / 100) sum += p, ++frames;
  }
  return 10 * std::log10(sum / frames);
}

// The rate and sample size of a canonical wave file.
void WaveFormatOf(const std::string& path, int& rate, int& bits) {
  const std::string header = e2e::ReadFile(path).substr(0, 44);
  ASSERT_EQ(header.size(), 44u) << path;
  const auto byte = [&header](int at) { return static_cast<unsigned>(static_cast<unsigned char>(header[at])); };
  rate = static_cast<int>(byte(24) | byte(25) << 8 | byte(26) << 16 | byte(27) << 24);
  bits = static_cast<int>(byte(34) | byte(35) << 8);
}

class SoundServerRestart : public testing::Test {
 protected:
  // How long a message's recording sounds, and how long the sink's recording did.
  static double Recorded(const std::string& key) {
    int rate = 0, bits = 0;
    WaveFormatOf(KALIMO_DATA "/som/tavirel/" + key + ".wav", rate, bits);
    return SoundingSeconds(e2e::DataRecording("tavirel/" + key), rate, bits);
  }
  static double Heard(const std::string& sink) { return SoundingSeconds(sink, kSinkRate, 16); }

  void SetUp() override {
    if (std::system("command -v pulseaudio >/dev/null && command -v parec >/dev/null") != 0) {
      GTEST_SKIP() << "pulseaudio and parec are needed";
    }
    if (!std::filesystem::exists(KALIMO_DATA "/som/tavirel/QBBUSBRA.wav")) GTEST_SKIP() << "no built recordings";
    root_ = scratch_.path();
    std::filesystem::create_directories(root_ + "/run");
    std::filesystem::create_directories(root_ + "/home");
    socket_ = root_ + "/native";
    control_ = root_ + "/control";
    std::ofstream(root_ + "/server.pa") << "load-module module-native-protocol-unix socket=" << socket_
                                        << " auth-anonymous=1\n"
                                        << "load-module module-native-protocol-unix socket=" << control_
                                        << " auth-anonymous=1\n"
                                        << "load-module module-null-sink sink_name=nulo rate=" << kSinkRate
                                        << " channels=1\nset-default-sink nulo\n";
    StartServer();
  }
  void TearDown() override {
    StopRecording();
    StopServer();
  }

  std::map<std::string, std::string> ControlEnvironment() const {
    return {{"PULSE_SERVER", "unix:" + control_}, {"HOME", root_ + "/home"}};
  }
  std::string Pactl(const std::string& arguments) const {
    return e2e::Shell("env PULSE_SERVER=unix:" + e2e::Quote(control_) + " HOME=" + e2e::Quote(root_ + "/home") +
                      " pactl " + arguments + " 2>&1");
  }

  // Every connection to the program's socket is dropped and the socket opened again: to the
  // program, the server went away and came back at once.
  void CutTheProgramsConnection() {
    std::string module;
    for (const std::string& line : e2e::Lines(Pactl("list short modules"))) {
      if (line.find("socket=" + socket_ + " ") != std::string::npos) module = line.substr(0, line.find('\t'));
    }
    ASSERT_FALSE(module.empty()) << Pactl("list short modules");
    Pactl("unload-module " + module);
    Pactl("load-module module-native-protocol-unix socket=" + e2e::Quote(socket_) + " auth-anonymous=1");
  }

  void StartServer() {
    server_ = e2e::Spawn({"pulseaudio", "-n", "-F", root_ + "/server.pa", "--daemonize=no", "--exit-idle-time=-1",
                          "--use-pid-file=no", "--disable-shm=yes", "--log-target=stderr"},
                         {{"HOME", root_ + "/home"}, {"XDG_RUNTIME_DIR", root_ + "/run"},
                          {"PULSE_RUNTIME_PATH", root_ + "/run"}},
                         root_ + "/server.log");
    ASSERT_GT(server_, 0);
    const std::string info = "env PULSE_SERVER=unix:" + e2e::Quote(control_) + " pactl info >/dev/null 2>&1";
    ASSERT_TRUE(e2e::WaitUntil([&info] { return std::system(info.c_str()) == 0; }, 20, 20))
        << e2e::ReadFile(root_ + "/server.log");
  }
  void StopServer() {
    if (server_ <= 0) return;
    ::kill(server_, SIGTERM);
    e2e::WaitForExit(server_, 10);
    server_ = -1;
  }

  // The program in the tmux pane, its settings in dir/config, its log in dir/state, talking to
  // the server on its own socket.
  bool StartProgram(const std::string& dir) {
    return tmux_.Start("exec env XDG_CONFIG_HOME=" + e2e::Quote(dir + "/config") + " XDG_STATE_HOME=" +
                       e2e::Quote(dir + "/state") + " PULSE_SERVER=unix:" + e2e::Quote(socket_) + " HOME=" +
                       e2e::Quote(root_ + "/home") + " SDL_AUDIODRIVER=pulseaudio " + e2e::Quote(TAVIREL_PROGRAM) +
                       " 2>" + e2e::Quote(dir + "/stderr"));
  }

  // Records the sink's monitor into file from now on.
  void StartRecording(const std::string& file) {
    recorder_ = e2e::Spawn({"sh", "-c",
                            "exec parec -d nulo.monitor --raw --format=s16le --rate=" + std::to_string(kSinkRate) +
                                " --channels=1 > " + e2e::Quote(file)},
                           ControlEnvironment(), root_ + "/parec.log");
    ASSERT_GT(recorder_, 0);
    // Its stream is up once the sink's monitor has a reader: silence starts coming.
    ASSERT_TRUE(e2e::WaitUntil([&file] { return e2e::ReadFile(file).size() > 1600; }, 10, 10));
  }
  void StopRecording() {
    if (recorder_ <= 0) return;
    ::kill(recorder_, SIGTERM);
    e2e::WaitForExit(recorder_, 10);
    recorder_ = -1;
  }

  // Waits until the file, which grows in real time, has had sound after its first `from`
  // bytes and then `quiet` seconds of silence; what it holds after `from` then.
  std::string WaitForSoundThenQuiet(const std::string& file, double quiet, int seconds, std::size_t from = 0) {
    std::string heard;
    e2e::WaitUntil(
        [&] {
          heard = e2e::ReadFile(file);
          heard.erase(0, std::min(from, heard.size()));
          const std::size_t tail = static_cast<std::size_t>(quiet * kSinkRate) * 2;
          if (heard.size() < tail || SoundingSeconds(heard, kSinkRate, 16) == 0.0) return false;
          return SoundingSeconds(heard.substr(heard.size() - tail), kSinkRate, 16) == 0.0;
        },
        seconds, 100);
    return heard;
  }

  testing_support::ScratchDir scratch_;
  e2e::TmuxSession tmux_{"tavirel-sound-server"};
  std::string root_, socket_, control_;
  pid_t server_ = -1;
  pid_t recorder_ = -1;
};

TEST_F(SoundServerRestart, TheNextQuestionIsHeardInFull) {
  scratch_.Write("config/kalimo/KALIMO.INI", e2e::TerminalSettings(testserver::UnusedPort()));
  StartRecording(root_ + "/before.raw");
  ASSERT_TRUE(StartProgram(root_));
  ASSERT_TRUE(tmux_.WaitFor("deseja buscar?"));
  tmux_.Keys("-l casa");
  ASSERT_TRUE(tmux_.WaitFor("casa", 5));
  // The greeting, the question and the echo were heard; the program now waits at the question,
  // its sound stream still open for the next sound (for two seconds), when the server goes away
  // and comes back.
  const std::string before = WaitForSoundThenQuiet(root_ + "/before.raw", 0.3, 60);
  ASSERT_GT(SoundingSeconds(before, kSinkRate, 16), 1.0);
  StopServer();
  StopRecording();
  StartServer();
  StartRecording(root_ + "/after.raw");
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitFor("Busco s\xC3\xB3 no Brasil?"));
  const std::string after = WaitForSoundThenQuiet(root_ + "/after.raw", 0.3, 30);

  EXPECT_GE(Heard(after), 0.9 * Recorded("QBBUSBRA"));
  EXPECT_LE(Heard(after), Recorded("QBBUSBRA") + 0.5);

  // The server is back at once, while the program's last stream is still open: Esc at the
  // Brazil question gives up ("Desistiu") and the closing question follows, both heard.
  const std::size_t heardBefore = e2e::ReadFile(root_ + "/after.raw").size();
  CutTheProgramsConnection();
  tmux_.Keys("Escape");
  ASSERT_TRUE(tmux_.WaitFor("Mais buscas (s/n)?", 2));
  const std::string closing = WaitForSoundThenQuiet(root_ + "/after.raw", 1.5, 30, heardBefore);
  EXPECT_GE(Heard(closing), 0.9 * (Recorded("QBDESIST") + Recorded("QBMAISB")));
  // The program noticed the lost device and said so in its log.
  EXPECT_NE(e2e::ReadFile(root_ + "/state/kalimo/tavirel.log").find("sound device lost"), std::string::npos);
}

// Every voice reaches the device at one speech level: with the default settings (the
// Portuguese voice) and with eSpeak NG chosen, the greeting and the question, and the letters
// echoed while "casa" is typed, lie within 1.5 dB of one another and of -20 dBFS.
TEST_F(SoundServerRestart, GreetingQuestionAndEchoedLettersSoundAtOneLevel) {
  for (const std::string& engine : {std::string(), std::string("[SERVFALA]\nTIPOSAPI=4\n")}) {
    SCOPED_TRACE(engine.empty() ? "default voice" : "eSpeak NG");
    const std::string run = root_ + (engine.empty() ? "/default" : "/espeak");
    std::filesystem::create_directories(run + "/config/kalimo");
    std::ofstream(run + "/config/kalimo/KALIMO.INI") << e2e::TerminalSettings(testserver::UnusedPort(), engine);
    StartRecording(run + ".raw");
    ASSERT_TRUE(StartProgram(run));
    ASSERT_TRUE(tmux_.WaitFor("deseja buscar?"));
    const std::string dialogue = WaitForSoundThenQuiet(run + ".raw", 1.0, 60);
    const std::size_t echoFrom = e2e::ReadFile(run + ".raw").size();
    for (const char* letter : {"c", "a", "s", "a"}) {
      tmux_.Keys(std::string("-l ") + letter);
      WaitForSoundThenQuiet(run + ".raw", 0.2, 10, e2e::ReadFile(run + ".raw").size());
    }
    const std::string echo = WaitForSoundThenQuiet(run + ".raw", 0.3, 10, echoFrom);
    StopRecording();
    tmux_.Kill();
    const double dialogueLevel = SpeechLevelDb(dialogue);
    const double echoLevel = SpeechLevelDb(echo);
    EXPECT_NEAR(dialogueLevel, -20.0, 1.5) << "greeting and question";
    EXPECT_NEAR(echoLevel, -20.0, 1.5) << "the letters echoed";
    EXPECT_NEAR(echoLevel, dialogueLevel, 1.5);
    EXPECT_GT(SoundingSeconds(echo, kSinkRate, 16), 0.3) << "the letters were heard";
  }
}

}  // namespace
