// The wave player on the capture device: what reaches the device, in which blocks and
// formats, and how keys and device troubles stop it.
#include <gtest/gtest.h>

#include "console/keyboard.h"
#include "platform/backend.h"
#include "platform/headless_backend.h"
#include "sound/sound_fixture.h"

namespace testing_support {
namespace {

using sound::WavePlayBuffer;
using sound::WavePlayFile;

// Plays generated files and memory images through the wave player and compares what the capture
// device recorded: blocks, formats, opens, resets and closes. A sound goes from parsing, through
// pieces of up to 65534 bytes, to at most four blocks queued at the device, and WavePending counts
// those not yet done. The tests steer the device by switching off automatic completion, failing
// calls, or acting from a callback as a block is queued. CaptureClear between cases makes the
// recorded counts and block numbers start afresh.
class WavePlayerTest : public SoundTest {};

TEST_F(WavePlayerTest, ShortImageIsPaddedWithSilenceToTheMinimumBlock) {
  const Bytes image = Wave(Ramp8(100));
  WavePlayBuffer(Data(image));
  WaitUntilIdle();

  ASSERT_EQ(Record().blocks.size(), 1u);
  const auto& block = Record().blocks[0];
  EXPECT_EQ(block.format, (platform::AudioFormat{11025, 8, 1}));
  ASSERT_EQ(block.length, 256u);
  const Bytes played = AsBytes(block.bytes);
  // Only 99 of the 100 samples survive, because the last data byte is overwritten with silence as
  // well; 256 - 99 leaves 157 silent bytes.
  EXPECT_EQ(played.substr(0, 99), Ramp8(99));
  EXPECT_EQ(played.substr(99), Bytes(157, '\x80')) << "the 100th byte and the rest are silence";
  EXPECT_FALSE(block.dropped);
}

TEST_F(WavePlayerTest, FilesWithOtherChunksOrLowerCaseNamesPlay) {
  const Bytes samples = Ramp8(300);
  // The same format and samples are used in each case, so only the chunks around them can change
  // the result.
  const Bytes fmt = FmtData(11025, 8, 1);
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"list chunk before data",
       Riff(Chunk("fmt ", fmt) + Chunk("LIST", Bytes(27, 'x')) + Chunk("data", samples))},
      {"odd-sized chunk, no pad byte", Riff(Chunk("fmt ", fmt) + Chunk("fact", "abc") + Chunk("data", samples))},
      {"lower-case names", Riff(Chunk("fmt ", fmt) + Chunk("list", "info") + Chunk("data", samples), "riff", "wave")},
      {"mixed-case names", Riff(Chunk("FMT ", fmt) + Chunk("Data", samples))},
      {"longer fmt chunk", Riff(Chunk("fmt ", fmt + Le16(0) + Bytes(22, '\0')) + Chunk("data", samples))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::CaptureClear();
    EXPECT_EQ(WavePlayFile(File("case.wav", c.file)), 0);
    ASSERT_EQ(Record().blocks.size(), 1u);
    const Bytes played = AsBytes(Record().blocks[0].bytes);
    EXPECT_EQ(played.substr(0, 299), samples.substr(0, 299));
    // Sample 300 is the last data byte and is silenced, which is why the comparison above stops at
    // 299.
    EXPECT_EQ(played[299], '\x80');
  }
}

TEST_F(WavePlayerTest, FileNamesAreMatchedWithoutRegardToCase) {
  File("Som/QBINIC.wav", Wave(Ramp8(400)));
  // Both the directory and the file name differ in case from what was created, so each part of the
  // path has to be matched.
  EXPECT_EQ(WavePlayFile(settings_.dir().path() + "/sound/som/qbinic.WAV"), 0);
  EXPECT_EQ(Record().blocks.size(), 1u);
}

TEST_F(WavePlayerTest, DataIsReadInPiecesSoThatNoLastPieceIsShort) {
  // A remainder under 256 bytes takes 256 from the piece before it. With 65600 bytes the first
  // piece shrinks to 65534 - 256 = 65278 and the last grows to 66 + 256 = 322. A remainder of
  // exactly 256 is long enough and leaves the first piece whole.
  const struct {
    size_t dataBytes;
    std::vector<uint32_t> blocks;
  } cases[] = {
      {65534 + 66, {65278, 322}},
      {65534, {65534}},
      {65534 + 256, {65534, 256}},
      {3 * 65534 + 10, {65534, 65534, 65278, 266}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dataBytes);
    platform::CaptureClear();
    Bytes samples = Ramp8(c.dataBytes);
    EXPECT_EQ(WavePlayFile(File("long.wav", Wave(samples))), 0);
    EXPECT_EQ(BlockLengths(), c.blocks);
    // Only a piece shorter than a whole block ends on silence.
    const Bytes all = AsBytes(platform::CapturedBytes());
    // Runs along the joined bytes as the end of the current block, so at - 1 is that block's last
    // byte in both the source and the capture.
    size_t at = 0;
    for (const auto& block : Record().blocks) {
      at += block.length;
      const char expected = block.length == 65534 ? samples[at - 1] : '\x80';
      EXPECT_EQ(all[at - 1], expected) << "block ending at " << at;
    }
  }
}

TEST_F(WavePlayerTest, WaveFastOpensTheDeviceAtOneAndAHalfTimesTheRate) {
  sound::WaveFast = true;
  EXPECT_EQ(WavePlayFile(File("fast.wav", Wave(Ramp8(500)))), 0);
  ASSERT_EQ(Record().opens.size(), 1u);
  // 11025 * 3 / 2 is 16537.5, and the half is cut off.
  EXPECT_EQ(Record().opens[0], (platform::AudioFormat{16537, 8, 1}));
  EXPECT_EQ(Record().blocks[0].length, 500u) << "samples unchanged, only played faster";
}

// A 16-bit voice-like signal: one loud pulse every period samples.
Bytes Pulses16(size_t samples, size_t period) {
  Bytes out;
  // Both values have a high byte other than zero, so pulse and background can still be told apart
  // once the sound is reduced to eight bits.
  for (size_t i = 0; i < samples; ++i) out += Le16(i % period == 0 ? 0x6000 : 0x0100);
  return out;
}

TEST_F(WavePlayerTest, WaveCutShortensSixteenBitMonoAndLeavesStereoAlone) {
  sound::WaveCut = true;
  const Bytes mono = Pulses16(40000, 100);  // 80000 bytes: two pieces
  EXPECT_EQ(WavePlayFile(File("mono16.wav", Wave(mono, 11025, 16, 1))), 0);
  ASSERT_EQ(Record().opens.size(), 1u);
  // The file has 16 bits, but cutting also turns the samples into unsigned 8-bit ones, so the
  // device must be opened with the converted format.
  EXPECT_EQ(Record().opens[0], (platform::AudioFormat{11025, 8, 1}));
  ASSERT_EQ(Record().blocks.size(), 2u);
  // A full piece holds 65534 / 2 = 32767 samples. The limits are 19660 and 13106, on either side
  // of the half that should remain; the exact length depends on where the peaks are found.
  EXPECT_LT(Record().blocks[0].length, 65534u / 2 * 6 / 10) << "every second period dropped";
  EXPECT_GT(Record().blocks[0].length, 65534u / 2 * 4 / 10);
  EXPECT_EQ(Record().blocks[0].bytes[0], 0x60 ^ 0x80) << "high byte of the first sample, made unsigned";
  EXPECT_EQ(Record().blocks[0].bytes[1], 0x01 ^ 0x80);

  platform::CaptureClear();
  const Bytes stereo = Pulses16(20000, 100);
  EXPECT_EQ(WavePlayFile(File("stereo16.wav", Wave(stereo, 11025, 16, 2))), 0);
  ASSERT_EQ(Record().opens.size(), 1u);
  EXPECT_EQ(Record().opens[0], (platform::AudioFormat{11025, 16, 2}));
  // These 40000 bytes make a single short piece, yet must arrive unchanged to the last byte,
  // unlike short 8-bit sound, which ends on silence.
  EXPECT_EQ(AsBytes(platform::CapturedBytes()), stereo);
}

TEST_F(WavePlayerTest, AKeyWaitingBeforeTheFileGivesZeroWithoutPlaying) {
  platform::HeadlessChar('a');
  EXPECT_EQ(WavePlayFile(File("x.wav", Wave(Ramp8(1000)))), 0);
  // The key is looked at before the device is opened. The result is still 0, since being stopped
  // by a key does not count as an error.
  EXPECT_EQ(Record().openAttempts, 0);
  EXPECT_EQ(console::ReadKey(), 'a');
}

TEST_F(WavePlayerTest, AKeyPressedWhilePlayingStopsAtTheNextCheckAndStaysQueued) {
  // Keeps the first block pending, so that the key finds something to stop and the reset marks it
  // as dropped.
  platform::CaptureSetAutoComplete(false);
  platform::CaptureOnQueue([](size_t blockNumber) {
    if (blockNumber == 0) platform::HeadlessChar('k');
  });
  EXPECT_EQ(WavePlayFile(File("long.wav", Wave(Ramp8(4 * 65534)))), 0);
  ASSERT_EQ(Record().blocks.size(), 1u) << "no piece is queued after the key";
  EXPECT_TRUE(Record().blocks[0].dropped);
  EXPECT_EQ(Record().resets, 1);
  EXPECT_EQ(Record().closes, 1);
  EXPECT_EQ(sound::WavePending, 0);
  ASSERT_TRUE(console::KeyPressed());
  EXPECT_EQ(console::ReadKey(), 'k');
}

TEST_F(WavePlayerTest, AKeyStopsALongImageBetweenBlocks) {
  platform::CaptureSetAutoComplete(false);
  platform::CaptureOnQueue([](size_t blockNumber) {
    // Block numbers start at 0, so the key comes with the second block, and three of the five are
    // never queued.
    if (blockNumber == 1) platform::HeadlessChar('k');
  });
  const Bytes image = Wave(Ramp8(5 * 65534));
  WavePlayBuffer(Data(image));
  EXPECT_EQ(Record().blocks.size(), 2u);
  EXPECT_EQ(Record().resets, 1);
  EXPECT_FALSE(platform::AudioIsOpen());
  EXPECT_EQ(console::ReadKey(), 'k');
}

TEST_F(WavePlayerTest, AtMostFourBlocksWaitAtTheDevice) {
  platform::CaptureSetAutoComplete(false);
  int mostQueued = 0;
  platform::CaptureOnQueue([&](size_t) {
    mostQueued = std::max(mostQueued, platform::CaptureQueuedBlocks());
    // The device plays on while the player waits for a free block.
    if (platform::CaptureQueuedBlocks() == 4) platform::CaptureCompleteBlocks(1);
  });
  const Bytes image = Wave(Ramp8(7 * 65534));
  WavePlayBuffer(Data(image));
  EXPECT_EQ(Record().blocks.size(), 7u);
  EXPECT_EQ(mostQueued, 4);
  // The blocks are used in turn: 1, 2, 3, 4, 1, ...
  for (size_t i = 1; i < Record().blocks.size(); ++i) {
    // Indexes run from 1 to 4: after 3 comes 3 % 4 + 1 = 4, and after 4 comes 4 % 4 + 1 = 1.
    EXPECT_EQ(Record().blocks[i].index, Record().blocks[i - 1].index % 4 + 1);
  }
  // Three blocks are still queued at this point, so eight is more than enough to finish them.
  platform::CaptureCompleteBlocks(8);
  WaitUntilIdle();
  EXPECT_EQ(AsBytes(platform::CapturedBytes()), Ramp8(7 * 65534)) << "whole blocks keep their last byte";
}

TEST_F(WavePlayerTest, SoundsOfOneFormatShareTheOpenDeviceAndAnotherFormatWaits) {
  platform::CaptureSetAutoComplete(false);
  const Bytes first = Wave(Ramp8(1000));
  const Bytes second = Wave(Ramp8(2000));
  WavePlayBuffer(Data(first));
  WavePlayBuffer(Data(second));
  EXPECT_EQ(Record().opens.size(), 1u) << "the second sound reused the open device";
  EXPECT_EQ(Record().blocks.size(), 2u);
  // Both calls returned with their blocks still queued, so playing an image does not wait for its
  // end.
  EXPECT_TRUE(sound::WaveBusy());
  platform::CaptureCompleteBlocks(2);
  WaitUntilIdle();
  EXPECT_EQ(Record().closes, 1) << "closed once idle";

  // Another format: the first sound finishes before the device reopens.
  platform::CaptureClear();
  const Bytes other = Wave(Ramp8(500), 22050);
  WavePlayBuffer(Data(first));
  WavePlayBuffer(Data(other));
  ASSERT_EQ(Record().opens.size(), 2u);
  EXPECT_EQ(Record().opens[1].samplesPerSecond, 22050u);
  EXPECT_EQ(Record().closes, 1);
  // No reset means the first device was left to play out before it was closed; a reset would have
  // dropped its block.
  EXPECT_EQ(Record().resets, 0);
  EXPECT_FALSE(Record().blocks[0].dropped) << "the first sound was not cut";
  WaitUntilIdle();
}

TEST_F(WavePlayerTest, ImagesWithoutDataInsideTheirRiffSizePlayNothing) {
  const Bytes fmt = Chunk("fmt ", FmtData(11025, 8, 1));
  // The data chunk is appended outside Riff, so the bytes are present in the image but the RIFF
  // size does not cover them.
  Bytes beyond = Riff(fmt) + Chunk("data", Ramp8(300));  // data after the RIFF size
  Bytes listOnly = Riff(fmt + Chunk("LIST", Bytes(40, 'x')));
  Bytes notRiff = Wave(Ramp8(300));
  notRiff[0] = 'X';
  Bytes fmtNotFirst = Riff(Chunk("LIST", "abcd") + fmt + Chunk("data", Ramp8(300)));
  for (const Bytes* image : {&beyond, &listOnly, &notRiff, &fmtNotFirst}) {
    // Each image is tried with its length given and without it; in the second call the sizes
    // inside the image have to keep the parse in bounds.
    WavePlayBuffer(Data(*image), image->size());
    WavePlayBuffer(Data(*image));
  }
  EXPECT_EQ(Record().openAttempts, 0);
  EXPECT_TRUE(Record().blocks.empty());
}

TEST_F(WavePlayerTest, AnAllocatedDeviceIsTriedAgain) {
  platform::CaptureFailOpens(3, platform::kAudioAllocated);
  EXPECT_EQ(WavePlayFile(File("a.wav", Wave(Ramp8(300)))), 0);
  // Three refusals and the attempt that succeeds.
  EXPECT_EQ(Record().openAttempts, 4);
  EXPECT_EQ(Record().blocks.size(), 1u);
}

TEST_F(WavePlayerTest, AnotherOpenErrorIsReturnedAtOnceAndNothingPlays) {
  platform::CaptureFailOpens(1, platform::kAudioBadDevice);
  EXPECT_EQ(WavePlayFile(File("a.wav", Wave(Ramp8(300)))), platform::kAudioBadDevice);
  EXPECT_EQ(Record().openAttempts, 1);
  EXPECT_TRUE(Record().blocks.empty());
  // The next sound opens normally.
  EXPECT_EQ(WavePlayFile(File("a.wav", Wave(Ramp8(300)))), 0);
  EXPECT_EQ(Record().blocks.size(), 1u);
}

TEST_F(WavePlayerTest, ARefusedBlockIsDroppedAndTheRestPlays) {
  platform::CaptureFailNextQueue(platform::kAudioNoMemory);
  // The remainder of 1000 is above 256, so the first piece stays whole at 65534. That piece is the
  // refused one, and it must not stay counted in WavePending, or the device would never become
  // idle.
  EXPECT_EQ(WavePlayFile(File("two.wav", Wave(Ramp8(65534 + 1000)))), 0);
  EXPECT_EQ(BlockLengths(), (std::vector<uint32_t>{1000}));
  EXPECT_EQ(sound::WavePending, 0);
  EXPECT_FALSE(platform::AudioIsOpen());
}

TEST_F(WavePlayerTest, ADeviceErrorOnADoneBlockIsShownAndWaitsForEnter) {
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {platform::kAudioInvalidHandle, "Specified device handle is invalid."},
      {platform::kAudioNoDriver, "No device driver is present."},
      {platform::kAudioNoMemory, "Unable to allocate or lock memory."},
      {platform::kAudioStillPlaying, "The data block pointed to by the pwh parameter is still in queue"},
      {platform::kAudioError, ""},
  };
  // Row where the next message is expected. It is taken from the cursor after each case, because
  // the messages follow one another on the same screen.
  int row = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    platform::CaptureClear();
    platform::CaptureErrorOnNextDone(c.code);
    // Enter arrives after the done report, while the player waits on it.
    platform::CaptureOnQueue([](size_t) { platform::HeadlessPress(platform::vk::kReturn, 0, 13); });
    const Bytes image = Wave(Ramp8(300));
    WavePlayBuffer(Data(image));
    WaitUntilIdle();
    EXPECT_EQ(RowText(row), c.text);
    EXPECT_FALSE(console::KeyPressed()) << "Enter was taken by the wait";
    EXPECT_EQ(sound::WavePending, 0);
    row = console::WhereY();
  }
}

TEST_F(WavePlayerTest, StopClosesTheDeviceAndKeepsTheSettings) {
  platform::CaptureSetAutoComplete(false);
  sound::WaveFast = true;
  const Bytes image = Wave(Ramp8(3000));
  WavePlayBuffer(Data(image));
  EXPECT_TRUE(platform::AudioIsOpen());
  EXPECT_EQ(sound::WavePending, 1);
  // The single block can't finish by itself here, so the stop has to reset the device to get it
  // back before closing.
  sound::WaveStop();
  EXPECT_FALSE(platform::AudioIsOpen());
  EXPECT_EQ(sound::WavePending, 0);
  EXPECT_EQ(Record().resets, 1);
  EXPECT_TRUE(sound::WaveFast);
  EXPECT_FALSE(sound::WaveBusy());
}

}  // namespace
}  // namespace testing_support
