/*
 * Drives one whole session of the program in tmux and checks it by sound, screen and exit code.
 * Everything it writes goes under dir: the settings, the raw audio, stderr and the exit code. The
 * greeting must be heard before any key is sent, then Escape and "n" lead to the end.
 */
#include "packaging/installed_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "net/local_server.h"
#include "support/audio_tap.h"
#include "support/e2e_support.h"
#include "support/spoken_here.h"
#include "support/tmux_session.h"

namespace install_test {

// The ASSERT macros return from this function only, so a caller's later statements still run after
// a failure here.
void ExpectGreetingHeardAndCleanEnd(const std::string& program, const std::string& dir,
                                    const std::string& sessionName, const std::string& voiceSettings) {
  const std::string audioFile = dir + "/audio.raw";
  const std::string exitFile = dir + "/exit-code";
  std::filesystem::create_directories(dir + "/config/kalimo");
  std::filesystem::create_directories(dir + "/start");
  std::ofstream(dir + "/config/kalimo/KALIMO.INI") << e2e::TerminalSettings(testserver::UnusedPort(), voiceSettings);
  e2e::AudioTap tap(audioFile);
  e2e::TmuxSession tmux(sessionName);
  ASSERT_TRUE(tmux.Start(e2e::RunWithDiskAudio(program, dir, audioFile, exitFile)));
  ASSERT_TRUE(tmux.WaitFor("deseja buscar?")) << e2e::ReadFile(dir + "/stderr");
  const std::string greeting = e2e::KnownStretch(e2e::DataRecording("tavirel/QBINIC"), 8000);
  const size_t greeted = tap.WaitFor(greeting, 0, 20);
  ASSERT_NE(greeted, std::string::npos) << "the greeting was not heard";
  // The version behind it is synthesized: heard as this process's speech says it with the
  // same settings, so only the voice they choose can have spoken it.
  if (!voiceSettings.empty()) e2e::WaitToHear(tap, dir, KALIMO_VERSION, greeted);
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitFor("Mais buscas (s/n)?"));
  tmux.Keys("n");
  // The exit code is read from a file, since the program runs inside tmux and not as a direct
  // child.
  EXPECT_EQ(e2e::WaitForWrittenLine(exitFile, 30), "0\n");
}

}  // namespace install_test
