// RIFF/WAVE reading of the wave player: the image parser, the image player and the file
// reader, all on the capture device. Whatever the bytes, nothing may read outside them, and
// what reaches the device must come from a data chunk that the input really holds.
// FUZZ_LIBS: kalimo_speech kalimo_console kalimo_platform
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/audio.h"
#include "platform/audio_capture.h"
#include "platform/headless_backend.h"
#include "platform/messages.h"
#include "sound/wave.h"

namespace {

std::string scratchFile;

uint64_t CapturedByteCount() {
  uint64_t total = 0;
  for (const auto& block : platform::CapturedAudio().blocks) total += block.length;
  return total;
}

// Every block holds at least 256 bytes; beyond that nothing more than the input's own bytes.
void CheckBounded(size_t inputSize) {
  const auto& blocks = platform::CapturedAudio().blocks;
  if (CapturedByteCount() > inputSize + 256ull * blocks.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::UseHeadlessBackend();
  platform::HeadlessSetStarvationLimit(0);
  platform::UseCaptureAudio();
  scratchFile = "/tmp/fuzz_wave_reader_" + std::to_string(::getpid()) + ".wav";
  std::atexit([] { std::remove(scratchFile.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact copy, so that any read past the end is seen.
  std::unique_ptr<uint8_t[]> image(new uint8_t[size == 0 ? 1 : size]);
  if (size) std::memcpy(image.get(), data, size);

  sound::WaveImage wave;
  if (sound::WaveParseImage(image.get(), size, wave)) {
    const uint8_t* end = image.get() + size;
    if (wave.data < image.get() + 20 || wave.data > end || wave.length > static_cast<size_t>(end - wave.data))
      std::abort();
    if (!sound::WaveFormatPlayable(wave.samplesPerSecond, wave.bitsPerSample, wave.channels)) std::abort();
  }

  sound::WaveFast = size % 2 == 1;
  sound::WaveCut = size % 3 == 1;

  platform::CaptureClear();
  sound::WavePlayBuffer(image.get(), size);
  while (sound::WaveBusy()) platform::WaitMessage();
  CheckBounded(size);

  platform::CaptureClear();
  if (std::FILE* file = std::fopen(scratchFile.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);
    const int result = sound::WavePlayFile(scratchFile);
    if (result != 0 && result != -1) std::abort();  // the capture device never fails on its own
    if (result == -1 && size < 44 && !platform::CapturedAudio().blocks.empty()) std::abort();
    CheckBounded(size);
  }
  platform::CaptureClear();
  return 0;
}
