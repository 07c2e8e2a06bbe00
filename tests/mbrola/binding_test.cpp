// The synthesizer binding against a scripted synthesizer library of the test's own: the order
// of calls, how samples reach the wave player in blocks or the output file, and the errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "console/console_fixture.h"
#include "mbrola/allocation_counter.h"
#include "platform/audio.h"
#include "platform/audio_capture.h"
#include "ptvoice/mbrola_binding.h"
#include "sound/wave.h"

extern "C" {
void script_Reset();
void script_SetInitResult(int result);
const char* script_Log();
void script_ClearLog();
}

namespace {

using Lines = std::vector<std::string>;

// The samples the script gives are 1, 2, 3, ... across a test: count of them from first.
std::vector<int16_t> Counting(int first, int count) {
  // The longest run compared here ends at 32160, below 32767, so the cast does not wrap.
  std::vector<int16_t> samples;
  for (int i = 0; i < count; ++i) samples.push_back(static_cast<int16_t>(first + i));
  return samples;
}

// Joins bytes low one first: 0x01, 0x02 gives 0x0201, which is 513. An odd last byte would be
// dropped.
std::vector<int16_t> AsSamples(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  return samples;
}

std::vector<std::string> LogLines() {
  std::vector<std::string> lines;
  std::istringstream in(script_Log());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The writer receives just bytes and a count, so what it collects and whether it fails are kept in
// globals, which SetUp puts back for the next test.
std::string fileBytes;
bool fileWritesFail = false;
bool AppendToFile(const char* bytes, std::size_t count) {
  if (fileWritesFail) return false;
  fileBytes.append(bytes, count);
  return true;
}
// Keeps the bytes in room reserved beforehand, so the writer itself never allocates.
bool AppendWithoutAllocating(const char* bytes, std::size_t count) {
  // Growing the string would be counted as an allocation. Refusing instead makes too small a
  // reserve show up as a failed synthesis.
  if (fileBytes.size() + count > fileBytes.capacity()) return false;
  fileBytes.append(bytes, count);
  return true;
}

class BindingTest : public testing_support::ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    platform::UseCaptureAudio();
    sound::WaveStop();
    platform::CaptureClear();
    sound::WaveFast = false;
    sound::WaveCut = false;
    script_Reset();
    fileBytes.clear();
    fileWritesFail = false;
    ptvoice::MbrolaSetFileWriter(nullptr);
    // The path must be in the settings before the load, which takes it from there. The log is
    // cleared after loading, so tests compare just the calls they cause themselves.
    UseLibrary(SCRIPT_LIBRARY);
    ASSERT_TRUE(ptvoice::MbrolaLoad());
    script_ClearLog();
  }
  void TearDown() override {
    ptvoice::MbrolaSetFileWriter(nullptr);
    ptvoice::MbrolaUnload();
    sound::WaveFast = false;
    sound::WaveCut = false;
    sound::WaveStop();
    platform::CaptureClear();
    ConsoleTest::TearDown();
  }
  void UseLibrary(const std::string& path) { settings_.UserIni("[OREVATTS]\nMBROLA_LIB=" + path + "\n"); }

  // Lengths are in bytes, two per sample.
  static std::vector<uint32_t> BlockLengths() {
    std::vector<uint32_t> lengths;
    for (const auto& block : platform::CapturedAudio().blocks) lengths.push_back(block.length);
    return lengths;
  }
};

TEST_F(BindingTest, LoadsOnlyALibraryWithAllEntryPoints) {
  struct Case {
    std::string library;
    bool loads;
  };
  const Case cases[] = {
      {SCRIPT_LIBRARY, true},
      {SCRIPT_LIBRARY_LACKING_ONE, false},  // appendf0_Phone, which is never called
      {"/nonexistent/libsynth.so", false},
      {"libno_such_synthesizer.so", false},
  };
  // No unload comes between the cases: the second one starts with the first one's library loaded,
  // and its failed load must still leave nothing loaded.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    UseLibrary(c.library);
    EXPECT_EQ(ptvoice::MbrolaLoad(), c.loads);
    EXPECT_EQ(ptvoice::MbrolaLoaded(), c.loads);
  }
  ptvoice::MbrolaUnload();
  EXPECT_FALSE(ptvoice::MbrolaLoaded());
  EXPECT_FALSE(ptvoice::SynthesizeLines({"a 10"}));
}

TEST_F(BindingTest, InitPassesThePathAndItsResult) {
  // A failed init does not block the next one: both calls reach the library with the same path.
  script_SetInitResult(-1);
  EXPECT_EQ(ptvoice::MbrolaInit("/data/br1.db"), -1);
  script_SetInitResult(0);
  EXPECT_EQ(ptvoice::MbrolaInit("/data/br1.db"), 0);
  ptvoice::MbrolaSetNoError(1);
  ptvoice::MbrolaClose();
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"init:/data/br1.db", "init:/data/br1.db", "setNoError:1", "close"}));
}

TEST_F(BindingTest, WritesEachLineAndReadsUntilNothingIsReady) {
  EXPECT_TRUE(ptvoice::SynthesizeLines({";casa", "a 10", "", "b 5", ""}));
  // The script gives 16 samples per millisecond, so "a 10" reads 160 and "b 5" reads 80, the 240
  // compared below. A line is read until a read gives 0. The flush comes after the last write and
  // before its reads, to bring out what is still held back.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "reset",                                                    //
                            "write:;casa", "lastError", "read:0",                       //
                            "write:a 10", "lastError", "read:160", "read:0",            // the empty line is skipped
                            "write:b 5", "lastError", "read:80", "read:0",              //
                            "write:", "lastError", "flush", "read:0"}));                // the last one is not
  EXPECT_EQ(AsSamples(platform::CapturedBytes()), Counting(1, 240));
}

TEST_F(BindingTest, AShortTextPlaysAsOneBlockOf256BytesWithThePlayerSettingsOff) {
  sound::WaveFast = true;
  sound::WaveCut = true;
  EXPECT_TRUE(ptvoice::SynthesizeLines({"a 5"}));  // 80 samples, 160 bytes
  // 160 bytes are filled up with 48 zero samples to 256. That is a least size and not a multiple:
  // the 320 bytes in the next test go out as they are.
  ASSERT_EQ(BlockLengths(), std::vector<uint32_t>{256});
  const auto& block = platform::CapturedAudio().blocks[0];
  EXPECT_EQ(block.format.samplesPerSecond, 16000u);
  EXPECT_EQ(block.format.bitsPerSample, 16);
  EXPECT_EQ(block.format.channels, 1);
  std::vector<int16_t> expected = Counting(1, 80);
  expected.resize(128, 0);
  EXPECT_EQ(AsSamples(block.bytes), expected);
  // Both switches were set before the call, so this shows that the player's settings are put back
  // afterwards.
  EXPECT_TRUE(sound::WaveFast);
  EXPECT_TRUE(sound::WaveCut);
}

TEST_F(BindingTest, ALongPauseGivesFullBuffersInOrderBeforeTheNextPhone) {
  EXPECT_TRUE(ptvoice::SynthesizeLines({"_ 2000", "a 10"}));  // 32000 samples, then 160
  // 2000 ms are 32000 samples or 64000 bytes, which fill two buffers of 32000 bytes. The 160
  // samples of the next phone follow in a block of their own.
  EXPECT_EQ(BlockLengths(), (std::vector<uint32_t>{32000, 32000, 320}));
  EXPECT_EQ(AsSamples(platform::CapturedBytes()), Counting(1, 32160));
}

TEST_F(BindingTest, SmallReadsAreCollectedUntilHalfASecond) {
  Lines lines;
  for (int i = 0; i < 12; ++i) lines.push_back("a 100");  // 1600 samples, 3200 bytes each
  EXPECT_TRUE(ptvoice::SynthesizeLines(lines));
  // A block goes when the next read would bring it to 16000 bytes: five reads of 3200.
  EXPECT_EQ(BlockLengths(), (std::vector<uint32_t>{12800, 12800, 12800}));
  // Four reads make 12800 bytes and a fifth would reach 16000, so twelve reads give three blocks.
  // The last goes out because the text ends. Together they hold 19200 samples, with none lost or
  // repeated.
  EXPECT_EQ(AsSamples(platform::CapturedBytes()), Counting(1, 12 * 1600));
}

TEST_F(BindingTest, FileOutputTakesEverySampleAndLeavesThePlayerAlone) {
  ptvoice::MbrolaSetFileWriter(AppendToFile);
  sound::WaveFast = true;
  // The two switches differ, so setting both to one value would be noticed.
  sound::WaveCut = false;
  EXPECT_TRUE(ptvoice::SynthesizeLines({"_ 2000", "a 5"}));
  EXPECT_TRUE(platform::CapturedAudio().blocks.empty());
  // 32000 and 80 samples: a file gets no zeros added to a short end, unlike a block for the
  // player.
  EXPECT_EQ(AsSamples(std::vector<uint8_t>(fileBytes.begin(), fileBytes.end())), Counting(1, 32080));
  EXPECT_TRUE(sound::WaveFast);
  EXPECT_FALSE(sound::WaveCut);

  fileWritesFail = true;
  script_ClearLog();
  EXPECT_FALSE(ptvoice::SynthesizeLines({"a 5", "b 5"}));
  const auto log = LogLines();
  EXPECT_NE(std::find(log.begin(), log.end(), "write:b 5"), log.end()) << "the rest is still synthesized";
}

// A line that fails makes the result false, but the synthesizer is reset and the next line is
// written. After a bad write the reset comes before the read; after a failed read it follows the
// error query, and that line is not read again.
TEST_F(BindingTest, ErrorsFailTheTextAndTheRestIsStillSynthesized) {
  struct Case {
    const char* name;
    Lines lines;
    std::vector<std::string> logAfterTrouble;  // from the troublesome write on
    int samples;
  };
  const Case cases[] = {
      {"error after a write",
       {"a 5", "ERROR", "b 5"},
       {"write:ERROR", "lastError", "reset", "read:0", "write:b 5", "lastError", "flush", "read:80", "read:0"},
       160},
      {"failing read",
       {"a 5", "BADREAD", "b 5"},
       {"write:BADREAD", "lastError", "read:fail", "lastError", "reset", "write:b 5", "lastError", "flush", "read:80",
        "read:0"},
       160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts the sample numbers at 1 again for this case. The reset the binding itself makes after
    // an error does not, so the 80 samples before the trouble and the 80 after it still count from
    // 1 to 160.
    script_Reset();
    sound::WaveStop();
    platform::CaptureClear();
    EXPECT_FALSE(ptvoice::SynthesizeLines(c.lines));
    const auto log = LogLines();
    // Calls before the troublesome write are left out of the comparison; from there to the end the
    // order must match exactly.
    const auto from = std::find(log.begin(), log.end(), "write:" + c.lines[1]);
    ASSERT_NE(from, log.end());
    EXPECT_EQ(std::vector<std::string>(from, log.end()), c.logAfterTrouble);
    EXPECT_EQ(AsSamples(platform::CapturedBytes()), Counting(1, c.samples));
  }
}

TEST_F(BindingTest, NoAllocationPerBlock) {
  ptvoice::MbrolaSetFileWriter(AppendWithoutAllocating);
  // Ten seconds of 16000 samples at two bytes are 320000 bytes, with 64 to spare. Clearing the
  // string after the first text keeps this room.
  fileBytes.reserve(2 * 16000 * 10 + 64);
  ASSERT_TRUE(ptvoice::SynthesizeLines({"a 10"}));  // the line buffer takes its size once
  fileBytes.clear();
  script_Reset();
  // Built before counting starts, because the list and its string may allocate themselves.
  const Lines tenSeconds = {"_ 10000"};  // ten full reads
  testing_support::allocationCount = 0;
  testing_support::countingAllocations = true;
  // The result is kept and counting stopped before any check, so that allocations by the test
  // framework are not counted.
  const bool written = ptvoice::SynthesizeLines(tenSeconds);
  testing_support::countingAllocations = false;
  EXPECT_TRUE(written);
  EXPECT_EQ(fileBytes.size(), 2u * 160000);
  EXPECT_EQ(testing_support::allocationCount, 0);
}

}  // namespace
