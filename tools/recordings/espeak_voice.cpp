#include "espeak_voice.h"

#include <espeak-ng/speak_lib.h>

namespace recordings {
namespace {

// A little slower than the library's 175 words per minute: single letters and short words
// said in isolation are easier to catch.
constexpr int kWordsPerMinute = 165;
constexpr int kNormalPitch = 50;
constexpr int kRaisedPitch = 72;

struct VoiceState {
  int sample_rate = 0;
  std::vector<int16_t>* collecting = nullptr;
};
VoiceState voice;

int CollectSamples(short* samples, int count, espeak_EVENT*) {
  if (samples && count > 0 && voice.collecting)
    voice.collecting->insert(voice.collecting->end(), samples, samples + count);
  return 0;  // go on
}

}  // namespace

bool OpenVoice(std::string& error) {
  voice.sample_rate =
      espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
  if (voice.sample_rate <= 0) {
    error = "libespeak-ng could not start (is espeak-ng-data installed?)";
    return false;
  }
  if (espeak_SetVoiceByName("pt-br") != EE_OK) {
    error = "libespeak-ng has no Brazilian-Portuguese voice (pt-br)";
    return false;
  }
  espeak_SetSynthCallback(CollectSamples);
  espeak_SetParameter(espeakRATE, kWordsPerMinute, 0);
  espeak_SetParameter(espeakPITCH, kNormalPitch, 0);
  return true;
}

int VoiceSampleRate() { return voice.sample_rate; }

std::vector<int16_t> SynthesizeSpeech(const std::string& utf8, bool raised_pitch) {
  std::vector<int16_t> samples;
  voice.collecting = &samples;
  espeak_SetParameter(espeakPITCH, raised_pitch ? kRaisedPitch : kNormalPitch, 0);
  espeak_Synth(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
               nullptr);
  espeak_Synchronize();
  voice.collecting = nullptr;
  return samples;
}

std::string PhonemesOf(const std::string& utf8) {
  std::string out;
  const void* position = utf8.c_str();
  // Each call reads one clause and moves the position on; null at the end of the text.
  while (position) {
    const char* clause = espeak_TextToPhonemes(&position, espeakCHARS_UTF8, espeakPHONEMES_IPA);
    if (!clause) break;
    if (!out.empty() && *clause) out += " | ";
    out += clause;
  }
  return out;
}

}  // namespace recordings
