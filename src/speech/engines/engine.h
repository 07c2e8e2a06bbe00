// One open speech engine as the synthesizer selector holds it: built by its adapter's open
// (nothing when the open fails) and closed when it is destroyed.
#pragma once
#include <string_view>

namespace speech::engines {

class SpeechEngine {
 public:
  virtual ~SpeechEngine() = default;
  SpeechEngine() = default;
  SpeechEngine(const SpeechEngine&) = delete;
  SpeechEngine& operator=(const SpeechEngine&) = delete;

  // Hands the text over; the engine speaks it on its own while the program goes on.
  virtual void Speak(std::string_view text) = 0;
  // mode 1: only texts not yet made count; mode 0: also sound not yet played.
  virtual bool Busy(int mode) = 0;
  // Silences the engine at once.
  virtual void Stop() = 0;
  // Whether speech's stop tells the engine to stop even when it says it is quiet (the
  // Portuguese voice keeps work of its own between texts).
  virtual bool StopsWhenQuiet() const { return false; }
};

}  // namespace speech::engines
