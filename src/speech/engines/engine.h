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
  // A text whose original is UTF-8 (a page's row, a search result). An engine that reads
  // Unicode is given it as it is, every letter; by default the engine speaks Windows-1252 and
  // gets the platform's spoken form of it (a letter without its mark, an emoji by its name).
  virtual void SpeakUtf8(std::string_view utf8);
  // One character said as a letter or a sign, not as a word ("a" is the letter a, "7" the
  // digit). By default the text of that one character, which the Portuguese voice names.
  virtual void SpeakCharacter(unsigned char c) { Speak(std::string_view(reinterpret_cast<const char*>(&c), 1)); }
  // mode 1: only texts not yet made count; mode 0: also sound not yet played.
  virtual bool Busy(int mode) = 0;
  // Silences the engine at once.
  virtual void Stop() = 0;
  // The speech speed 1 (slowest) ... 5 (fastest), as the field editor's Ctrl+F4 and the
  // settings menu choose it for every voice: 3 is the rate the engine was opened with, the
  // others that rate times SpeedTempo. Texts handed over afterwards use it.
  virtual void SetSpeed(int speed) = 0;
  // Whether speech's stop tells the engine to stop even when it says it is quiet (the
  // Portuguese voice keeps work of its own between texts).
  virtual bool StopsWhenQuiet() const { return false; }
};

// How many times faster than at speed 3 a voice speaks at speed 1 ... 5 (1 outside them).
double SpeedTempo(int speed);

}  // namespace speech::engines
