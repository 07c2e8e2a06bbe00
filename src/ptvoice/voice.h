// The Portuguese voice as the synthesizer selector opens it: its settings (section OREVATTS)
// and the five operations of an engine.
#pragma once
#include <string>
#include <string_view>

namespace ptvoice {

struct PtVoiceConfig {
  std::string database;   // MBROLA_DB, default "br4"
  std::string directory;  // DIR, default the installed voice directory; ends with a separator
  std::string base;       // BASE, default "portug"
  std::string ruleFile, exceptionFile, abbreviationFile, prosodyFile, diphoneFile;
};

// Reads the settings; PtVoiceOpen does it the first time if nobody did before.
void ReadPtVoiceConfig();
const PtVoiceConfig& PtVoiceSettings();

bool PtVoiceOpen(int voice, int speed, int pitch, std::string_view outputFile);
void PtVoiceClose();
void PtVoiceSpeak(std::string_view text);
bool PtVoiceBusy();
void PtVoiceStop();

// Forgets the settings read (tests).
void ResetPtVoiceConfig();

}  // namespace ptvoice
