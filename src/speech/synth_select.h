// The synthesizer selector: external speech engines behind one set of operations.
#pragma once
#include <string>
#include <string_view>

namespace speech {

bool SynthOpen(int voice, int rate, int pitch, const std::string& outputFile, int type);
void SynthClose();
void SynthSpeak(std::string_view text);
bool SynthBusy(int mode);
void SynthStop();

}  // namespace speech
