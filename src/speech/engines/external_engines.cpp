#include "speech/engines/external_engines.h"

#include "speech/engines/espeak_engine.h"

namespace speech::engines {

bool ExternalOpen(int, int voice, int rate, int pitch, const std::string& outputFile) {
  return EspeakOpen(voice, rate, pitch, outputFile);
}
void ExternalClose(int) { EspeakClose(); }
void ExternalSpeak(int, std::string_view text) { EspeakSpeak(text); }
bool ExternalBusy(int, int mode) { return EspeakBusy(mode); }
void ExternalStop(int) { EspeakStop(); }

}  // namespace speech::engines
