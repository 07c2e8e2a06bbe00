#include "portuguese_voice.h"

#include <cstring>
#include <utility>

#include "platform/text_encoding.h"
#include "ptvoice/engine.h"
#include "ptvoice/mbrola_binding.h"

namespace recordings {
namespace {

std::vector<int16_t> collected;

bool Collect(const char* bytes, std::size_t count) {
  const std::size_t at = collected.size();
  collected.resize(at + count / 2);
  std::memcpy(collected.data() + at, bytes, count / 2 * 2);
  return true;
}

// The factors the voice opens with for a speed and a pitch setting (both 0 by default).
double PitchFactor(int pitch) { return (pitch + 11) / 11.0; }
double DurationFactor(int speed) { return 0.8 - speed / 15.0; }

}  // namespace

bool OpenPortugueseVoice(const std::string& library, const std::string& voiceDir, std::string& error) {
  ptvoice::MbrolaUseLibrary(library);
  ptvoice::PtEngineSetOutputFile("");
  // The engine takes program text (Windows-1252) for its paths.
  const std::string dir = platform::Utf8ToCp1252(voiceDir + "/");
  if (!ptvoice::PtEngineOpen(dir + "br4", dir + "portug.nrl", dir + "portug.exc", dir + "portug.abr", dir + "portug.pro",
                             dir + "portug.dfn")) {
    error = "the Portuguese voice did not open from " + voiceDir + " with " + library;
    const std::string reason = ptvoice::PtEngineLastError();
    if (!reason.empty()) error += " (" + platform::Cp1252ToUtf8(reason) + ")";
    return false;
  }
  // Samples come here instead of going to the wave player.
  ptvoice::MbrolaSetFileWriter(Collect);
  return true;
}

void ClosePortugueseVoice() { ptvoice::PtEngineClose(); }

std::vector<int16_t> SpeakPortuguese(const std::string& utf8, bool raised_pitch) {
  collected.clear();
  ptvoice::PtEngineSetFactors(PitchFactor(raised_pitch ? 1 : 0), DurationFactor(0));
  ptvoice::PtEngineSpeak(platform::Utf8ToCp1252(utf8));
  return std::move(collected);
}

}  // namespace recordings
