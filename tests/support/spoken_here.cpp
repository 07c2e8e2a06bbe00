/*
 * Makes the reference sound for a text by speaking it in this process, then looks for part of it
 * on the tap. The speech set-up is global to the process and is remembered by root, so calls for
 * one root share it.
 */
#include "support/spoken_here.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_capture.h"
#include "platform/headless_backend.h"
#include "settings/ini.h"
#include "speech/config.h"
#include "speech/speak.h"

namespace e2e {

std::string SpokenHere(const std::string& root, const std::string& text) {
  static std::string startedFor;
  if (startedFor != root) {
    startedFor = root;
    ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    settings::StartDir = root + "/start";
    platform::UseHeadlessBackend();
    platform::UseCaptureAudio();
    speech::SetInitialVoiceParams();
    speech::SpeechStart(0, root + "/start");
  }
  // Cleared after any set-up, so only this text's samples are returned.
  platform::CaptureClear();
  speech::Speak(text);
  const std::vector<uint8_t> bytes = platform::CapturedBytes();
  return std::string(bytes.begin(), bytes.end());
}

size_t WaitToHear(AudioTap& tap, const std::string& root, const std::string& text, size_t from, int seconds) {
  const std::string samples = SpokenHere(root, text);
  EXPECT_GT(samples.size(), 2000u) << text;
  // Leaves out the first quarter, where utterances differ least: 4000 bytes give 1500 from 1000,
  // 2400 give 1200 from 600.
  const std::string stretch = samples.substr(samples.size() / 4, std::min<size_t>(1500, samples.size() / 2));
  const size_t end = tap.WaitFor(stretch, from, seconds);
  if (end == std::string::npos) ADD_FAILURE() << "not heard: " << text;
  return end;
}

}  // namespace e2e
