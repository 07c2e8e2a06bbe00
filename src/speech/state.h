// The speech state shared by the speech modules, the field editor and the screen review.
#pragma once
#include <string>

namespace speech {

extern std::string MessageDir;   // program's recorded messages; ends with a separator unless empty
extern std::string LettersDir;   // letter, word and number recordings; same rule
extern bool SynthActive;         // an external engine is open and speaks every text
extern int SynthType;            // engine type of the latest SynthOpen (4 at start), as configured
extern bool SynthHandedText;     // the engine was handed text since the last WaitSynthDone
extern bool StopRequested;       // set by StopSpeech, ends Speak's loop
extern bool EchoTyping;          // the field editor speaks typed characters
extern int SpeechSpeed;          // 1 ... 5, the speed SpeechStart started with (3 before it)
extern int PausePeriod, PauseComma, PauseColon;  // milliseconds

}  // namespace speech
