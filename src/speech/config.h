// Speech start-up, shut-down and the speed-dependent settings.
#pragma once
#include <string>
#include <string_view>

namespace speech {

// Starts speech; ends the program when the diphone synthesizer cannot start.
void SpeechStart(int speed, const std::string& messageDir);
void SpeechEnd();
void LoadSpeedSettings(int speed);
void SetVoiceParams(int cut, int minimum, int wordPause, bool fast, bool cutPeriods);
// The synthesizer's parameters of process start (cut 400, minimum 0, word pause 100, neither
// fast nor cut); main applies them before StartUp.
void SetInitialVoiceParams();

// The integer value of a setting: leading blanks, an optional sign, then decimal digits up to
// the first other character (0 without digits). valid: nothing else follows, there is at least
// one digit and the number fits an int (beyond it the value is clamped).
struct IniInteger {
  int value = 0;
  bool valid = false;
};
IniInteger IniIntegerValue(std::string_view text);

}  // namespace speech
