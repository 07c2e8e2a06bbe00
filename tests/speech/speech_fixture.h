// Speech on the headless console and the capture device, with small recordings, a tiny unit
// database and a settings file written by the test. What is heard is read back as a list of
// events, in order:
//   - every block handed to the sound device, as the names of the recordings it holds joined
//     by "+" ("_vinte+_e+_uma": one joined sound), or "click", or "?" for anything else;
//   - every buffer of the diphone synthesizer, as "<" + the unit names it looked up + ">";
//   - every pause, as "pause " + milliseconds.
// Each fixture recording is a short run of one sample value of its own, ending on silence, so
// the joined sounds can be taken apart again.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_fixture.h"
#include "diphone/diphone.h"
#include "diphone/translator.h"
#include "platform/audio.h"
#include "platform/audio_capture.h"
#include "speech/config.h"
#include "speech/speak.h"
#include "speech/state.h"
#include "sound/wave.h"

namespace speech_testing {

using Bytes = std::string;

inline Bytes Le16(uint32_t value) {
  return Bytes{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}
inline Bytes Le32(uint32_t value) { return Le16(value & 0xFFFF) + Le16(value >> 16); }

// A canonical 8-bit mono 11025 Hz RIFF/WAVE file: 44-byte header, then the samples.
inline Bytes Wave(const Bytes& samples) {
  const auto n = static_cast<uint32_t>(samples.size());
  return "RIFF" + Le32(36 + n) + "WAVE" + "fmt " + Le32(16) + Le16(1) + Le16(1) + Le32(11025) + Le32(11025) +
         Le16(1) + Le16(8) + "data" + Le32(n) + samples;
}

// Every recording of the letters directory the tests use.
inline const std::vector<std::string>& RecordingNames() {
  static const std::vector<std::string> names = {
      // number words
      "_zero", "_um", "_uma", "_dois", "_duas", "_tres", "_quatro", "_cinco", "_seis", "_sete", "_oito", "_nove",
      "_dez", "_onze", "_doze", "_treze", "_quatorz", "_quinze", "_dezesse", "_dezeset", "_dezoito", "_dezenov",
      "_vinte", "_trinta", "_quarent", "_cinquen", "_sessent", "_setenta", "_oitenta", "_noventa", "_cem",
      "_cento", "_duzento", "_trezent", "_quatroc", "_quinhen", "_seiscen", "_setecen", "_oitocen", "_novecen",
      "_mil", "_milhao", "_milhoes", "_bilhao", "_bilhoes", "_trilhao", "_trilhoe", "_e",
      // time and date words
      "_hora", "_horas", "_minuto", "_minutos", "_primeir", "_de", "_Domingo", "_Segunda", "_Terca", "_Quarta",
      "_Quinta", "_Sexta", "_Sabado", "_Janeiro", "_Feverei", "_Marco", "_Abril", "_Maio", "_Junho", "_Julho",
      "_Agosto", "_Setembr", "_Outubro", "_Novembr", "_Dezembr",
      // the minus sign, digits and symbols by character code
      "_MENOS", "_40", "_41", "_42", "_44", "_45", "_46", "_47", "_48", "_49", "_50", "_51", "_52", "_53",
      "_54", "_55", "_56", "_57", "_58", "_59", "_87", "_119"};
  return names;
}

// The sample value of a recording (1 ... 127; 128 is silence).
inline uint8_t RecordingValue(const std::string& name) {
  const auto& names = RecordingNames();
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<uint8_t>(i + 1);
  }
  ADD_FAILURE() << "no fixture recording " << name;
  return 0;
}

// A fixture recording: count samples of its value, then one of silence.
inline Bytes Recording(const std::string& name, size_t count = 30) {
  return Wave(Bytes(count, static_cast<char>(RecordingValue(name))) + "\x80");
}

// Events of the run, filled by the hooks below.
struct EventLog {
  std::vector<std::string> events;
  std::string unitNames;  // names looked up since the last diphone buffer
};
inline EventLog eventLog;

inline std::string DecodeBlock(const std::vector<uint8_t>& bytes) {
  if (bytes.size() == speech::kClickSamples &&
      std::equal(bytes.begin(), bytes.end(), speech::ClickSound + 44)) {
    return "click";
  }
  std::string names;
  size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] == 128) {
      ++i;
      continue;
    }
    const uint8_t value = bytes[i];
    while (i < bytes.size() && bytes[i] == value) ++i;
    if (!names.empty()) names += '+';
    const auto& all = RecordingNames();
    names += value >= 1 && value <= all.size() ? all[value - 1] : "?";
  }
  return names;
}

// Units looked up without a buffer following (a word that made no sound) still count.
inline void FlushUnitNames() {
  if (eventLog.unitNames.empty()) return;
  eventLog.events.push_back("<" + eventLog.unitNames + ">");
  eventLog.unitNames.clear();
}

inline void AddEvent(std::string event) {
  FlushUnitNames();
  eventLog.events.push_back(std::move(event));
}

inline void OnDiphoneBuffer(const uint8_t*, size_t) {
  eventLog.events.push_back("<" + eventLog.unitNames + ">");
  eventLog.unitNames.clear();
}

inline void OnUnitLookup(std::string_view name, int depth, diphone::LookupOutcome) {
  if (depth != 0) return;
  if (!eventLog.unitNames.empty()) eventLog.unitNames += ' ';
  eventLog.unitNames += name;
}

inline void OnPause(int milliseconds) { AddEvent("pause " + std::to_string(milliseconds)); }

// Settings lines added to the fixture's own, by section.
struct ExtraSettings {
  std::string tradutor;
  std::string sintetizador;
  std::string other;  // whole further sections
};

class SpeechTest : public testing_support::ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    platform::UseCaptureAudio();
    sound::WaveStop();
    platform::CaptureClear();
    platform::ClearMessages();
    const auto& dir = settings_.dir();
    lettersDir_ = dir.path() + "/som/letras";
    messagesDir_ = dir.path() + "/som/tavirel";
    unitsDir_ = dir.path() + "/som/difones";
    for (const std::string& name : RecordingNames()) dir.Write("som/letras/" + name + ".wav", Recording(name));
    dir.Write("som/tavirel/placeholder", "");
    WriteUnits({});
    eventLog = EventLog{};
    StartSpeech();
  }

  void TearDown() override {
    StopRecording();
    speech::SpeechEnd();
    speech::SetInitialVoiceParams();
    speech::SynthActive = false;
    speech::SynthType = 4;
    speech::SynthHandedText = true;
    speech::StopRequested = false;
    sound::WaveStop();
    platform::CaptureClear();
    ConsoleTest::TearDown();
  }

  // A unit database "FIXTURE" of the given units (name, sample value, count), with one rule per
  // letter and no exception words.
  struct Unit {
    std::string name;
    uint8_t value;
    uint16_t samples;
  };
  void WriteUnits(std::vector<Unit> units) const {
    std::sort(units.begin(), units.end(), [](const Unit& a, const Unit& b) { return a.name < b.name; });
    Bytes index, data;
    for (const Unit& unit : units) {
      Bytes record(15, '\0');
      record[0] = static_cast<char>(unit.name.size());
      record.replace(1, unit.name.size(), unit.name);
      record.replace(9, 2, Le16(unit.samples));
      record.replace(11, 4, Le32(static_cast<uint32_t>(data.size())));
      index += record;
      data += Bytes(unit.samples, static_cast<char>(unit.value));
    }
    const auto& dir = settings_.dir();
    dir.Write("som/difones/FIXTURE.IND", index);
    dir.Write("som/difones/FIXTURE.DIF", data);
    std::string rules;
    for (char c = 'A'; c <= 'Z'; ++c) rules += std::string("(") + c + ")=" + static_cast<char>(c + 32) + "|\n";
    dir.Write("som/difones/regras.rgr", rules);
    dir.Write("som/difones/portug.exc", "");
  }

  void WriteSettings(const ExtraSettings& extra) const {
    std::string ini = "[TRADUTOR]\nDIRLETRAS=" + lettersDir_ + "\nDIRDIFONES=" + unitsDir_ + "\n" + extra.tradutor;
    // The first line of a key counts, so the test's own lines come before the fixture's.
    ini += "[SINTETIZADOR]\n" + extra.sintetizador;
    for (int speed = 1; speed <= 5; ++speed) ini += "DIFONES" + std::to_string(speed) + "=FIXTURE\n";
    ini += extra.other;
    settings_.UserIni(ini);
  }

  // Writes the settings and starts speech the way the program does, then records what is heard.
  void StartSpeech(const ExtraSettings& extra = {}, int speed = 3) {
    WriteSettings(extra);
    speech::SpeechStart(speed, messagesDir_);
    speech::SynthHandedText = false;
    Record();
  }

  void RestartSpeech(const ExtraSettings& extra, int speed = 3) {
    StopRecording();
    speech::SpeechEnd();
    StartSpeech(extra, speed);
  }

  void Record() {
    platform::CaptureOnQueue([](size_t blockNumber) {
      AddEvent(DecodeBlock(platform::CapturedAudio().blocks[blockNumber].bytes));
    });
    diphone::SetBufferHook(OnDiphoneBuffer);
    diphone::SetLookupObserver(OnUnitLookup);
    speech::SetPauseObserver(OnPause);
  }

  static void StopRecording() {
    platform::CaptureOnQueue(nullptr);
    diphone::SetBufferHook(nullptr);
    diphone::SetLookupObserver(nullptr);
    speech::SetPauseObserver(nullptr);
  }

  // The event of the diphone synthesizer speaking text on its own ("" when it makes no sound).
  static std::string Words(std::string_view text) {
    FlushUnitNames();
    const size_t before = eventLog.events.size();
    diphone::DiphoneSpeak(diphone::TranslateToPhones(text), false);
    FlushUnitNames();
    std::string event;
    for (size_t i = before; i < eventLog.events.size(); ++i) event += eventLog.events[i];
    eventLog.events.resize(before);
    return event;
  }

  // Expected events, where "w:text" stands for Words(text).
  static std::vector<std::string> Expect(const std::vector<std::string>& items) {
    std::vector<std::string> out;
    for (const std::string& item : items) {
      if (item.starts_with("w:")) {
        out.push_back(Words(item.substr(2)));
      } else {
        out.push_back(item);
      }
    }
    return out;
  }

  static std::vector<std::string> TakeEvents() {
    FlushUnitNames();
    std::vector<std::string> events = std::move(eventLog.events);
    eventLog.events.clear();
    return events;
  }

  std::string lettersDir_, messagesDir_, unitsDir_;
};

}  // namespace speech_testing
