#include "speech/synth_select.h"

#include <memory>

#include "console/keyboard.h"
#include "platform/log.h"
#include "speech/engines/engine.h"
#include "speech/engines/espeak_engine.h"
#include "speech/engines/ptvoice_engine.h"
#include "speech/engines/speechd_engine.h"
#include "speech/state.h"

namespace speech {
namespace {

struct SelectorState {
  std::unique_ptr<engines::SpeechEngine> engine;  // nothing while no engine is open
};
// Never destroyed: closing an engine at the end of the process would reach into the state of
// the modules below it, which may be gone by then. SpeechEnd closes it in an orderly end.
SelectorState& selector = *new SelectorState;

constexpr int kQuietPollMilliseconds = 50;

// The only place where a type number chooses an engine.
std::unique_ptr<engines::SpeechEngine> OpenEngine(int type, int voice, int rate, int pitch,
                                                  const std::string& outputFile) {
  switch (type) {
    case kPortugueseVoiceType:
      return engines::OpenPortugueseVoiceEngine(voice, rate, pitch, outputFile);
    case kSpeechServerType:
      return engines::OpenSpeechdEngine(engines::SpeechdAdapter::kType5, voice, rate, outputFile);  // no pitch
    case kSecondSpeechServerType:
      return engines::OpenSpeechdEngine(engines::SpeechdAdapter::kType54, voice, rate, outputFile);
    default:
      return engines::OpenEspeakEngine(voice, rate, pitch, outputFile);
  }
}

}  // namespace

bool SynthOpen(int voice, int rate, int pitch, const std::string& outputFile, int type) {
  selector.engine.reset();  // one engine at a time
  return SynthTakeEngine(OpenEngine(type, voice, rate, pitch, outputFile), type);
}

bool SynthTakeEngine(std::unique_ptr<engines::SpeechEngine> engine, int type, int quietLimitMs) {
  selector.engine = std::move(engine);
  SynthType = type;
  if (!selector.engine) return false;
  // The engine may still be saying something after opening; the caller gets a quiet engine,
  // stopped when it goes on too long (keys typed meanwhile stay for the questions): the
  // program does not wait on it.
  for (int waited = 0; SynthBusy(1); waited += kQuietPollMilliseconds) {
    if (waited >= quietLimitMs) {
      SynthStop();
      if (SynthBusy(1)) {
        platform::LogLine("Speech: engine type " + std::to_string(type) + " would not fall quiet; closed");
        selector.engine.reset();
        return false;
      }
      break;
    }
    console::Delay(kQuietPollMilliseconds);
  }
  return true;
}

void SynthClose() { selector.engine.reset(); }

void SynthSpeak(std::string_view text) {
  if (selector.engine) selector.engine->Speak(text);
}

void SynthSpeakUtf8(std::string_view utf8) {
  if (selector.engine) selector.engine->SpeakUtf8(utf8);
}

void SynthSpeakCharacter(unsigned char c) {
  if (selector.engine) selector.engine->SpeakCharacter(c);
}

bool SynthBusy(int mode) {
  console::PumpMessages();
  return selector.engine && selector.engine->Busy(mode);
}

void SynthStop() {
  if (selector.engine) selector.engine->Stop();
}

void SynthSetSpeed(int speed) {
  if (selector.engine) selector.engine->SetSpeed(speed);
}

void SynthSilence() {
  if (SynthBusy(0) || (selector.engine && selector.engine->StopsWhenQuiet())) SynthStop();
}

}  // namespace speech
