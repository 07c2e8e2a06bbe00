// The external engines of the synthesizer selector by type number: 5 and 54 are
// speech-dispatcher connections of their own, every other type the eSpeak NG library (the
// selector keeps type 3 for the Portuguese voice and never passes it here).
#pragma once
#include <string>
#include <string_view>

namespace speech::engines {

bool ExternalOpen(int type, int voice, int rate, int pitch, const std::string& outputFile);
void ExternalClose(int type);
void ExternalSpeak(int type, std::string_view text);
bool ExternalBusy(int type, int mode);
void ExternalStop(int type);

}  // namespace speech::engines
