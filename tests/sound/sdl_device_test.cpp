// The SDL2 device on SDL's "disk" driver, which writes every byte the callback hands over to a
// file: what the sound server would have been given, in order, with its timing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "console/console_fixture.h"
#include "platform/audio.h"
#include "platform/messages.h"

namespace {

using Bytes = std::string;

// Drives the platform audio functions over SDL's disk driver and checks the bytes it wrote. The
// driver is chosen through the environment before UseSdlAudio, and each test gets an output file
// of its own. A typical test opens the device, queues blocks, gathers their done messages with
// DoneReports, closes the device and searches Output() for the queued samples. The order matters:
// the file is complete only once the stream is closed. Callbacks run on SDL's own thread, so the
// tests wait in real time.
class SdlDeviceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIODELAY", "2", 1);  // ms between callbacks: quick, still a real thread
    platform::UseSdlAudio();
  }
  void SetUp() override {
    // With no linger AudioClose ends the stream at once, so Output() can be read straight after
    // it. This also undoes the 150 ms the linger test sets.
    platform::SetAudioLinger(0);
    // A message left by an earlier test would otherwise count as a done report.
    platform::ClearMessages();
    output_ = scratch_.path() + "/out.raw";
    ::setenv("SDL_DISKAUDIOFILE", output_.c_str(), 1);
  }
  void TearDown() override {
    // The loop runs apart from the player's device, so both are stopped, also when a failed ASSERT
    // left the test early.
    platform::AudioStopLoop();
    platform::AudioClose();
    platform::ClearMessages();
  }

  // The block indices reported done, waiting up to two seconds for count of them.
  static std::vector<int64_t> DoneReports(size_t count) {
    std::vector<int64_t> indices;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (indices.size() < count && std::chrono::steady_clock::now() < deadline) {
      // Waits in short steps so that the deadline is checked even if no message arrives.
      if (!platform::WaitMessageFor(50)) continue;
      platform::Message message;
      // Takes everything pending, so the result can exceed count; a block reported twice then
      // shows up in the caller's comparison. Messages of other kinds are dropped.
      while (platform::PeekMessage(message)) {
        if (message.id == platform::kMsgWaveDone) {
          EXPECT_EQ(message.param2, 0);
          indices.push_back(message.param1);
        }
      }
    }
    // After a timeout the list is short, and the caller's check fails on it.
    return indices;
  }
  // What the device was given; complete once the stream is closed.
  Bytes Output() const {
    std::ifstream in(output_, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

  testing_support::ScratchDir scratch_;
  std::string output_;
};

Bytes Pattern(size_t count, int seed) {
  Bytes bytes(count, '\0');
  // Values run from 1 to 120, so none equals silence, which is 0x80 in 8-bit and 0 in 16-bit
  // sound. Seed 1 gives 2, 9, 16 and so on, repeating every 120 bytes.
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(1 + (i * 7 + static_cast<size_t>(seed)) % 120);
  return bytes;
}

// Borrows the string's memory: the tests keep their strings alive until the device is closed.
const uint8_t* Data(const Bytes& bytes) { return reinterpret_cast<const uint8_t*>(bytes.data()); }

TEST_F(SdlDeviceTest, BlocksReachTheDeviceInOrderAndAreReportedDone) {
  const Bytes first = Pattern(300, 1), second = Pattern(2000, 2);
  ASSERT_EQ(platform::AudioOpen({11025, 8, 1}), 0);
  const platform::AudioTimes times = platform::AudioDeviceTimes();
  EXPECT_GT(times.periodFrames, 0);
  // Integer division rounds down, so up to 121 frames pass: 121000 / 11025 gives 10.
  EXPECT_LE(times.periodFrames * 1000 / 11025, 10) << "a period of 10 ms or less";
  ASSERT_EQ(platform::AudioQueueBlock(1, Data(first), 300), 0);
  ASSERT_EQ(platform::AudioQueueBlock(2, Data(second), 2000), 0);
  EXPECT_EQ(DoneReports(2), (std::vector<int64_t>{1, 2}));
  platform::AudioClose();
  EXPECT_FALSE(platform::AudioIsOpen());

  const Bytes out = Output();
  const size_t at = out.find(first + second);
  ASSERT_NE(at, Bytes::npos) << "the two blocks back to back";
  EXPECT_EQ(out.find_first_not_of('\x80'), at) << "silence before them";
  // 2300 is the length of both blocks, 300 + 2000.
  EXPECT_EQ(out.find_first_not_of('\x80', at + 2300), Bytes::npos) << "silence after them";
}

TEST_F(SdlDeviceTest, AFrameSplitAcrossALateBlockStaysWhole) {
  // 16-bit stereo, four bytes a frame: the first block ends in the middle of a frame and the
  // next one comes only after the device has run dry.
  const Bytes first = Pattern(1002, 3), second = Pattern(998, 4);
  // 1002 bytes are 250 frames and two bytes over; the 998 that follow bring the total to 2000,
  // exactly 500 frames.
  ASSERT_EQ(platform::AudioOpen({22050, 16, 2}), 0);
  ASSERT_EQ(platform::AudioQueueBlock(1, Data(first), 1002), 0);
  // The block is reported done although its last two bytes do not yet make a frame.
  EXPECT_EQ(DoneReports(1).size(), 1u);
  // Long enough for several callbacks to run with only the half frame left.
  Sleep(30);
  ASSERT_EQ(platform::AudioQueueBlock(2, Data(second), 998), 0);
  EXPECT_EQ(DoneReports(1).size(), 1u);
  platform::AudioClose();

  const Bytes out = Output();
  EXPECT_EQ(out.size() % 4, 0u);
  const size_t head = out.find(first.substr(0, 1000));
  ASSERT_NE(head, Bytes::npos);
  EXPECT_EQ(head % 4, 0u) << "the first block starts on a frame";
  // The two bytes held back must come directly before the second block, with no silence between
  // them.
  const size_t tail = out.find(first.substr(1000) + second);
  ASSERT_NE(tail, Bytes::npos) << "the split frame was completed by the next block";
  EXPECT_EQ(tail % 4, 0u);
  // Pattern never yields a zero byte, so a half frame played too early would be found here.
  EXPECT_EQ(out.substr(head + 1000, tail - head - 1000).find_first_not_of('\0'), Bytes::npos)
      << "only whole frames of silence in between";
}

TEST_F(SdlDeviceTest, ResetReportsEveryBlockAtOnceAndTheDeviceFallsSilent) {
  // The second block is one repeated byte, and Pattern never repeats a value in a row, so the two
  // cannot be confused in the output.
  const Bytes longBlock = Pattern(60000, 5), other(60000, '\x05');  // over five seconds each
  ASSERT_EQ(platform::AudioOpen({11025, 8, 1}), 0);
  ASSERT_EQ(platform::AudioQueueBlock(3, Data(longBlock), 60000), 0);
  ASSERT_EQ(platform::AudioQueueBlock(4, Data(other), 60000), 0);
  Sleep(20);
  platform::AudioReset();
  // One block was under way and the other had not begun; both are reported, in queue order.
  EXPECT_EQ(DoneReports(2), (std::vector<int64_t>{3, 4}));
  EXPECT_TRUE(platform::AudioIsOpen());
  // Gives the callback time to run after the reset, so that the time of the first silence is
  // noted.
  Sleep(20);
  const platform::AudioTimes times = platform::AudioDeviceTimes();
  EXPECT_GE(times.silenceAfterReset, times.reset);
  platform::AudioClose();

  const Bytes out = Output();
  const size_t start = out.find(longBlock.substr(0, 50));
  ASSERT_NE(start, Bytes::npos);
  // Counts everything from the block's start to the end of the file, later silence included,
  // against 60000 bytes for the first block alone.
  EXPECT_LT(out.size() - start, 20000u) << "the rest of the blocks was not played";
  EXPECT_EQ(out.find(other.substr(0, 50)), Bytes::npos);
}

TEST_F(SdlDeviceTest, TheLoopPlaysAloneAndUnderTheBlocks) {
  // A square wave of period 8 at 11025 per second: 4 samples low, 4 high.
  const Bytes tone = Bytes(4, '\x60') + Bytes(4, '\xA0');
  ASSERT_EQ(platform::AudioStartLoop(Data(tone), 8, {11025, 8, 1}), 0);
  EXPECT_FALSE(platform::AudioIsOpen()) << "the loop does not open the player's device";
  Sleep(40);
  platform::AudioStopLoop();
  const Bytes alone = Output();
  const size_t at = alone.find(tone + tone + tone);
  ASSERT_NE(at, Bytes::npos) << "the tone repeats";
  EXPECT_EQ(alone.find_first_not_of('\x80', alone.find_last_not_of('\x80') + 1), Bytes::npos);

  // Under 8-bit blocks at the same rate the tone is added to the samples.
  ::setenv("SDL_DISKAUDIOFILE", (scratch_.path() + "/mixed.raw").c_str(), 1);
  // The loop is started before the player opens, and both go to the new file, apart from the first
  // recording.
  ASSERT_EQ(platform::AudioStartLoop(Data(tone), 8, {11025, 8, 1}), 0);
  ASSERT_EQ(platform::AudioOpen({11025, 8, 1}), 0);
  const Bytes level(4000, '\x90');  // 16 above silence
  ASSERT_EQ(platform::AudioQueueBlock(1, Data(level), 4000), 0);
  EXPECT_EQ(DoneReports(1).size(), 1u);
  platform::AudioStopLoop();
  platform::AudioClose();
  // Output() still reads the first file, so this one is opened directly.
  std::ifstream in(scratch_.path() + "/mixed.raw", std::ios::binary);
  const Bytes mixed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Low, high and low again: the high run is bounded on both sides, so it must be exactly four
  // samples long.
  EXPECT_NE(mixed.find(Bytes(4, '\x70') + Bytes(4, '\xB0') + Bytes(4, '\x70')), Bytes::npos)
      << "0x90 + (0x60 - 0x80) and 0x90 + (0xA0 - 0x80)";
}

TEST_F(SdlDeviceTest, TheStreamLingersAfterACloseAndThenCloses) {
  platform::SetAudioLinger(150);
  ASSERT_EQ(platform::AudioOpen({11025, 8, 1}), 0);
  platform::AudioClose();
  EXPECT_FALSE(platform::AudioIsOpen());
  // AudioIsOpen speaks for the player, while a period above zero shows that the stream beneath it
  // still exists.
  EXPECT_GT(platform::AudioDeviceTimes().periodFrames, 0) << "still open, silent";
  ASSERT_EQ(platform::AudioOpen({11025, 8, 1}), 0) << "reused";
  platform::AudioClose();
  // Well past the 150 ms of linger, to leave room for a slow machine.
  Sleep(400);
  EXPECT_EQ(platform::AudioDeviceTimes().periodFrames, 0) << "closed once the linger ran out";
}

TEST_F(SdlDeviceTest, RefusesWhatItCannotPlay) {
  // Each call spoils one field of {11025, 8, 1}, which other tests open: the sample size, the
  // rate, then the channels.
  EXPECT_EQ(platform::AudioOpen({11025, 24, 1}), platform::kAudioBadFormat);
  EXPECT_EQ(platform::AudioOpen({0, 8, 1}), platform::kAudioBadFormat);
  EXPECT_EQ(platform::AudioOpen({11025, 8, 0}), platform::kAudioBadFormat);
  const Bytes block(100, 'x');
  // The refused opens must not have left a device behind that accepts blocks.
  EXPECT_EQ(platform::AudioQueueBlock(1, Data(block), 100), platform::kAudioInvalidHandle) << "not open";
}

}  // namespace
