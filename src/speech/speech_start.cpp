// Speech start and end: the speed settings, the diphone synthesizer, the directories of the
// recordings and, when configured, an external engine.
#include <cctype>
#include <climits>
#include <string>

#include "console/console.h"
#include "diphone/diphone.h"
#include "speech/config.h"
#include "speech/ini.h"
#include "speech/speak.h"
#include "speech/state.h"
#include "speech/synth_select.h"
#include "speech/wave.h"

namespace speech {
namespace {

constexpr int kDefaultSpeed = 3;
constexpr int kSlowestSpeed = 1;
constexpr int kFastestSpeed = 5;
constexpr int kDefaultPausePeriod = 250;
constexpr int kDefaultPauseComma = 150;
constexpr int kDefaultPauseColon = 200;
// Engines other than type 4 take rates up to 10; a larger configured rate means their default.
constexpr int kLargestOtherRate = 10;
constexpr int kRateScaleType = 4;
constexpr size_t kMaxDbName = 8;

std::string WithBackslash(std::string dir) {
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
  return dir;
}

// A yes/no setting that is on unless it is empty or begins with N.
bool SettingOn(const std::string& value) {
  return !value.empty() && std::toupper(static_cast<unsigned char>(value[0])) != 'N';
}

std::string SpeedKey(const char* key, int speed) { return key + std::to_string(speed); }

int ValueOr(const std::string& text, int fallback) {
  const IniInteger number = IniIntegerValue(text);
  return number.valid ? number.value : fallback;
}

}  // namespace

IniInteger IniIntegerValue(std::string_view text) {
  IniInteger result;
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t firstDigit = i;
  long long magnitude = 0;
  bool overflow = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > static_cast<long long>(INT_MAX) + 1) {
      overflow = true;
      magnitude = static_cast<long long>(INT_MAX) + 1;
    }
  }
  long long value = negative ? -magnitude : magnitude;
  if (value > INT_MAX) {
    value = INT_MAX;
    overflow = true;
  }
  result.value = static_cast<int>(value);
  result.valid = i > firstDigit && i == text.size() && !overflow;
  return result;
}

void SetVoiceParams(int cut, int minimum, int wordPause, bool fast, bool cutPeriods) {
  diphone::DiphoneSetParams(cut, minimum, wordPause);
  WaveFast = fast;
  WaveCut = cutPeriods;
}

void SetInitialVoiceParams() { SetVoiceParams(400, 0, 100, false, false); }

void LoadSpeedSettings(int speed) {
  auto setting = [speed](const char* key) { return ReadIniValue("SINTETIZADOR", SpeedKey(key, speed)); };
  diphone::DiphoneDbName = setting("DIFONES").substr(0, kMaxDbName);
  const int cut = IniIntegerValue(setting("CORTEFON")).value;
  const int minimum = ValueOr(setting("SOBRAFON"), 0);
  const int wordPause = ValueOr(setting("INTERPAL"), 0);
  const bool cutPeriods = SettingOn(setting("CORTAFALA"));
  const bool fast = SettingOn(setting("RAPIDINHO"));
  SetVoiceParams(cut, minimum, wordPause, fast, cutPeriods);
  PausePeriod = ValueOr(setting("PAUSAPONTO"), kDefaultPausePeriod);
  PauseComma = ValueOr(setting("PAUSAVIRG"), kDefaultPauseComma);
  PauseColon = ValueOr(setting("PAUSADOISPONTOS"), kDefaultPauseColon);
}

void SpeechStart(int speed, const std::string& messageDir) {
  if (speed <= 0) speed = IniIntegerValue(ReadIniValue("TRADUTOR", "VELOCIDADE")).value;
  if (speed < kSlowestSpeed || speed > kFastestSpeed) speed = kDefaultSpeed;
  LoadSpeedSettings(speed);

  const int code = diphone::DiphoneInit();
  if (code != 0) {
    // Nothing can be said without the synthesizer: the user reads why and ends with Enter.
    console::WriteLn("Erro de inicializa\xE7\xE3o: " + std::to_string(code));
    console::WriteLn("Banco de dados de voz: " + diphone::DiphoneDbName);
    diphone::DiphoneDone();
    console::ReadLn();
    console::CloseConsoleAndHalt();
  }

  MessageDir = WithBackslash(messageDir);
  LettersDir = WithBackslash(ReadSystemIniValue("TRADUTOR", "DIRLETRAS", "c:\\tesmar\\som\\letras\\"));

  SynthActive = false;
  if (SettingOn(ReadIniValue("TRADUTOR", "SAPI"))) {
    const int voice = IniIntegerValue(ReadIniValue("SERVFALA", "VOZ")).value;
    int rate = IniIntegerValue(ReadIniValue("SERVFALA", "VELOCIDADE")).value;
    const int pitch = IniIntegerValue(ReadIniValue("SERVFALA", "TOM")).value;
    const int type = IniIntegerValue(ReadIniValue("SERVFALA", "TIPOSAPI")).value;
    if (type != kRateScaleType && rate > kLargestOtherRate) rate = 0;
    // A failed open is silent: the own route speaks.
    SynthActive = SynthOpen(voice, rate, pitch, std::string(), type);
    SynthType = type;
  }
}

void SpeechEnd() {
  WaitWhileSpeechBusy();
  StopSpeech();
  if (SynthActive) {
    SynthClose();
    SynthActive = false;
  }
  diphone::DiphoneDone();
}

}  // namespace speech
