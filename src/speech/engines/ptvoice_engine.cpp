/*
 * Ties the open Portuguese voice to the life of one engine object: the object is built only after
 * a successful open, and its destructor closes the voice.
 */
#include "speech/engines/ptvoice_engine.h"

#include "ptvoice/engine.h"
#include "ptvoice/notice.h"
#include "ptvoice/voice.h"
#include "speech/speak.h"
#include "speech/state.h"

namespace speech::engines {
namespace {

// The voice's notices are spoken by the own route while the voice opens, and heard to the end
// before loading goes on.
void SpeakVoiceNotice(std::string_view text) {
  const bool wasActive = SynthActive;
  SynthActive = false;
  Speak(text);
  WaitWhileSpeechBusy();
  SynthActive = wasActive;
}

class PortugueseVoiceEngine final : public SpeechEngine {
 public:
  ~PortugueseVoiceEngine() override { ptvoice::PtVoiceClose(); }
  void Speak(std::string_view text) override { ptvoice::PtVoiceSpeak(text); }
  bool Busy(int) override { return ptvoice::PtVoiceBusy(); }
  void Stop() override { ptvoice::PtVoiceStop(); }
  bool StopsWhenQuiet() const override { return true; }
  void SetSpeed(int speed) override {
    // Divides the factor kept from the opening, not the current one, so repeated changes don't
    // compound: tempo 2 always gives half the opened duration. The pitch factor is passed back
    // unchanged.
    ptvoice::PtEngineSetFactors(ptvoice::PtEnginePitchFactor(), openedDuration_ / SpeedTempo(speed));
  }

 private:
  double openedDuration_ = ptvoice::PtEngineDurationFactor();
};

}  // namespace

std::unique_ptr<SpeechEngine> OpenPortugueseVoiceEngine(int voice, int rate, int pitch, const std::string& outputFile) {
  // Must precede the open, since notices are spoken while the voice loads.
  ptvoice::SetNoticeSpeaker(SpeakVoiceNotice);
  if (!ptvoice::PtVoiceOpen(voice, rate, pitch, outputFile)) return nullptr;
  return std::make_unique<PortugueseVoiceEngine>();
}

}  // namespace speech::engines
