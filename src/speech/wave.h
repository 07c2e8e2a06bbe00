// The wave player: every sample the program plays itself goes through its four blocks.
#pragma once
#include <cstdint>
#include <string_view>

namespace speech {

extern bool WaveFast;  // play at one and a half times the sample rate
extern bool WaveCut;   // mono: 16 to 8 bits and every second pitch period dropped

// 0 played or stopped by a key, -1 not playable or cut short, otherwise the device's error.
int WavePlayFile(std::string_view path);
// Queues an in-memory RIFF/WAVE image and returns while it plays.
void WavePlayBuffer(const uint8_t* image);
bool WaveBusy();
void WaveStop();

}  // namespace speech
