// The eSpeak NG adapter: engine type 4 and every type the selector does not give to another
// engine. eSpeak NG synthesizes on its own thread; its samples come back here and play
// through the wave player on the main thread (or go to a wave file), so a waiting key stops
// them like any other sound.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "speech/engines/engine.h"

namespace speech::engines {

// voice: the n-th Portuguese voice of EspeakVoices (0 counts as 1; out of range: voice 1 at
// the voice's own rate). rate: words per minute, clamped to eSpeak NG's range (0: the voice's
// own). pitch: 0 ... 100 (0: the voice's own). outputFile: empty to speak aloud, otherwise
// the wave file the samples go to. False when the library or the voice cannot be used.
bool EspeakOpen(int voice, int rate, int pitch, const std::string& outputFile);
void EspeakClose();
// EspeakOpen as an engine object that closes the engine when it goes; nullptr when the open
// fails.
std::unique_ptr<SpeechEngine> OpenEspeakEngine(int voice, int rate, int pitch, const std::string& outputFile);
// Hands a Windows-1252 text over, without blanks and control characters at its ends; a lone
// digit gets a period so that it is read as a number. Nothing is handed over when the text is
// empty then, or when a key is waiting.
void EspeakSpeak(std::string_view text);
// The same for a UTF-8 text, handed over as it is (malformed UTF-8 is not handed over).
void EspeakSpeakUtf8(std::string_view utf8);
// One Windows-1252 character read as a letter (SSML say-as characters).
void EspeakSpeakCharacter(unsigned char c);
// mode 1: texts handed over and not yet synthesized to their end; mode 0: also samples that
// have not been played yet.
bool EspeakBusy(int mode);
// Silences the engine at once and forgets every text still queued.
void EspeakStop();

// The identifiers of the Portuguese voices in the order voice numbers count them: Brazilian
// Portuguese first.
std::vector<std::string> EspeakVoices();

// What the last successful open chose.
struct EspeakChoice {
  std::string voice;  // identifier
  int rate = 0;       // words per minute in use
  int pitch = 0;      // 0 ... 100 in use
};
EspeakChoice EspeakChosen();

// Told every text as it is handed to the library, in UTF-8; a character said as a letter as
// that character alone (tests; nullptr: nobody).
using EspeakHandOverObserver = void (*)(std::string_view text);
void SetEspeakHandOverObserver(EspeakHandOverObserver observer);

}  // namespace speech::engines
