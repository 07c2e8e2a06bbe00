// The speech-dispatcher adapters: engine types 5 and 54, each with a connection and state of
// its own. The server speaks on its own; its begin, end and cancel notifications make the busy
// test. Type 54 speaks through the output module that setting MODULO54 of section SERVFALA
// names (absent: the server's default module).
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "speech/engines/engine.h"

namespace speech::engines {

enum class SpeechdAdapter { kType5, kType54 };

// voice: the n-th synthesis voice the server lists for Portuguese, Brazilian Portuguese first;
// voice 1 is the server's own voice for Brazilian Portuguese (out of range: voice 1 at rate 0).
// rate: -10 ... 10. speech-dispatcher cannot write files:
// with an output file the open fails. False too when no server can be reached, the module is
// unknown.
bool SpeechdOpen(SpeechdAdapter adapter, int voice, int rate, const std::string& outputFile);
void SpeechdClose(SpeechdAdapter adapter);
// SpeechdOpen as an engine object that closes the connection when it goes; nullptr when the
// open fails.
std::unique_ptr<SpeechEngine> OpenSpeechdEngine(SpeechdAdapter adapter, int voice, int rate,
                                                const std::string& outputFile);
// A Windows-1252 text with text priority; a text of blanks alone is not sent (the server would
// never report its end).
void SpeechdSpeak(SpeechdAdapter adapter, std::string_view text);
// The same for a UTF-8 text, sent as it is (malformed UTF-8 is not sent).
void SpeechdSpeakUtf8(SpeechdAdapter adapter, std::string_view utf8);
// One Windows-1252 character as the server says a character (its CHAR message).
void SpeechdSpeakCharacter(SpeechdAdapter adapter, unsigned char c);
// Waits at most 20 ms for the end of what was sent; while it goes on, posts the wake-up
// message so that a loop waiting for messages asks again.
bool SpeechdBusy(SpeechdAdapter adapter);
// Cancels what is being said and everything queued.
void SpeechdStop(SpeechdAdapter adapter);

// What the last successful open chose.
struct SpeechdChoice {
  std::string module;  // empty: the server's default
  std::string voice;   // the server's name of the voice; empty: its own for Brazilian Portuguese
  int rate = 0;        // speech-dispatcher's -100 ... 100
};
SpeechdChoice SpeechdChosen(SpeechdAdapter adapter);

}  // namespace speech::engines
