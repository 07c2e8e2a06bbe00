// The voice adapter of the Portuguese voice and its settings.
#include "ptvoice/voice.h"

#include "console/keyboard.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "ptvoice/engine.h"
#include "settings/ini.h"

namespace ptvoice {
namespace {

struct VoiceState {
  PtVoiceConfig config;
  bool configRead = false;
};
VoiceState voice;

// Wakes any wait of the console for the next message.
void PostWake() { platform::PostMessage({platform::kMsgSynthWake, 0, 0}); }

}  // namespace

void ReadPtVoiceConfig() {
  PtVoiceConfig& c = voice.config;
  c.database = settings::ReadIniValue("OREVATTS", "MBROLA_DB");
  c.directory = settings::ReadIniValue("OREVATTS", "DIR");
  c.base = settings::ReadIniValue("OREVATTS", "BASE");
  if (c.database.empty()) c.database = "br4";
  if (c.directory.empty()) c.directory = platform::DataDir() + "orevatts/";
  if (c.base.empty()) c.base = "portug";
  // The defaults above leave no empty directory, so back() is allowed.
  if (c.directory.back() != '\\' && c.directory.back() != '/') c.directory += '\\';
  // The five files share this stem and differ only in their ending: base "portug" gives portug.nrl
  // for the rules.
  const std::string stem = c.directory + c.base;
  c.ruleFile = stem + ".nrl";
  c.exceptionFile = stem + ".exc";
  c.abbreviationFile = stem + ".abr";
  c.prosodyFile = stem + ".pro";
  c.diphoneFile = stem + ".dfn";
  voice.configRead = true;
}

const PtVoiceConfig& PtVoiceSettings() {
  if (!voice.configRead) ReadPtVoiceConfig();
  return voice.config;
}

void ResetPtVoiceConfig() { voice = VoiceState{}; }

bool PtVoiceOpen(int, int speed, int pitch, std::string_view outputFile) {
  const PtVoiceConfig& c = PtVoiceSettings();
  PtEngineSetOutputFile(outputFile);
  const bool opened = PtEngineOpen(c.database, c.ruleFile, c.exceptionFile, c.abbreviationFile, c.prosodyFile,
                                   c.diphoneFile);
  // Pitch 0 gives 11 / 11 = 1 and pitch 11 gives 2; speed 0 gives 0.8 and speed 3 gives 0.6. The
  // factors are set even when opening failed.
  PtEngineSetFactors((pitch + 11) / 11.0, 0.8 - speed / 15.0);
  return opened;
}

// Lets the speech finish, asking again after each delay, before stopping and closing. A key press
// ends the wait, since PtVoiceBusy then stops the voice and answers false.
void PtVoiceClose() {
  while (PtVoiceBusy()) console::Delay(500);
  PtVoiceStop();
  PtEngineClose();
}

void PtVoiceSpeak(std::string_view text) {
  PtEngineSpeak(text);
  PostWake();
}

// Asking is not without effect: a pressed key stops the speech, and each call posts a wake
// message.
bool PtVoiceBusy() {
  bool busy = PtEngineBusy();
  if (console::KeyPressed()) {
    PtVoiceStop();
    busy = false;
  }
  PostWake();
  return busy;
}

void PtVoiceStop() {
  PtEngineStop();
  PostWake();
}

}  // namespace ptvoice
