// Sound processing for the recordings: from a voice's 16-bit samples to the program's
// canonical RIFF/WAVE files, 8-bit mono 11025 Hz for the own voice's letters and words, 16-bit
// mono 16000 Hz for the messages the Portuguese voice says. Samples are floats in -1 ... 1 in
// between.
#pragma once
#include <cstdint>
#include <vector>

namespace recordings {

constexpr int kRecordingRate = 11025;
constexpr int kPortugueseVoiceRate = 16000;
// Loudness of the active (spoken) part of every recording, in dB of full scale: the one speech
// level of every voice (eSpeak NG's own, and the Portuguese voice's live speech). The voice's
// peaks lie 6 to 20 dB above it; those that would pass kPeakLimit are turned down briefly
// by LimitPeaks rather than the whole recording, which would then sound softer.
constexpr double kTargetLevelDb = -20.0;
constexpr double kPeakLimit = 0.97;

std::vector<float> FromPcm16(const std::vector<int16_t>& pcm);

// Low-pass filter below the new Nyquist frequency, then every second sample (22050 -> 11025).
std::vector<float> HalveRate(const std::vector<float>& samples);

// RMS over the loud frames only (20 ms frames within 20 dB of the loudest), so pauses and
// quiet tails do not make a recording count as softer than it sounds. 0 for silence.
double ActiveLevel(const std::vector<float>& samples, int rate);

// Keeps every sample within +-ceiling by a gain that glides down within 5 ms before a peak,
// holds across it and glides back up over 50 ms after it (no clipping, no flattened tops,
// no click). Returns true when it acted.
bool LimitPeaks(std::vector<float>& samples, int rate, double ceiling);

// Scales to kTargetLevelDb, then LimitPeaks to kPeakLimit. Returns true when peaks were limited.
bool NormaliseLevel(std::vector<float>& samples, int rate);

// Two steps of the 8-bit scale: what counts as sound in an 8-bit recording.
constexpr float kEightBitSilence = 2.0f / 128.0f;

// Cuts leading and trailing silence (below threshold), keeping a few milliseconds around the
// sound and fading the cut edges so that they do not click.
std::vector<float> TrimSilence(const std::vector<float>& samples, int rate, float threshold = kEightBitSilence);

// Two sines of equal amplitude with short fades (a telephone key tone).
std::vector<float> DualTone(double low_hz, double high_hz, double seconds, int rate);

// Unsigned 8-bit samples, 128 = silence, padded with one silent sample to an even count so
// that the data chunk needs no RIFF pad byte.
std::vector<uint8_t> ToUnsigned8(const std::vector<float>& samples);

// Signed 16-bit samples, rounded and kept within the scale.
std::vector<int16_t> ToPcm16(const std::vector<float>& samples);

// The 44-byte canonical header (mono, 8 bits) followed by the samples.
std::vector<uint8_t> WaveFileImage(const std::vector<uint8_t>& samples, int rate);
// The same for 16-bit samples (little-endian).
std::vector<uint8_t> WaveFileImage(const std::vector<int16_t>& samples, int rate);

}  // namespace recordings
