// Speech start and end: the speed settings, the diphone synthesizer, the directories of the
// recordings and, when configured, an external engine.
#include <climits>
#include <string>

#include "console/console.h"
#include "console/text.h"
#include "diphone/diphone.h"
#include "platform/log.h"
#include "settings/ini.h"
#include "settings/numbers.h"
#include "sound/wave.h"
#include "speech/config.h"
#include "speech/speak.h"
#include "speech/state.h"
#include "speech/synth_select.h"

namespace speech {
namespace {

constexpr int kDefaultSpeed = 3;
constexpr int kSlowestSpeed = 1;
constexpr int kFastestSpeed = 5;
constexpr int kDefaultPausePeriod = 250;
constexpr int kDefaultPauseComma = 150;
constexpr int kDefaultPauseColon = 200;
// Engines other than eSpeak NG take rates up to 10; a larger configured rate means their default.
constexpr int kLargestOtherRate = 10;
constexpr size_t kMaxDbName = 8;
constexpr size_t kMaxDirSetting = 79;

std::string WithBackslash(std::string dir) {
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
  return dir;
}

// A yes/no setting that is on unless it is empty or begins with N.
bool SettingOn(const std::string& value) {
  return !value.empty() && console::UpperAscii(value[0]) != 'N';
}

// A yes/no setting that is off only when it begins with N.
bool SettingOff(const std::string& value) {
  return !value.empty() && console::UpperAscii(value[0]) == 'N';
}

std::string SpeedKey(const char* key, int speed) { return key + std::to_string(speed); }

int ValueOr(const std::string& text, int fallback) {
  const settings::IniInteger number = settings::IniIntegerValue(text);
  return number.valid ? number.value : fallback;
}

}  // namespace


void SetVoiceParams(int cut, int minimum, int wordPause, bool fast, bool cutPeriods) {
  diphone::DiphoneSetParams(cut, minimum, wordPause);
  sound::WaveFast = fast;
  sound::WaveCut = cutPeriods;
}

void ConnectOwnVoice() {
  diphone::SetSoundSink([](const uint8_t* image, size_t) { PlayBufferWait(image); });
}

int StartOwnVoice() {
  auto dir = [](const char* key, const char* fallback) {
    std::string value = settings::ReadIniValue("TRADUTOR", key);
    if (value.empty()) value = fallback;
    return value.substr(0, kMaxDirSetting);
  };
  return diphone::DiphoneInit(dir("dirLetras", "c:\\tesmar\\som\\letras"),
                              dir("DIRDIFONES", "c:\\tesmar\\som\\difones"));
}

void SetInitialVoiceParams() {
  ConnectOwnVoice();
  SetVoiceParams(400, 0, 100, false, false);
}

void LoadSpeedSettings(int speed) {
  auto setting = [speed](const char* key) { return settings::ReadIniValue("SINTETIZADOR", SpeedKey(key, speed)); };
  diphone::DiphoneDbName = setting("DIFONES").substr(0, kMaxDbName);
  const int cut = settings::IniIntegerValue(setting("CORTEFON")).value;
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
  if (speed <= 0) speed = settings::IniIntegerValue(settings::ReadIniValue("TRADUTOR", "VELOCIDADE")).value;
  if (speed < kSlowestSpeed || speed > kFastestSpeed) speed = kDefaultSpeed;
  LoadSpeedSettings(speed);
  SpeechSpeed = speed;

  ConnectOwnVoice();
  const int code = StartOwnVoice();
  if (code != 0) {
    // Nothing can be said without the synthesizer: the user reads why and ends with Enter.
    console::WriteLn("Erro de inicializa\xE7\xE3o: " + std::to_string(code));
    console::WriteLn("Banco de dados de voz: " + diphone::DiphoneDbName);
    diphone::DiphoneDone();
    console::ReadLn();
    console::CloseConsoleAndHalt();
  }

  MessageDir = WithBackslash(messageDir);
  LettersDir = WithBackslash(settings::ReadSystemIniValue("TRADUTOR", "DIRLETRAS", "c:\\tesmar\\som\\letras\\"));

  SynthActive = false;
  if (SettingOn(settings::ReadIniValue("TRADUTOR", "SAPI"))) {
    const int voice = settings::IniIntegerValue(settings::ReadIniValue("SERVFALA", "VOZ")).value;
    int rate = settings::IniIntegerValue(settings::ReadIniValue("SERVFALA", "VELOCIDADE")).value;
    const int pitch = settings::IniIntegerValue(settings::ReadIniValue("SERVFALA", "TOM")).value;
    const int type = settings::IniIntegerValue(settings::ReadIniValue("SERVFALA", "TIPOSAPI")).value;
    if (type != kEspeakType && rate > kLargestOtherRate) rate = 0;
    // A failed open is silent: the own route speaks. The open remembers the type in SynthType.
    SynthActive = SynthOpen(voice, rate, pitch, std::string(), type);
    if (!SynthActive) {
      platform::LogLine("speech engine of type " + std::to_string(type) + " did not open; the own voice speaks");
    }
    // The five speeds are every voice's, not only the own one's.
    if (SynthActive) SynthSetSpeed(speed);
  }
  // Absent: on. The field editor's F4 keeps its switch for the run in the same setting.
  EchoTyping = !SettingOff(settings::ReadIniValue("TRADUTOR", "ECO"));
}

void RestartSpeech() {
  const std::string dir = MessageDir;
  SpeechEnd();
  SpeechStart(SpeechSpeed, dir);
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
