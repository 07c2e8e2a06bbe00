// External engines on the headless console and the capture sound device: what the engines
// hand to the wave player is recorded block by block.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console_fixture.h"
#include "platform/audio.h"
#include "platform/audio_capture.h"
#include "platform/messages.h"
#include "sound/wave.h"
#include "speech/state.h"
#include "speech/synth_select.h"

namespace engine_testing {

class EngineTest : public testing_support::ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    platform::UseCaptureAudio();
    sound::WaveStop();
    platform::CaptureClear();
    platform::ClearMessages();
    sound::WaveFast = sound::WaveCut = false;
  }
  void TearDown() override {
    speech::SynthClose();
    speech::SynthActive = false;
    speech::SynthType = 4;
    speech::SynthHandedText = true;
    sound::WaveStop();
    sound::WaveFast = sound::WaveCut = false;
    platform::CaptureClear();
    ConsoleTest::TearDown();
  }

  // Serves messages until the engine is no longer busy in mode; false when that took longer
  // than seconds.
  static bool WaitWhileBusy(int mode, int seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (speech::SynthBusy(mode)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      platform::WaitMessageFor(50);
    }
    return true;
  }

  // Every 16-bit sample handed to the device, blocks in order (dropped ones left out).
  static std::vector<int16_t> HeardSamples() {
    std::vector<int16_t> samples;
    for (const platform::CapturedBlock& block : platform::CapturedAudio().blocks) {
      if (block.dropped || block.format.bitsPerSample != 16) continue;
      for (size_t i = 0; i + 1 < block.bytes.size(); i += 2) {
        samples.push_back(static_cast<int16_t>(block.bytes[i] | (block.bytes[i + 1] << 8)));
      }
    }
    return samples;
  }

  static int Loudest(const std::vector<int16_t>& samples) {
    int loudest = 0;
    for (int16_t s : samples) loudest = std::max(loudest, std::abs(static_cast<int>(s)));
    return loudest;
  }
};

}  // namespace engine_testing
