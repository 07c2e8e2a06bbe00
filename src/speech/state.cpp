/*
 * Defines the shared speech variables with the values they hold until SpeechStart sets them.
 */
#include "speech/state.h"

namespace speech {

std::string MessageDir;
std::string LettersDir;
bool SynthActive = false;
int SynthType = 4;
bool SynthHandedText = true;
bool StopRequested = false;
bool EchoTyping = true;
int SpeechSpeed = 3;
int PausePeriod = 0, PauseComma = 0, PauseColon = 0;

}  // namespace speech
