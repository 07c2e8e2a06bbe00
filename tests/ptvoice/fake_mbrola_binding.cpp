/*
 * Implements the synthesizer binding without making speech: it notes the main calls in order,
 * keeps the last lines and answers from the script. All state is global, so a test resets it,
 * adjusts the script, opens the voice and then reads the record. Setting the writer or volume
 * leaves no entry.
 */
#include "fake_mbrola_binding.h"

#include <cstdint>
#include <vector>

#include "ptvoice/engine.h"
#include "ptvoice/mbrola_binding.h"
#include "sound/wave.h"

namespace fake_mbrola {

Script script;
std::vector<std::string> calls;
std::vector<std::string> lines;

namespace {
bool loaded = false;
ptvoice::SampleFileWriter writer = nullptr;
}  // namespace

void Reset() {
  script = Script{};
  calls.clear();
  lines.clear();
  loaded = false;
  writer = nullptr;
}

}  // namespace fake_mbrola

namespace ptvoice {

using namespace fake_mbrola;

void MbrolaSetFileWriter(SampleFileWriter w) { writer = w; }

bool MbrolaLoad() {
  calls.push_back("load");
  loaded = script.loads;
  return loaded;
}

void MbrolaUnload() {
  // Unloading with nothing loaded leaves no entry, so a failed load is recorded as "load" alone.
  if (!loaded) return;
  calls.push_back("unload");
  loaded = false;
}

bool MbrolaLoaded() { return loaded; }

int MbrolaInit(const std::string& database_path) {
  calls.push_back("init " + database_path);
  return script.initResult;
}

void MbrolaSetNoError(int flag) { calls.push_back("noerror " + std::to_string(flag)); }
void MbrolaSetVolumeRatio(float) {}  // the level is the real renderer's matter
void MbrolaClose() { calls.push_back("close"); }

bool SynthesizeLines(const std::vector<std::string>& given) {
  calls.push_back("speak " + std::to_string(given.size()));
  lines = given;
  bool ok = script.synthesizes;
  if (writer) {
    const std::string bytes(given.size() * script.bytesPerLine, '\x11');
    // The writer stands first, so bytes reach the file even when the script reports failure.
    ok = writer(bytes.data(), bytes.size()) && ok;
  } else if (script.playsSound) {
    std::vector<uint8_t> image(44 + 16000, 0);
    ptvoice::BuildWaveHeader(image.data(), 16000, 16, 16000, 1);
    sound::WavePlayBuffer(image.data(), image.size());
  }
  return ok;
}

}  // namespace ptvoice
