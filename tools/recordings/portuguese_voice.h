// The Portuguese voice as the program speaks with it at its installed default speed and pitch:
// our text front end, the synthesizer binding, the renderer library named here and the diphone
// database the build made. Used by the recordings builder for the program's messages, so that
// a recorded question sounds as the voice that reads the titles after it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace recordings {

// library: the renderer's shared library; voiceDir: the voice's resource files and database
// (native paths). False with a reason when the voice does not open.
bool OpenPortugueseVoice(const std::string& library, const std::string& voiceDir, std::string& error);
void ClosePortugueseVoice();

// Speaks UTF-8 text into 16-bit samples at 16000 Hz, exactly as the program would play them.
// raised_pitch: one step of the pitch setting higher (capital letters).
std::vector<int16_t> SpeakPortuguese(const std::string& utf8, bool raised_pitch);

}  // namespace recordings
