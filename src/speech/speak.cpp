// Speaking texts: whole through an open external engine, or piece by piece by the own means
// (recorded digits and number words, the diphone synthesizer, recorded letters), and the
// recorded messages and letters themselves.
#include "speech/speak.h"

#include <string>

#include "console/console.h"
#include "console/keyboard.h"
#include "console/text.h"
#include "diphone/diphone.h"
#include "diphone/translator.h"
#include "platform/paths.h"
#include "platform/spoken_text.h"
#include "speech/numbers.h"
#include "speech/state.h"
#include "speech/synth_select.h"
#include "sound/wave.h"

namespace speech {
namespace {

// The translator takes at most this many characters of one run of words.
constexpr size_t kMaxWordRun = 999;
// Numbers of this many digits or more are spelled, not read.
constexpr size_t kSpelledNumberLength = 7;
// A symbol repeated more often than this is clicked instead of spoken.
constexpr int kSpokenRepeats = 3;
constexpr int kPauseStep = 50;  // milliseconds

struct SpeakState {
  PauseObserver pauseObserver = nullptr;
  SpeakObserver speakObserver = nullptr;
};
SpeakState speakState;

using console::IsAsciiDigit;
using console::IsLetterOrHighByte;
bool IsWordCharacter(unsigned char c) { return IsLetterOrHighByte(c) || c == ' '; }

unsigned char At(std::string_view text, size_t i) {
  return i < text.size() ? static_cast<unsigned char>(text[i]) : '\0';
}

std::string RecordingPath(std::string_view name) {
  const std::string& dir = (!name.empty() && name[0] == '_') ? LettersDir : MessageDir;
  std::string path = dir;
  path += name;
  path += ".wav";
  return path;
}

// Length of the run at the start of text whose characters all pass the test.
template <typename Test>
size_t RunLength(std::string_view text, Test test) {
  size_t n = 0;
  while (n < text.size() && test(static_cast<unsigned char>(text[n]))) ++n;
  return n;
}

int NumberValue(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

// A run of words and blanks through the diphone synthesizer. The translator takes at most
// kMaxWordRun characters at once, so a longer run goes in several pieces, each ending after
// a blank where there is one, rather than losing its end.
void SpeakWords(std::string_view words) {
  while (!words.empty()) {
    std::string_view piece = words.substr(0, kMaxWordRun);
    if (words.size() > kMaxWordRun) {
      const size_t blank = piece.find_last_of(' ');
      if (blank != std::string_view::npos && blank > 0) piece = piece.substr(0, blank + 1);
    }
    diphone::DiphoneSpeak(diphone::TranslateToPhones(piece), false);
    words.remove_prefix(piece.size());
    if (StopRequested || console::KeyPressed()) return;
  }
}

void SpeakOwnRoute(std::string_view text) {
  std::string t(text);
  t += ' ';
  std::string_view rest = t;
  StopRequested = false;
  unsigned char last = ' ';
  int repeats = 0;
  // A run of one symbol is counted only while nothing else is spoken between its members.
  auto endRun = [&] {
    last = ' ';
    repeats = 0;
  };

  while (!StopRequested && !rest.empty()) {
    if (console::KeyPressed()) {
      StopSpeech();
      return;
    }
    while (At(rest, 0) == '0') {
      PlayRecorded("_zero");
      rest.remove_prefix(1);
      endRun();
    }
    const unsigned char first = At(rest, 0);
    if (first >= '1' && first <= '9') {
      const size_t n = RunLength(rest, [](unsigned char c) { return IsAsciiDigit(c) || c == '-'; });
      const std::string_view number = rest.substr(0, n);
      rest.remove_prefix(n);
      if (number.find('-') != std::string_view::npos || number.size() >= kSpelledNumberLength) {
        SpellText(number);
      } else {
        PlayNumberWords(SpokenNumber(NumberValue(number)), false);
      }
      endRun();
      continue;
    }
    if (IsWordCharacter(first)) {
      const size_t n = RunLength(rest, IsWordCharacter);
      const std::string_view words = rest.substr(0, n);
      rest.remove_prefix(n);
      // "www" is spelled, also alone between blanks (which are not spelled with it).
      const size_t from = words.find_first_not_of(' ');
      const std::string_view bare =
          from == std::string_view::npos ? std::string_view() : words.substr(from, words.find_last_not_of(' ') + 1 - from);
      if (UpperCaseText(bare) == "WWW") {
        SpellText(bare);
      } else {
        SpeakWords(words);
      }
      // A hyphen joining two words is not spoken.
      if (At(rest, 0) == '-' && IsLetterOrHighByte(At(rest, 1))) rest.remove_prefix(1);
      endRun();
      continue;
    }

    unsigned char c = first;
    if (c == last) {
      if (++repeats > kSpokenRepeats) {
        PlayClick();
        c = ' ';
      }
    } else {
      last = c;
      repeats = 0;
    }
    if (c == '-') {
      const unsigned char next = rest.size() > 2 ? At(rest, 1) : ' ';
      if (next == ' ' || next == '-') {
        SayPunctuation(rest);
      } else if (IsAsciiDigit(next)) {
        PlayRecorded("_MENOS");
      } else {
        SayLetter('-');
      }
    } else if (c == ':' && rest.starts_with("://")) {
      SpellText(":");  // the two slashes then come as ordinary characters
    } else if (c == '(' || c == ')' || c == ',' || c == '.' || c == ':' || c == ';') {
      SayPunctuation(rest);
    } else if (c == ' ' || c == '\t') {
      // nothing to say
    } else if (!console::KeyPressed()) {
      SayLetter(c);
    }
    rest.remove_prefix(1);
  }
}

}  // namespace

void Speak(std::string_view text) {
  if (speakState.speakObserver) speakState.speakObserver(text);
  if (SynthActive) {
    // The engine reads numbers and punctuation itself.
    WaitWhileSpeechBusy();
    if (!console::KeyPressed()) {
      SynthSpeak(text);
      SynthHandedText = true;
    }
    return;
  }
  SpeakOwnRoute(text);
}

void Speak(Utf8Text text) {
  if (!SynthActive) {
    Speak(platform::Utf8ToSpokenCp1252(text.utf8));
    return;
  }
  if (speakState.speakObserver) speakState.speakObserver(platform::Utf8ToSpokenCp1252(text.utf8));
  WaitWhileSpeechBusy();
  if (!console::KeyPressed()) {
    SynthSpeakUtf8(text.utf8);
    SynthHandedText = true;
  }
}

void SayWrite(std::string_view text) {
  console::Write(text);
  console::Flush();
  Speak(text);
}

void SayWriteLn(std::string_view text) {
  SayWrite(text);
  console::WriteLn();
}

void PlayRecorded(std::string_view name) {
  WaitSynthDone();
  sound::WavePlayFile(RecordingPath(name));
}

bool RecordedExists(std::string_view name) { return platform::FileExists(RecordingPath(name)); }

void SayLetter(uint8_t character) {
  // The chosen voice says the letters too; the own voice, and the keys without a printable
  // character, keep their recordings.
  if (SynthActive && character >= 32 && character != 127) {
    if (console::KeyPressed()) return;
    SynthSpeakCharacter(character);
    SynthHandedText = true;
    return;
  }
  WaitSynthDone();
  sound::WavePlayFile(LettersDir + "_" + std::to_string(character) + ".wav");
}

void SpellText(std::string_view text) {
  for (char c : text) {
    if (console::KeyPressed()) return;
    SayLetter(static_cast<uint8_t>(c));
  }
}

void SayPunctuation(std::string_view text) {
  if (text.empty() || console::KeyPressed()) return;
  const unsigned char c = At(text, 0);
  const bool blankFollows = At(text, 1) == ' ';
  WaitWhileSpeechBusy();
  SayLetter(c);  // punctuation marks are always spoken
  switch (c) {
    case '(':
    case ')':
    case ':':
    case ';':
      SpeechPause(PauseColon);
      break;
    case ',':
    case '-':
      if (blankFollows) SpeechPause(PauseComma);
      break;
    case '.':
      if (blankFollows) SpeechPause(PausePeriod);
      break;
    default:
      break;
  }
}

void SpeechPause(int milliseconds) {
  if (speakState.pauseObserver) speakState.pauseObserver(milliseconds);
  for (int step = 0; step < milliseconds / kPauseStep; ++step) {
    if (!console::KeyPressed()) console::Delay(kPauseStep);
  }
}

void SetPauseObserver(PauseObserver observer) { speakState.pauseObserver = observer; }

void SetSpeakObserver(SpeakObserver observer) { speakState.speakObserver = observer; }

std::string UpperCaseText(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || c >= 224) ch = static_cast<char>(c - 32);
  }
  return out;
}

}  // namespace speech
