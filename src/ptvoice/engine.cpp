// The engine driver of the Portuguese voice.
#include "ptvoice/engine.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/paths.h"
#include "ptvoice/mbrola_binding.h"
#include "ptvoice/normalize.h"
#include "ptvoice/pronunciation.h"
#include "ptvoice/prosody.h"
#include "ptvoice/text.h"
#include "sound/wave.h"

namespace ptvoice {
namespace {

constexpr uint32_t kSampleRate = 16000;
constexpr size_t kHeaderBytes = 44;
constexpr size_t kLastErrorLength = 255;

// The one state behind all PtEngine functions. It outlives PtEngineClose, so the factors, output
// name and last error carry over to the next open; ResetPtEngine puts everything back to defaults.
struct EngineState {
  double pitchFactor = 1.0;
  double durationFactor = 1.0;
  std::string outputName;
  bool fileMode = false;
  std::FILE* output = nullptr;
  std::string outputPath;  // native path of the open output file
  std::string lastError;
};
EngineState engine;

void SetLastError(std::string_view text) { engine.lastError = std::string(text.substr(0, kLastErrorLength)); }

// Handed to the synthesizer as its file writer. A short write, or no open file, is reported as
// false.
bool WriteSamples(const char* bytes, size_t count) {
  return engine.output && std::fwrite(bytes, 1, count, engine.output) == count;
}

// Closes the output file and writes its final data size into the header.
void FinishOutputFile() {
  if (!engine.output) return;
  // Closing first flushes the samples, so the size measured below is complete. The "r+b" mode then
  // changes the header without emptying the file.
  std::fclose(engine.output);
  engine.output = nullptr;
  std::FILE* file = std::fopen(engine.outputPath.c_str(), "r+b");
  if (!file) return;
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  // A file of 32044 bytes holds 32000 bytes of samples, one second of 16-bit mono at 16000 Hz. A
  // file no longer than its header counts as 0.
  const uint32_t dataSize = size > static_cast<long>(kHeaderBytes) ? static_cast<uint32_t>(size - kHeaderBytes) : 0;
  uint8_t header[kHeaderBytes];
  BuildWaveHeader(header, kSampleRate, 16, dataSize, 1);
  std::fseek(file, 0, SEEK_SET);
  std::fwrite(header, 1, kHeaderBytes, file);
  std::fclose(file);
}

std::string_view Or(std::string_view value, std::string_view fallback) { return value.empty() ? fallback : value; }

// Low byte first, as WAVE files need on any machine; bits above the low 16 are dropped.
void Put16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}
void Put32(uint8_t* at, uint32_t value) {
  Put16(at, value & 0xFFFF);
  Put16(at + 2, value >> 16);
}

}  // namespace

void BuildWaveHeader(uint8_t* d, uint32_t sampleRate, uint16_t bitsPerSample, uint32_t dataSize, uint16_t channels) {
  const uint32_t blockSize = channels * (bitsPerSample / 8u);
  std::copy_n("RIFF", 4, d);
  // The RIFF size leaves out the first 8 bytes of the file: 44 - 8 = 36 bytes of header plus the
  // data.
  Put32(d + 4, dataSize + 36);
  std::copy_n("WAVEfmt ", 8, d + 8);
  Put32(d + 16, 16);
  Put16(d + 20, 1);
  Put16(d + 22, channels);
  Put32(d + 24, sampleRate);
  Put32(d + 28, blockSize * sampleRate);
  Put16(d + 32, blockSize);
  Put16(d + 34, bitsPerSample);
  std::copy_n("data", 4, d + 36);
  Put32(d + 40, dataSize);
}

// The renderer speaks the br4 database at about -27.3 dBFS (RMS over the frames that sound,
// mbrolacheck voices); this gain brings it to the -20 dBFS of every voice and recording.
constexpr float kSpeechLevelGain = 2.32f;

std::string DatabasePath(std::string_view database) {
  // A bare name such as "br4" is looked up in the fixed voice directory; a name with either kind
  // of slash is taken as a path already.
  if (database.find('/') != std::string_view::npos || database.find('\\') != std::string_view::npos) {
    return platform::NativePath(database);
  }
  return platform::NativePath("c:\\tesmar\\orevatts\\" + std::string(database));
}

// Only noted here: the next PtEngineOpen creates the file. An empty name selects playback.
void PtEngineSetOutputFile(std::string_view name) { engine.outputName = std::string(name); }

// Read anew for each text, so a change applies from the next PtEngineSpeak without reopening.
void PtEngineSetFactors(double pitchFactor, double durationFactor) {
  engine.pitchFactor = pitchFactor;
  engine.durationFactor = durationFactor;
}

bool PtEngineOpen(std::string_view database, std::string_view ruleFile, std::string_view exceptionFile,
                  std::string_view abbreviationFile, std::string_view prosodyFile, std::string_view diphoneFile) {
  if (!MbrolaLoad()) return false;
  database = Or(database, "br4");
  ruleFile = Or(ruleFile, "portug.nrl");
  exceptionFile = Or(exceptionFile, "portug.exc");
  abbreviationFile = Or(abbreviationFile, "portug.abr");
  prosodyFile = Or(prosodyFile, "portug.pro");
  diphoneFile = Or(diphoneFile, "portug.dfn");
  // A failed init has only the library to unload; the fail helper below also closes the
  // synthesizer, as by then it is running.
  if (MbrolaInit(DatabasePath(database)) < 0) {
    MbrolaUnload();
    return false;
  }
  MbrolaSetNoError(1);
  // The factor 2.32 is about 7.3 dB, the distance from -27.3 to -20.
  MbrolaSetVolumeRatio(kSpeechLevelGain);

  // A failure from here on closes the synthesizer again: a voice that did not open holds
  // nothing.
  auto fail = [](std::string_view message) {
    SetLastError(message);
    MbrolaClose();
    MbrolaUnload();
    return false;
  };
  FreePhoneRules();
  FreeDiphoneList();
  if (!LoadPronunciation(ruleFile, exceptionFile)) return fail("Erro na base de dados de portugu\xEAs");
  if (!LoadAbbreviations(abbreviationFile)) return fail("Erro no arquivo de abreviaturas");
  if (!LoadProsody(prosodyFile) || !LoadDiphoneList(diphoneFile)) return fail("Erro no arquivo de pros\xF3" "dia");

  // A file still open from an earlier open is finished before another one starts.
  FinishOutputFile();
  MbrolaSetFileWriter(nullptr);
  if (engine.outputName.empty()) {
    engine.fileMode = false;
    return true;
  }
  engine.outputPath = platform::NativePath(engine.outputName);
  engine.output = std::fopen(engine.outputPath.c_str(), "wb");
  uint8_t header[kHeaderBytes];
  // A data size of 0 holds the place until FinishOutputFile knows the real one.
  BuildWaveHeader(header, kSampleRate, 16, 0, 1);
  // The null test must come first, before fwrite uses the file. The flush brings out a write error
  // now instead of during speech.
  if (!engine.output || std::fwrite(header, 1, kHeaderBytes, engine.output) != kHeaderBytes ||
      std::fflush(engine.output) != 0) {
    if (engine.output) std::fclose(engine.output);
    engine.output = nullptr;
    engine.fileMode = false;
    return fail("Arquivo de sa\xED" "da n\xE3o pode ser criado");
  }
  engine.fileMode = true;
  // Set only after the header is written, so the samples start right behind its 44 bytes.
  MbrolaSetFileWriter(WriteSamples);
  return true;
}

void PtEngineClose() {
  // The file is completed before the synthesizer goes away.
  if (engine.fileMode) FinishOutputFile();
  MbrolaSetFileWriter(nullptr);
  FreePhoneRules();
  FreeDiphoneList();
  // The check lets this be called when no voice is open.
  if (MbrolaLoaded()) MbrolaClose();
  MbrolaUnload();
}

bool PtEngineSpeak(std::string_view text) {
  // Blank text counts as spoken and does not reach the synthesizer.
  if (TrimText(text).empty()) return true;
  std::vector<std::string> lines;
  {
    // Each stage feeds the next: normalized text, classified words, contours, phones, then
    // synthesizer lines. The nested scopes free the earlier stages, so only the lines are still
    // held during synthesis.
    std::vector<std::string> contoured;
    {
      const std::vector<std::string> tagged = ClassifyWords(NormalizeText(text));
      contoured = AssignContours(tagged, true);
    }
    const PhoneList phones = BuildPhoneList(contoured);
    contoured.clear();
    lines = BuildMbrolaLines(phones, engine.pitchFactor, engine.durationFactor);
  }
  return SynthesizeLines(lines);
}

// In file mode no sound is playing, so the engine never reports busy and PtEngineStop does
// nothing.
bool PtEngineBusy() { return engine.fileMode ? false : sound::WaveBusy(); }

void PtEngineStop() {
  if (!engine.fileMode) sound::WaveStop();
}

std::string PtEngineLastError() { return engine.lastError; }
bool PtEngineFileMode() { return engine.fileMode; }
double PtEnginePitchFactor() { return engine.pitchFactor; }
double PtEngineDurationFactor() { return engine.durationFactor; }

void ResetPtEngine() {
  // Closed before the state is replaced, or the file handle would be lost. Unlike PtEngineClose,
  // this does not write the final size into the header.
  if (engine.output) std::fclose(engine.output);
  engine = EngineState{};
  MbrolaSetFileWriter(nullptr);
}

}  // namespace ptvoice
