#include "speech/synth_select.h"

#include "console/keyboard.h"
#include "ptvoice/notice.h"
#include "ptvoice/voice.h"
#include "speech/speak.h"
#include "speech/state.h"

namespace speech {
namespace {
struct SelectorState {
  int engineType = 4;
};
SelectorState selector;

constexpr int kPortugueseVoice = 3;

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

// Engines not wired in here fail to open, so the own route speaks.
bool SynthOpen(int voice, int rate, int pitch, const std::string& outputFile, int type) {
  selector.engineType = type;
  bool opened = false;
  if (type == kPortugueseVoice) {
    ptvoice::SetNoticeSpeaker(SpeakVoiceNotice);
    opened = ptvoice::PtVoiceOpen(voice, rate, pitch, outputFile);
  }
  if (opened) {
    while (SynthBusy(1)) console::Delay(50);
  }
  return opened;
}

void SynthClose() {
  if (selector.engineType == kPortugueseVoice) ptvoice::PtVoiceClose();
}

void SynthSpeak(std::string_view text) {
  if (selector.engineType == kPortugueseVoice) ptvoice::PtVoiceSpeak(text);
}

bool SynthBusy(int) {
  console::PumpMessages();
  if (selector.engineType == kPortugueseVoice) return ptvoice::PtVoiceBusy();
  return false;
}

void SynthStop() {
  if (selector.engineType == kPortugueseVoice) ptvoice::PtVoiceStop();
}

}  // namespace speech
