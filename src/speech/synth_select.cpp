#include "speech/synth_select.h"

#include "console/keyboard.h"
#include "ptvoice/notice.h"
#include "ptvoice/voice.h"
#include "speech/engines/external_engines.h"
#include "speech/speak.h"
#include "speech/state.h"

namespace speech {
namespace {

struct SelectorState {
  int engineType = 4;
};
SelectorState selector;

constexpr int kPortugueseVoice = 3;
constexpr int kQuietPollMilliseconds = 50;

// The Portuguese voice's notices (a faulty prosody file) are spoken by the own route while
// the voice opens, and heard to the end before loading goes on.
void SpeakVoiceNotice(std::string_view text) {
  const bool wasActive = SynthActive;
  SynthActive = false;
  Speak(text);
  WaitWhileSpeechBusy();
  SynthActive = wasActive;
}

}  // namespace

bool SynthOpen(int voice, int rate, int pitch, const std::string& outputFile, int type) {
  selector.engineType = type;
  bool opened = false;
  if (type == kPortugueseVoice) {
    ptvoice::SetNoticeSpeaker(SpeakVoiceNotice);
    opened = ptvoice::PtVoiceOpen(voice, rate, pitch, outputFile);
  } else {
    opened = engines::ExternalOpen(type, voice, rate, pitch, outputFile);
  }
  // The engine may still be saying something after opening; the caller gets a quiet engine.
  if (opened) {
    while (SynthBusy(1)) console::Delay(kQuietPollMilliseconds);
  }
  return opened;
}

void SynthClose() {
  if (selector.engineType == kPortugueseVoice) {
    ptvoice::PtVoiceClose();
  } else {
    engines::ExternalClose(selector.engineType);
  }
}

void SynthSpeak(std::string_view text) {
  if (selector.engineType == kPortugueseVoice) {
    ptvoice::PtVoiceSpeak(text);
  } else {
    engines::ExternalSpeak(selector.engineType, text);
  }
}

bool SynthBusy(int mode) {
  console::PumpMessages();
  if (selector.engineType == kPortugueseVoice) return ptvoice::PtVoiceBusy();
  return engines::ExternalBusy(selector.engineType, mode);
}

void SynthStop() {
  if (selector.engineType == kPortugueseVoice) {
    ptvoice::PtVoiceStop();
  } else {
    engines::ExternalStop(selector.engineType);
  }
}

}  // namespace speech
