// The console's generated tones (Braille mode changes): a square wave of about one second,
// looped on the sound device beside the wave player until it is stopped. Tests may install
// hooks that take the tones' place.
#pragma once
#include <cstdint>
#include <vector>

namespace console {

using ToneStartProc = void (*)(int frequency);
using ToneStopProc = void (*)();
void SetToneHooks(ToneStartProc start, ToneStopProc stop);

void StartTone(int frequency);
void StopTone();

// The tone's sound image: a 44-byte RIFF/WAVE header (PCM, one channel, 11025 samples per
// second, 8 bits) and the samples of a square wave between 96 and 160 whose last sample is
// 128. Empty for a frequency outside 1 ... 11025 Hz, which has no such wave.
std::vector<uint8_t> MakeToneImage(int frequency);

// The sound behind StartTone and StopTone when no hooks are installed.
void PlayToneImage(int frequency);
void StopToneImage();

}  // namespace console
