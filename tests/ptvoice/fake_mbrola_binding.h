// A synthesizer binding for tests, linked in place of the real one: it records every call
// and answers as the test says.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace fake_mbrola {

struct Script {
  bool loads = true;
  int initResult = 0;
  bool synthesizes = true;      // result of SynthesizeLines
  size_t bytesPerLine = 4;      // samples written to the output file per line
  bool playsSound = false;      // hands one block to the wave player per text when playing
};

extern Script script;
extern std::vector<std::string> calls;  // "load", "init PATH", "noerror 1", "speak N", "close", "unload"
extern std::vector<std::string> lines;  // the lines of the last SynthesizeLines
void Reset();

}  // namespace fake_mbrola
