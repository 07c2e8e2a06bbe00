// Speech start-up, shut-down and the speed-dependent settings.
#pragma once
#include <string>
#include <string_view>

namespace speech {

// Starts speech; ends the program when the diphone synthesizer cannot start.
void SpeechStart(int speed, const std::string& messageDir);
void SpeechEnd();
// Speech ended and started again at the speed in use, with the settings as they now are (a
// voice chosen while the program runs).
void RestartSpeech();
void LoadSpeedSettings(int speed);
void SetVoiceParams(int cut, int minimum, int wordPause, bool fast, bool cutPeriods);
// Hands the own voice the player for its full buffers (also done by SetInitialVoiceParams and
// SpeechStart).
void ConnectOwnVoice();
// Opens the own voice with the directories of section TRADUTOR, dirLetras and DIRDIFONES (the
// installed data when they are absent); DiphoneInit's code.
int StartOwnVoice();
// The synthesizer's parameters of process start (cut 400, minimum 0, word pause 100, neither
// fast nor cut); main applies them before StartUp.
void SetInitialVoiceParams();

}  // namespace speech
