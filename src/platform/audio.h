// The sound-output device under the wave player, plus one looping sound image (the console's
// tones) that plays at the same time. The program uses SDL2 audio; tests switch to the
// capture device (audio_capture.h), which records every sample instead of playing it.
//
// Every call is made on the main thread. A queued block is reported done by posting
// kMsgWaveDone (param1 = the block's index, param2 = device error, 0 = none) to the main
// thread's message queue once its last byte has been handed to the device.
#pragma once
#include <cstdint>

namespace platform {

struct AudioFormat {
  uint32_t samplesPerSecond = 0;
  uint16_t bitsPerSample = 0;  // 8 (unsigned) or 16 (signed little-endian)
  uint16_t channels = 0;       // 1 or 2
  uint16_t FrameBytes() const { return static_cast<uint16_t>(channels * (bitsPerSample / 8)); }
  friend bool operator==(const AudioFormat&, const AudioFormat&) = default;
};

// Result codes, numbered as the wave-output device's errors the logic above reports.
enum AudioResult : int {
  kAudioOk = 0,
  kAudioError = 1,           // unspecified failure
  kAudioBadDevice = 2,       // no usable output device
  kAudioAllocated = 4,       // the device is in use; try again later
  kAudioInvalidHandle = 5,   // the device is not open
  kAudioNoDriver = 6,        // no sound system at all
  kAudioNoMemory = 7,        // no room for the block
  kAudioBadFormat = 32,      // a format the device cannot play
  kAudioStillPlaying = 33,   // the block is still queued
};

// Formats any device accepts: 8 or 16 bits, 1 or 2 channels, 1000 ... 400000 samples/s.
bool AudioFormatSupported(const AudioFormat& format);

// Opens the output for a format (after a close, or for the first time).
int AudioOpen(const AudioFormat& format);
// Queues length bytes of samples in the open format. The memory stays the caller's and must
// not change until the block is reported done. At most kAudioMaxBlocks blocks wait at once.
int AudioQueueBlock(int index, const uint8_t* samples, uint32_t length);
constexpr int kAudioMaxBlocks = 8;
// Drops every queued block at once, each reported done; the device stays open.
void AudioReset();
// Closes the output; blocks still queued are dropped and reported done.
void AudioClose();
bool AudioIsOpen();

// One looping sound image (PCM samples without header) played beside the blocks until
// AudioStopLoop; a new loop replaces the old one. The samples are copied.
int AudioStartLoop(const uint8_t* samples, uint32_t length, const AudioFormat& format);
void AudioStopLoop();

// Closes everything and releases the sound system (process end; also safe to skip).
void AudioShutdown();

// Chooses the device behind the calls above: SDL2 (the default) or the capture device.
void UseSdlAudio();
void UseCaptureAudio();

// SDL device only. After a close the SDL stream stays open, silent, for this many
// milliseconds so that the next sound of the same format starts without opening a new
// stream; 0 closes it at once. Default 2000.
void SetAudioLinger(int milliseconds);

// Moments seen by the SDL device's callback, in steady-clock nanoseconds (0 = not yet);
// benchmarks and end-to-end checks read them.
struct AudioTimes {
  int64_t firstBlockByte = 0;        // the first byte of a block reached the device, after an idle spell
  int64_t reset = 0;                 // the last AudioReset
  int64_t silenceAfterReset = 0;     // the first callback that gave silence after that reset
  int periodFrames = 0;              // frames per callback of the open SDL stream
  uint32_t deviceRate = 0;           // its samples per second
  uint64_t blockBytesHanded = 0;     // every block byte handed to the device so far
};
AudioTimes AudioDeviceTimes();
int64_t AudioClockNow();  // the clock of AudioTimes

}  // namespace platform
