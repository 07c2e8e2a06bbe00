#include "speech/engines/engine.h"

#include "platform/spoken_text.h"

namespace speech::engines {

void SpeechEngine::SpeakUtf8(std::string_view utf8) { Speak(platform::Utf8ToSpokenCp1252(utf8)); }

double SpeedTempo(int speed) {
  // Each step about a fifth slower or faster, as the own voice's five speeds sound.
  static constexpr double kTempo[] = {0.7, 0.85, 1.0, 1.2, 1.45};
  return speed >= 1 && speed <= 5 ? kTempo[speed - 1] : 1.0;
}

}  // namespace speech::engines
