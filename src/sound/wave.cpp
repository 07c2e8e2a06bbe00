#include "sound/wave.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/keyboard.h"
#include "console/text.h"
#include "platform/audio.h"
#include "platform/messages.h"
#include "platform/paths.h"

namespace sound {

bool WaveFast = false;
bool WaveCut = false;
int WavePending = 0;

namespace {

constexpr int kBlockCount = 4;
constexpr uint32_t kMinimumBlock = 256;    // the device is never given less
constexpr uint32_t kShortPiece = 65278;    // keeps a last piece after a full one >= 256 bytes
constexpr uint32_t kMaximumRate = 192000;  // what a file or image may ask for, before WaveFast
constexpr uint32_t kMinimumRate = 1000;

// Everything lives for the whole process, so playing never allocates.
struct PlayerState {
  bool deviceOpen = false;
  platform::AudioFormat format;  // the current format; stays after the device closes
  int lastIndex = 0;             // 1 ... 4, the block used last
  uint8_t blocks[kBlockCount][kWaveBlockBytes];
  uint8_t work[kWaveBlockBytes];  // WavePlayFile's chunks and pieces
};
PlayerState player;

uint16_t Le16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }
uint32_t Le32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
         (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

// Chunk names compare without regard to case ("data", "DATA", "fmt ", "FMT ").
bool NameIs(const uint8_t* at, const char* name) {
  for (int i = 0; i < 4; ++i) {
    if (console::UpperAscii(at[i]) != console::UpperAscii(static_cast<uint8_t>(name[i]))) return false;
  }
  return true;
}

bool FmtSizeUsable(uint32_t size) { return size >= 16 && size <= kWaveBlockBytes; }

// The line shown (word for word, in English) when the device hands a block back with a
// failure; nullptr for the failures that show nothing.
const char* DoneBlockFailureText(int64_t failure) {
  switch (failure) {
    case platform::kAudioInvalidHandle: return "Specified device handle is invalid.";  // the device was not open
    case platform::kAudioNoDriver: return "No device driver is present.";           // no sound system at all
    case platform::kAudioNoMemory: return "Unable to allocate or lock memory.";     // no room for the block
    case platform::kAudioStillPlaying:  // the block was handed back while still queued
      return "The data block pointed to by the pwh parameter is still in queue";
    default: return nullptr;
  }
}

// The device reports a block done (message 957, handled on the main thread).
void WaveBufferDone(int64_t /*blockIndex*/, int64_t deviceError) {
  if (deviceError != 0) {
    if (const char* text = DoneBlockFailureText(deviceError)) console::Write(text);
    console::ReadLn();
  }
  if (WavePending > 0) --WavePending;
}

int WaveOpenDevice() {
  if (player.deviceOpen) return 0;
  console::SetWaveDoneHandler(&WaveBufferDone);
  int code = platform::AudioOpen(player.format);
  // An allocated device is waited for, about ten seconds at most.
  for (int attempt = 1; code == platform::kAudioAllocated && attempt < 100; ++attempt) {
    console::Delay(100);
    code = platform::AudioOpen(player.format);
  }
  player.deviceOpen = code == 0;
  return code;
}

int WaveSetFormat(uint32_t rate, uint16_t bits, uint16_t channels) {
  const platform::AudioFormat wanted{rate, bits, channels};
  if (!(wanted == player.format)) {
    // Lets the queued blocks finish; the last WaveBusy closes the device.
    while (WaveBusy()) platform::WaitMessage();
  }
  player.format = wanted;
  return WaveOpenDevice();
}

// Copies length bytes into the next block (cutting pitch periods there when cutBits is not
// 0) and hands it to the device. False when no block came free or the device refused it.
bool WaveQueueBuffer(const uint8_t* samples, uint32_t length, int cutBits, uint32_t rate) {
  for (int wait = 0; wait < 40 && WavePending >= kBlockCount; ++wait) {
    console::PumpMessages();
    console::Delay(50);
  }
  if (WavePending >= kBlockCount) return false;
  ++WavePending;
  player.lastIndex = player.lastIndex % kBlockCount + 1;
  uint8_t* block = player.blocks[player.lastIndex - 1];
  std::memcpy(block, samples, length);
  const uint32_t kept = cutBits != 0 ? WaveCutPeriods(block, length, cutBits, rate) : length;
  const bool eightBitMono = player.format.bitsPerSample == 8 && player.format.channels == 1;
  // A piece that does not fill its block ends on silence, which avoids a click at the joint.
  if (eightBitMono && kept > 0 && kept != kWaveBlockBytes) block[kept - 1] = 128;
  if (kept < kMinimumBlock) {
    std::memset(block + kept, player.format.bitsPerSample == 8 ? 128 : 0, kMinimumBlock - kept);
  }
  const uint32_t deviceLength = std::max(kept, kMinimumBlock);
  if (platform::AudioQueueBlock(player.lastIndex, block, deviceLength) != 0) {
    --WavePending;
    return false;
  }
  return true;
}

int WavePlaySamples(const uint8_t* samples, uint32_t length, uint32_t rate, uint16_t channels,
                    uint16_t bits) {
  const bool cutPeriods = WaveCut && channels == 1;
  if (WaveFast) rate = rate * 3 / 2;
  const uint16_t deviceBits = (cutPeriods && bits == 16) ? 8 : bits;
  const int code = WaveSetFormat(rate, deviceBits, channels);
  if (code != 0) return code;
  while (length > 0) {
    while (WavePending >= kBlockCount) {
      if (console::KeyPressed()) {
        WaveStop();
        return 0;
      }
      console::Delay(10);
    }
    if (console::KeyPressed()) {
      WaveStop();
      return 0;
    }
    const uint32_t n = std::min(length, kWaveBlockBytes);
    WaveQueueBuffer(samples, n, cutPeriods ? bits : 0, rate);  // a piece it cannot queue is dropped
    length -= n;
    samples += n;
  }
  return 0;
}

size_t ReadBytes(std::FILE* file, uint8_t* into, size_t count) {
  return std::fread(into, 1, count, file);
}

// Skips count bytes; false when the file ends first.
bool SkipBytes(std::FILE* file, long long fileSize, uint32_t count) {
  if (count == 0) return true;
  if (fileSize >= 0) {
    const long long at = std::ftell(file);
    if (at < 0 || at + count > fileSize) return false;
    return std::fseek(file, static_cast<long>(at + count), SEEK_SET) == 0;
  }
  while (count > 0) {
    const size_t n = std::min<uint32_t>(count, kWaveBlockBytes);
    if (ReadBytes(file, player.work, n) != n) return false;
    count -= static_cast<uint32_t>(n);
  }
  return true;
}

long long FileSize(std::FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  const long long size = std::ftell(file);
  if (std::fseek(file, 0, SEEK_SET) != 0) return -1;
  return size;
}

// Reads the open file's chunks and plays its data piece by piece.
int PlayOpenFile(std::FILE* file) {
  const long long fileSize = FileSize(file);
  uint8_t header[12];
  if (ReadBytes(file, header, sizeof header) != sizeof header || !NameIs(header, "RIFF")) return -1;
  uint8_t chunk[8];
  if (ReadBytes(file, chunk, sizeof chunk) != sizeof chunk || !NameIs(chunk, "fmt ")) return -1;
  uint32_t size = Le32(chunk + 4);
  if (!FmtSizeUsable(size) || ReadBytes(file, player.work, size) != size) return -1;
  const uint16_t channels = Le16(player.work + 2);
  const uint32_t rate = Le32(player.work + 4);
  const uint16_t bits = Le16(player.work + 14);
  if (!WaveFormatPlayable(rate, bits, channels)) return -1;
  for (;;) {
    if (ReadBytes(file, chunk, sizeof chunk) != sizeof chunk) return -1;
    size = Le32(chunk + 4);
    if (NameIs(chunk, "data")) break;
    if (!SkipBytes(file, fileSize, size)) return -1;
  }
  uint32_t remaining = size;
  int result = 0;
  while (remaining > 0) {
    result = -1;
    const uint32_t piece = (remaining > kWaveBlockBytes && remaining < kWaveBlockBytes + kMinimumBlock)
                               ? kShortPiece
                               : std::min(remaining, kWaveBlockBytes);
    remaining -= piece;
    const size_t got = ReadBytes(file, player.work, piece);
    if (got == 0) break;
    result = WavePlaySamples(player.work, static_cast<uint32_t>(got), rate, channels, bits);
    if (result != 0 || console::KeyPressed()) break;
  }
  return result;
}

// The largest sample among f ... f + k (positions below limit), its first position.
uint32_t Peak(const uint8_t* samples, uint32_t f, uint32_t k, uint32_t limit) {
  uint32_t best = f;
  const uint32_t last = std::min(f + k, limit - 1);
  for (uint32_t i = f + 1; i <= last; ++i) {
    if (samples[i] > samples[best]) best = i;
  }
  return best;
}

}  // namespace

bool WaveFormatPlayable(uint32_t samplesPerSecond, uint16_t bitsPerSample, uint16_t channels) {
  return (bitsPerSample == 8 || bitsPerSample == 16) && (channels == 1 || channels == 2) &&
         samplesPerSecond >= kMinimumRate && samplesPerSecond <= kMaximumRate;
}

bool WaveParseImage(const uint8_t* image, size_t imageSize, WaveImage& out) {
  out = WaveImage{};
  if (!image || imageSize < 20 || !NameIs(image, "RIFF") || !NameIs(image + 12, "fmt ")) return false;
  const uint64_t end = std::min<uint64_t>(imageSize, 8ull + Le32(image + 4));
  const uint32_t fmtSize = Le32(image + 16);
  if (!FmtSizeUsable(fmtSize) || 20ull + fmtSize > end) return false;
  const uint8_t* fmt = image + 20;
  const uint16_t channels = Le16(fmt + 2);
  const uint32_t rate = Le32(fmt + 4);
  const uint16_t bits = Le16(fmt + 14);
  if (!WaveFormatPlayable(rate, bits, channels)) return false;
  uint64_t at = 20ull + fmtSize;
  while (at + 8 <= end) {
    const uint32_t size = Le32(image + at + 4);
    if (NameIs(image + at, "data")) {
      out.data = image + at + 8;
      out.length = static_cast<uint32_t>(std::min<uint64_t>(size, end - (at + 8)));
      out.samplesPerSecond = rate;
      out.channels = channels;
      out.bitsPerSample = bits;
      return true;
    }
    at += 8ull + size;
  }
  return false;
}

int WavePlayFile(std::string_view path) {
  if (console::KeyPressed()) return 0;
  const std::string native = platform::NativePath(path);
  std::FILE* file = std::fopen(native.c_str(), "rb");
  if (!file) return -1;
  std::setvbuf(file, nullptr, _IONBF, 0);  // pieces go straight into the work buffer
  const int result = PlayOpenFile(file);
  std::fclose(file);
  while (WaveBusy()) platform::WaitMessage();
  return result;
}

void WavePlayBuffer(const uint8_t* image, size_t imageSize) {
  WaveImage wave;
  if (!WaveParseImage(image, imageSize, wave) || wave.length == 0) return;
  WavePlaySamples(wave.data, wave.length, wave.samplesPerSecond, wave.channels, wave.bitsPerSample);
}

void WavePlayBuffer(const uint8_t* image) {
  if (!image || !NameIs(image, "RIFF")) return;
  WavePlayBuffer(image, 8ull + Le32(image + 4));
}

bool WaveBusy() {
  console::PumpMessages();
  if (console::KeyPressed() || WavePending == 0) WaveStop();
  return WavePending > 0;
}

void WaveStop() {
  if (!player.deviceOpen) return;
  if (WavePending > 0) {
    platform::AudioReset();  // every queued block is reported done at once
    console::PumpMessages();
  }
  platform::AudioClose();
  console::PumpMessages();
  player.deviceOpen = false;
  // Every block has come back by now; a report that went astray must not leave us busy.
  WavePending = 0;
}

uint32_t WaveCutPeriods(uint8_t* samples, uint32_t n, int bitsPerSample, uint32_t samplesPerSecond) {
  if (bitsPerSample == 16) {
    n /= 2;
    for (uint32_t i = 0; i < n; ++i) samples[i] = static_cast<uint8_t>(samples[2 * i + 1] ^ 128);
  }
  if (n < 1000) return n;
  const bool slow = samplesPerSecond == 11025;
  const uint32_t start = slow ? 200 : 800;
  const uint32_t gap = slow ? 80 : 320;
  const uint32_t span = slow ? 50 : 200;
  uint32_t r = Peak(samples, start, gap + span, n);
  uint32_t w = r;
  while (r + 2 * (gap + span) < n) {
    const uint32_t a = Peak(samples, r + gap, span, n);
    const uint32_t b = Peak(samples, a + gap, span, n);
    std::memmove(samples + w, samples + a, b - a + 1);
    w += b - a + 1;
    r = b;
  }
  // Run on to a point near silence so the shortened sound does not end in a click.
  while (w < n && r < n && (samples[w] > 128 + 20 || samples[w] < 128 - 20)) {
    samples[w] = samples[r];
    ++w;
    ++r;
  }
  return w;
}

}  // namespace sound
