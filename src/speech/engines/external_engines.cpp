/*
 * Routes each call by its type number alone and remembers nothing between calls, so a caller must
 * pass close, speak, busy and stop the same type it gave to open.
 */
#include "speech/engines/external_engines.h"

#include "speech/engines/espeak_engine.h"
#include "speech/engines/speechd_engine.h"

namespace speech::engines {
namespace {

constexpr int kFirstServerType = 5;
constexpr int kSecondServerType = 54;

bool ServerType(int type) { return type == kFirstServerType || type == kSecondServerType; }
// Every type but 5 becomes kType54 here, so ask ServerType first; an eSpeak type would otherwise
// reach the second server connection.
SpeechdAdapter Adapter(int type) { return type == kFirstServerType ? SpeechdAdapter::kType5 : SpeechdAdapter::kType54; }

}  // namespace

bool ExternalOpen(int type, int voice, int rate, int pitch, const std::string& outputFile) {
  if (ServerType(type)) return SpeechdOpen(Adapter(type), voice, rate, outputFile);  // no pitch
  return EspeakOpen(voice, rate, pitch, outputFile);
}

void ExternalClose(int type) {
  if (ServerType(type)) return SpeechdClose(Adapter(type));
  EspeakClose();
}

void ExternalSpeak(int type, std::string_view text) {
  if (ServerType(type)) return SpeechdSpeak(Adapter(type), text);
  EspeakSpeak(text);
}

bool ExternalBusy(int type, int mode) {
  if (ServerType(type)) return SpeechdBusy(Adapter(type));
  return EspeakBusy(mode);
}

void ExternalStop(int type) {
  if (ServerType(type)) return SpeechdStop(Adapter(type));
  EspeakStop();
}

}  // namespace speech::engines
