// Reading RIFF/WAVE files and images that are broken or ask for what cannot be played:
// nothing crashes, nothing that should not play reaches the device, and files give -1.
#include <gtest/gtest.h>

#include <memory>

#include "sound/sound_fixture.h"

namespace testing_support {
namespace {

// Feeds damaged or unplayable RIFF data to the file player, the image player and the parser
// underneath. The file player reports trouble as -1, while the image player is judged only by what
// reaches the capture device. A cut-off data chunk is the middle case, as the part that exists is
// still played. The last test calls the parser directly, without a device, on each possible length
// of one image.
class WaveReaderTest : public SoundTest {};

TEST_F(WaveReaderTest, BrokenFilesGiveMinusOneAndPlayNothing) {
  const Bytes fmt = Chunk("fmt ", FmtData(11025, 8, 1));
  const Bytes data = Chunk("data", Ramp8(400));
  // The cases follow the order of parsing: RIFF header, fmt chunk, format values, then the search
  // for data. Sizes near 4 GB are there because adding them to a 32-bit position would wrap
  // around.
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"empty", ""},
      {"shorter than the RIFF header", "RIFF\x10\0\0"},
      {"not RIFF", Riff(fmt + data, "RIFX")},
      {"first chunk is not fmt", Riff(Chunk("LIST", "abcd") + fmt + data)},
      {"fmt header cut short", Riff("fmt \x10\0")},
      {"fmt data cut short", Riff(ChunkHeader("fmt ", 16) + FmtData(11025, 8, 1).substr(0, 10))},
      {"fmt too small to hold a format", Riff(Chunk("fmt ", FmtData(11025, 8, 1).substr(0, 14)) + data)},
      {"fmt larger than the work buffer", Riff(Chunk("fmt ", FmtData(11025, 8, 1) + Bytes(65534, '\0')) + data)},
      {"fmt size far past the end", Riff(ChunkHeader("fmt ", 0xFFFFFFF0u) + FmtData(11025, 8, 1) + data)},
      {"zero channels", Riff(Chunk("fmt ", FmtData(11025, 8, 0)) + data)},
      {"nine channels", Riff(Chunk("fmt ", FmtData(11025, 8, 9)) + data)},
      {"zero samples per second", Riff(Chunk("fmt ", FmtData(0, 8, 1)) + data)},
      {"absurd sample rate", Riff(Chunk("fmt ", FmtData(4000000000u, 8, 1)) + data)},
      {"zero bits", Riff(Chunk("fmt ", FmtData(11025, 0, 1)) + data)},
      {"twelve bits", Riff(Chunk("fmt ", FmtData(11025, 12, 1)) + data)},
      {"absurd bits", Riff(Chunk("fmt ", FmtData(11025, 65535, 1)) + data)},
      {"no data chunk", Riff(fmt + Chunk("LIST", "abcd"))},
      {"chunk header cut short", Riff(fmt + "LIS")},
      {"skipped chunk runs past the end", Riff(fmt + ChunkHeader("LIST", 5000) + data)},
      {"skipped chunk of 4 GB", Riff(fmt + ChunkHeader("LIST", 0xFFFFFFFFu) + data)},
      {"data chunk with nothing in it", Riff(fmt + ChunkHeader("data", 400))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sound::WavePlayFile(File("broken.wav", c.file)), -1);
    // The same bytes as an image. There is no result to compare, so the device counts after the
    // loop cover this call too.
    sound::WavePlayBuffer(Data(c.file), c.file.size());
  }
  // Checked once for all cases, outside the trace, so a failure here does not name the case that
  // opened the device.
  EXPECT_EQ(Record().openAttempts, 0);
  EXPECT_TRUE(Record().blocks.empty());
}

TEST_F(WaveReaderTest, FilesThatCannotBeOpenedGiveMinusOne) {
  EXPECT_EQ(sound::WavePlayFile(settings_.dir().path() + "/no such file.wav"), -1);
  EXPECT_EQ(sound::WavePlayFile(settings_.dir().path()), -1) << "a directory";
  EXPECT_EQ(sound::WavePlayFile(""), -1);
  EXPECT_EQ(Record().openAttempts, 0);
}

TEST_F(WaveReaderTest, ATruncatedDataChunkPlaysWhatItHasAndGivesMinusOne) {
  const Bytes samples = Ramp8(70000);
  const Bytes file = Riff(Chunk("fmt ", FmtData(11025, 8, 1)) + ChunkHeader("data", 200000) + samples);
  // The header promises 200000 bytes and 70000 follow. So -1 does not mean that nothing was heard:
  // both blocks, 65534 and 4466 bytes, were played before the end was missed.
  EXPECT_EQ(sound::WavePlayFile(File("short.wav", file)), -1);
  EXPECT_EQ(BlockLengths(), (std::vector<uint32_t>{65534, 70000 - 65534}));

  platform::CaptureClear();
  sound::WavePlayBuffer(Data(file), file.size());
  EXPECT_EQ(BlockLengths(), (std::vector<uint32_t>{65534, 70000 - 65534})) << "an image plays what it holds";
}

// Every prefix of a good image, each in a buffer of exactly its size (the address checker
// sees a read past it): the parse either fails or reports data inside the prefix.
TEST(WaveParseImage, NeverReadsOutsideTheImage) {
  const Bytes full = Riff(Chunk("fmt ", FmtData(22050, 16, 2)) + Chunk("LIST", "abcdef") + Chunk("data", Ramp8(64)));
  // The headers take 12 + 24 + 14 + 8 = 58 bytes of the 122, so parsing must fail up to size 57
  // and succeed from 58 on.
  const size_t dataHeaderEnd = full.size() - 64;
  for (size_t size = 0; size <= full.size(); ++size) {
    SCOPED_TRACE(size);
    auto exact = std::make_unique<uint8_t[]>(size == 0 ? 1 : size);
    std::copy(full.begin(), full.begin() + static_cast<long>(size), exact.get());
    sound::WaveImage wave;
    const bool ok = sound::WaveParseImage(exact.get(), size, wave);
    // At exactly 58 bytes the parse succeeds with a length of 0, so a caller has to handle empty
    // data itself.
    EXPECT_EQ(ok, size >= dataHeaderEnd);
    if (ok) {
      EXPECT_EQ(wave.data, exact.get() + dataHeaderEnd);
      // The length is what the prefix holds, not the 64 in the chunk header: a prefix of 100 bytes
      // gives 42.
      EXPECT_EQ(wave.length, size - dataHeaderEnd);
      EXPECT_EQ(wave.samplesPerSecond, 22050u);
      EXPECT_EQ(wave.bitsPerSample, 16);
      EXPECT_EQ(wave.channels, 2);
    }
  }
}

}  // namespace
}  // namespace testing_support
