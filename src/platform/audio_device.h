// The two implementations behind platform/audio.h. Internal to the platform layer.
#pragma once
#include <cstdint>

#include "platform/audio.h"

namespace platform {

// The functions in audio.cpp check formats, null pointers and lengths before they call in here, so
// an implementation can rely on a supported format and non-empty samples.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual int Open(const AudioFormat& format) = 0;
  virtual int Queue(int index, const uint8_t* samples, uint32_t length) = 0;
  virtual void Reset() = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  virtual int StartLoop(const uint8_t* samples, uint32_t length, const AudioFormat& format) = 0;
  virtual void StopLoop() = 0;
  virtual void Shutdown() = 0;
};

// Both return a reference to one static instance, so repeated calls give the same device.
AudioDevice& SdlAudioDevice();
AudioDevice& CaptureAudioDevice();

}  // namespace platform
