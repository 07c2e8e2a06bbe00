// The Brazilian-Portuguese voice of libespeak-ng, used only by the recordings builder.
// The library keeps global state and is not thread-safe: one voice per process.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace recordings {

// Opens the voice with this builder's fixed speed and pitch; false with a reason otherwise.
bool OpenVoice(std::string& error);
int VoiceSampleRate();

// Speaks UTF-8 text into 16-bit samples at VoiceSampleRate().
std::vector<int16_t> SynthesizeSpeech(const std::string& utf8, bool raised_pitch);

// The voice's reading of the text in IPA, for checking how a text will be said.
std::string PhonemesOf(const std::string& utf8);

}  // namespace recordings
