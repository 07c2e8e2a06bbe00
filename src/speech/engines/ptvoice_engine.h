// The Portuguese voice as an engine of the synthesizer selector.
#pragma once
#include <memory>
#include <string>

#include "speech/engines/engine.h"

namespace speech::engines {

// PtVoiceOpen as an engine object that closes the voice when it goes; nullptr when the open
// fails. The voice's notices (a faulty prosody file) are spoken by the own voice meanwhile.
std::unique_ptr<SpeechEngine> OpenPortugueseVoiceEngine(int voice, int rate, int pitch, const std::string& outputFile);

}  // namespace speech::engines
