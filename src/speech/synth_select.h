// The synthesizer selector: the open external speech engine behind one set of operations.
// SynthOpen builds the engine that the type number names; every other operation talks to that
// engine alone.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "speech/engines/engine.h"

namespace speech {

// Engine type numbers of the setting TIPOSAPI (section SERVFALA).
constexpr int kPortugueseVoiceType = 3;
constexpr int kEspeakType = 4;  // also every type no other engine claims
constexpr int kSpeechServerType = 5;        // speech-dispatcher
constexpr int kSecondSpeechServerType = 54;  // speech-dispatcher through the module MODULO54

// The engine a type number opens, named by the type that offers it: the second
// speech-dispatcher type opens the speech server, and every type no other engine claims
// opens eSpeak NG.
constexpr int EngineOfType(int type) {
  if (type == kPortugueseVoiceType || type == kSpeechServerType) return type;
  if (type == kSecondSpeechServerType) return kSpeechServerType;
  return kEspeakType;
}

// Closes the engine that is open, remembers the type in SynthType (also when the open fails)
// and opens the engine of that type; true when it is ready and quiet.
bool SynthOpen(int voice, int rate, int pitch, const std::string& outputFile, int type);
// How long an engine may go on speaking after it was opened before it is stopped.
constexpr int kQuietLimitMilliseconds = 5000;
// What SynthOpen does once it has built the engine: the engine (nothing when its open failed)
// closes the one open before and waits at most quietLimitMs to fall quiet; an engine still
// busy then is stopped, and one that will not stop is closed (false).
bool SynthTakeEngine(std::unique_ptr<engines::SpeechEngine> engine, int type,
                     int quietLimitMs = kQuietLimitMilliseconds);
void SynthClose();
void SynthSpeak(std::string_view text);
// A text whose original is UTF-8: as it is to an engine that reads Unicode, its spoken
// Windows-1252 form to the others.
void SynthSpeakUtf8(std::string_view utf8);
// One character said as a letter or a sign by the open engine.
void SynthSpeakCharacter(unsigned char c);
// Serves the waiting messages, then asks the engine (false when none is open).
bool SynthBusy(int mode);
void SynthStop();
// The speech speed 1 ... 5 for the open engine (SpeechStart applies the speed in use).
void SynthSetSpeed(int speed);
// Speech's stop: the engine is stopped when it is busy, and always when it asks for it.
void SynthSilence();

}  // namespace speech
