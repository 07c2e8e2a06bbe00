// The sound tests' world: a headless console, the capture device, a player with its settings
// off, and small builders for RIFF/WAVE files and images.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/console_fixture.h"
#include "platform/audio.h"
#include "platform/audio_capture.h"
#include "speech/state.h"
#include "sound/wave.h"

namespace testing_support {

using Bytes = std::string;  // raw bytes of a file or image

inline Bytes Le16(uint32_t value) {
  return Bytes{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}
inline Bytes Le32(uint32_t value) { return Le16(value & 0xFFFF) + Le16(value >> 16); }

inline Bytes Chunk(const std::string& name, const Bytes& data) { return name + Le32(data.size()) + data; }
// A chunk header that claims size bytes, whatever follows it.
inline Bytes ChunkHeader(const std::string& name, uint32_t size) { return name + Le32(size); }

inline Bytes FmtData(uint32_t rate, uint16_t bits, uint16_t channels) {
  const uint32_t align = channels * (bits / 8u);
  return Le16(1) + Le16(channels) + Le32(rate) + Le32(rate * align) + Le16(align) + Le16(bits);
}

// "RIFF", the size of what follows, "WAVE", then the chunks as given.
inline Bytes Riff(const Bytes& chunks, const std::string& riff = "RIFF", const std::string& form = "WAVE") {
  return riff + Le32(static_cast<uint32_t>(4 + chunks.size())) + form + chunks;
}

inline Bytes Wave(const Bytes& samples, uint32_t rate = 11025, uint16_t bits = 8, uint16_t channels = 1) {
  return Riff(Chunk("fmt ", FmtData(rate, bits, channels)) + Chunk("data", samples));
}

// count samples of 8-bit sound that is not silence anywhere: 1, 2, ... 127, 1, 2, ...
inline Bytes Ramp8(size_t count) {
  Bytes samples(count, '\0');
  for (size_t i = 0; i < count; ++i) samples[i] = static_cast<char>(1 + i % 127);
  return samples;
}

inline const uint8_t* Data(const Bytes& bytes) { return reinterpret_cast<const uint8_t*>(bytes.data()); }

inline Bytes AsBytes(const std::vector<uint8_t>& bytes) { return Bytes(bytes.begin(), bytes.end()); }

class SoundTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    platform::UseCaptureAudio();
    sound::WaveStop();
    platform::CaptureClear();
    platform::ClearMessages();
    sound::WaveFast = false;
    sound::WaveCut = false;
    speech::SynthActive = false;
    speech::SynthHandedText = false;
    speech::StopRequested = false;
  }
  void TearDown() override {
    sound::WaveStop();
    platform::CaptureClear();
    ConsoleTest::TearDown();
  }

  // Writes a file into the test's scratch directory; returns its path.
  std::string File(const std::string& name, const Bytes& content) {
    return settings_.dir().Write("sound/" + name, content);
  }
  static const platform::CaptureRecord& Record() { return platform::CapturedAudio(); }
  static std::vector<uint32_t> BlockLengths() {
    std::vector<uint32_t> lengths;
    for (const auto& block : Record().blocks) lengths.push_back(block.length);
    return lengths;
  }
  // Waits the way the program does until the player is idle.
  static void WaitUntilIdle() {
    while (sound::WaveBusy()) platform::WaitMessage();
  }
};

}  // namespace testing_support
