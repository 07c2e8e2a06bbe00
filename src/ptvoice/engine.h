// The engine driver of the Portuguese voice: loads the synthesizer and the five resource
// files, runs text through normalisation, prosody and the letter-to-phone rules, and has the
// synthesizer play the lines or write them to a wave file.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace ptvoice {

void PtEngineSetOutputFile(std::string_view name);
void PtEngineSetFactors(double pitchFactor, double durationFactor);
bool PtEngineOpen(std::string_view database, std::string_view ruleFile, std::string_view exceptionFile,
                  std::string_view abbreviationFile, std::string_view prosodyFile, std::string_view diphoneFile);
void PtEngineClose();
bool PtEngineSpeak(std::string_view text);
bool PtEngineBusy();
void PtEngineStop();

// The last failure of an open after the synthesizer started; never cleared.
std::string PtEngineLastError();
bool PtEngineFileMode();
double PtEnginePitchFactor();
double PtEngineDurationFactor();

// The database a name or a path stands for: a path is kept as it is; a bare name is the
// file of that name in the installed voice directory.
std::string DatabasePath(std::string_view database);

// The 44-byte RIFF/WAVE header of the voice's samples and output file.
void BuildWaveHeader(uint8_t* destination, uint32_t sampleRate, uint16_t bitsPerSample, uint32_t dataSize,
                     uint16_t channels);

// Back to the state of process start (tests).
void ResetPtEngine();

}  // namespace ptvoice
