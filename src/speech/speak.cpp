// Speaking texts. Speech is silent until the synthesizers are wired in: texts are written
// where the interface says so, and nothing is heard.
#include "speech/speak.h"

#include "console/console.h"
#include "platform/paths.h"
#include "speech/state.h"

namespace speech {
namespace {

std::string RecordingPath(std::string_view name) {
  const std::string& dir = (!name.empty() && name[0] == '_') ? LettersDir : MessageDir;
  return dir + std::string(name) + ".wav";
}

}  // namespace

void Speak(std::string_view) {}

void SayWrite(std::string_view text) {
  console::Write(text);
  Speak(text);
}

void SayWriteLn(std::string_view text) {
  SayWrite(text);
  console::WriteLn();
}

void PlayRecorded(std::string_view) {}

bool RecordedExists(std::string_view name) { return platform::FileExists(RecordingPath(name)); }

void SayLetter(uint8_t) {}

void SpellText(std::string_view) {}

void SayPunctuation(std::string_view) {}

void SpeechPause(int) {}

std::string UpperCaseText(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z') ch = static_cast<char>(c - 32);
    else if (c >= 224) ch = static_cast<char>(c - 32);
  }
  return out;
}

}  // namespace speech
