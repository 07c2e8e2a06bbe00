/*
 * Checks the arguments of each sound call and passes it to the chosen output device. The choice is
 * a single pointer, filled with the SDL device on first use or set earlier by one of the Use
 * functions.
 */
#include "platform/audio.h"

#include "platform/audio_device.h"

namespace platform {
namespace {

struct AudioChoice {
  AudioDevice* device = nullptr;  // chosen on first use unless a test chose first
};
AudioChoice choice;

AudioDevice& Device() {
  if (!choice.device) choice.device = &SdlAudioDevice();
  return *choice.device;
}

// A switch of device closes what the old one had open, so no block is left behind.
void Switch(AudioDevice& next) {
  if (choice.device && choice.device != &next) choice.device->Shutdown();
  choice.device = &next;
}

}  // namespace

// A default AudioFormat, all zeros, fails here, so a format that passes has a frame size of 1 to 4
// bytes.
bool AudioFormatSupported(const AudioFormat& format) {
  return (format.bitsPerSample == 8 || format.bitsPerSample == 16) &&
         (format.channels == 1 || format.channels == 2) && format.samplesPerSecond >= 1000 &&
         format.samplesPerSecond <= 400000;
}

int AudioOpen(const AudioFormat& format) {
  if (!AudioFormatSupported(format)) return kAudioBadFormat;
  return Device().Open(format);
}

int AudioQueueBlock(int index, const uint8_t* samples, uint32_t length) {
  if (!samples || length == 0) return kAudioError;
  return Device().Queue(index, samples, length);
}

void AudioReset() { Device().Reset(); }
void AudioClose() { Device().Close(); }
bool AudioIsOpen() { return Device().IsOpen(); }

int AudioStartLoop(const uint8_t* samples, uint32_t length, const AudioFormat& format) {
  if (!AudioFormatSupported(format)) return kAudioBadFormat;
  // The loop needs at least one whole frame: for 16-bit stereo that is 4 bytes, so a length of 3
  // is refused.
  if (!samples || length < format.FrameBytes()) return kAudioError;
  return Device().StartLoop(samples, length, format);
}

void AudioStopLoop() { Device().StopLoop(); }

void AudioShutdown() {
  // Reads the pointer directly instead of calling Device(), so a shutdown before any sound does
  // not select a device.
  if (choice.device) choice.device->Shutdown();
}

void UseSdlAudio() { Switch(SdlAudioDevice()); }
void UseCaptureAudio() { Switch(CaptureAudioDevice()); }

}  // namespace platform
