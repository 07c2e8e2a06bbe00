// Speaking texts, recorded messages, spelling, the beep and the click, and the rules of
// when speech is busy and how it stops.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace speech {

void Speak(std::string_view text);

// A text that came from outside the program in UTF-8 (a page's row, a search result), kept
// apart from the program's own Windows-1252 text by its type. eSpeak NG and speech-dispatcher
// are given the UTF-8 itself, so that they speak every letter in its own language; the
// Windows-1252 voices and the own route get platform::Utf8ToSpokenCp1252's form of it.
struct Utf8Text {
  std::string_view utf8;
};
void Speak(Utf8Text text);
void SayWrite(std::string_view text);
void SayWriteLn(std::string_view text);
void PlayRecorded(std::string_view name);
bool RecordedExists(std::string_view name);
void SayLetter(uint8_t character);
void SpellText(std::string_view text);
void SayPunctuation(std::string_view text);
void SpeechPause(int milliseconds);
// Told the length of every SpeechPause before it is waited (tests; nullptr: nobody).
using PauseObserver = void (*)(int milliseconds);
void SetPauseObserver(PauseObserver observer);
// Told every text Speak is given, whichever route speaks it (tests; nullptr: nobody); a
// Utf8Text as its spoken Windows-1252 form.
using SpeakObserver = void (*)(std::string_view text);
void SetSpeakObserver(SpeakObserver observer);
std::string UpperCaseText(std::string_view text);

void StopSpeech();
bool SpeechBusy();
void WaitWhileSpeechBusy();  // test SpeechBusy; while true, wait for the next message
void WaitSynthDone();
void PlayBeep();
void PlayClick();
// A soft tick, much quieter than speech, that tells the user a wait goes on (the network's
// answer, a page). Keys typed meanwhile stay in the queue and cut it short.
void PlayWaitingSound();
void FlushKeys();

// The click: a 44-byte header and 256 samples of 8-bit mono at 11025 per second, a short
// burst of noise then silence; prepared at process start.
constexpr int kClickSamples = 256;
extern uint8_t ClickSound[44 + kClickSamples];
// The waiting sound: 16-bit mono at 16000 per second (the Portuguese voice's own format, so
// the stream need not be opened anew), 40 ms of a decaying 1.5 kHz tone at most 1/8 of full
// scale; prepared at process start.
constexpr uint32_t kWaitingSoundRate = 16000;
constexpr int kWaitingSoundSamples = 640;
extern uint8_t WaitingSound[44 + 2 * kWaitingSoundSamples];
// WaitSynthDone, WavePlayBuffer, then waits while SpeechBusy.
void PlayBufferWait(const uint8_t* image);

}  // namespace speech
