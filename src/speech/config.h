// Speech start-up, shut-down and the speed-dependent settings.
#pragma once
#include <string>

namespace speech {

// Starts speech; ends the program when the diphone synthesizer cannot start.
void SpeechStart(int speed, const std::string& messageDir);
void SpeechEnd();
void LoadSpeedSettings(int speed);
void SetVoiceParams(int cut, int minimum, int wordPause, bool fast, bool cutPeriods);

}  // namespace speech
