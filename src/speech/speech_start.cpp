// Speech start and end, reduced to what the program needs while speech is silent: the
// directories of the recordings.
#include "speech/config.h"
#include "speech/ini.h"
#include "speech/state.h"

namespace speech {
namespace {

std::string WithBackslash(std::string dir) {
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
  return dir;
}

}  // namespace

void SpeechStart(int, const std::string& messageDir) {
  MessageDir = WithBackslash(messageDir);
  LettersDir = WithBackslash(ReadSystemIniValue("TRADUTOR", "DIRLETRAS", "c:\\tesmar\\som\\letras\\"));
}

void SpeechEnd() {}

void LoadSpeedSettings(int) {}

void SetVoiceParams(int, int, int, bool, bool) {}

}  // namespace speech
