#include "ptvoice/mbrola_binding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/paths.h"
#include "platform/shared_library.h"
#include "platform/wave_format.h"
#include "settings/ini.h"
#include "sound/wave.h"
#include "sound/wave_header.h"

namespace ptvoice {
namespace {

// Every entry point a synthesizer library must export, in the order they are looked up. Only
// the kinds below are called; a library lacking any of the 23 is still refused.
constexpr std::array<const char*, 23> kEntryPointNames = {
    "init_MBR",         "init_rename_MBR",    "write_MBR",           "flush_MBR",      "read_MBR",
    "readtype_MBR",     "close_MBR",          "reset_MBR",           "lastError_MBR",  "lastErrorStr_MBR",
    "setNoError_MBR",   "getNoError_MBR",     "setFreq_MBR",         "getFreq_MBR",    "setVolumeRatio_MBR",
    "getVolumeRatio_MBR", "getVersion_MBR",   "getDatabaseInfo_MBR", "setParser_MBR",  "init_Phone",
    "reset_Phone",      "close_Phone",        "appendf0_Phone"};
enum EntryPoint {
  kInit = 0,
  kWrite = 2,
  kFlush = 3,
  kRead = 4,
  kClose = 6,
  kReset = 7,
  kLastError = 8,
  kSetNoError = 10,
  kSetVolumeRatio = 14
};

using InitFn = int (*)(char*);
using WriteFn = int (*)(char*);
using FlushFn = int (*)();
using ReadFn = int (*)(short*, int);
using VoidFn = void (*)();
using LastErrorFn = int (*)();
using SetNoErrorFn = void (*)(int);
using SetVolumeRatioFn = void (*)(float);

constexpr int kReadSamples = 16000;               // samples asked of one read
constexpr uint32_t kReadBytes = kReadSamples * 2;  // 16-bit samples
constexpr uint32_t kBlockBytes = 16000;            // a block is handed on at half a second
constexpr uint32_t kLeastBlockBytes = 256;         // the last block of a text is never shorter
constexpr uint32_t kSampleRate = 16000;

struct BindingState {
  platform::SharedLibrary library = nullptr;
  std::array<void*, kEntryPointNames.size()> api{};
  SampleFileWriter fileWriter = nullptr;
  std::string libraryOverride;
  // The two fixed buffers samples pass through, and the line handed to write_MBR (it keeps
  // its capacity from text to text).
  std::array<int16_t, kReadSamples> readBuffer{};
  std::array<uint8_t, platform::kWaveHeaderBytes + kReadBytes> playImage{};
  std::string line;
};

BindingState state;

template <typename Fn>
Fn Entry(EntryPoint which) {
  return reinterpret_cast<Fn>(state.api[which]);
}

// The library the settings name, or ours beside the program.
std::string LibraryToLoad() {
  if (!state.libraryOverride.empty()) return state.libraryOverride;
  const std::string setting = settings::ReadIniValue("OREVATTS", "MBROLA_LIB");
  if (setting.empty()) return platform::LibraryDir() + "libkalimo_mbrola.so";
  // A bare name is left to the system's library search; a path is the program's kind of path.
  if (setting.find_first_of("/\\") == std::string::npos) return setting;
  return platform::NativePath(setting);
}

bool LastErrorSet() { return Entry<LastErrorFn>(kLastError)() != 0; }

// Samples read back, in bytes; a failing read counts as none, and an error it leaves behind
// resets the synthesizer and fails the text.
uint32_t ReadSamples(bool& result) {
  const int samples = Entry<ReadFn>(kRead)(state.readBuffer.data(), kReadSamples);
  if (samples < 0) {
    if (LastErrorSet()) {
      Entry<VoidFn>(kReset)();
      result = false;
    }
    return 0;
  }
  // A library that claims more than it was asked for is not believed beyond the buffer.
  return static_cast<uint32_t>(std::min(samples, kReadSamples)) * 2;
}

void PlayCollected(uint32_t used) {
  sound::MakeWaveHeader(state.playImage.data(), used, kSampleRate, 1, 16);
  sound::WavePlayBuffer(state.playImage.data(), platform::kWaveHeaderBytes + used);
}

}  // namespace

void MbrolaSetFileWriter(SampleFileWriter writer) { state.fileWriter = writer; }

void MbrolaUseLibrary(std::string path) { state.libraryOverride = std::move(path); }

bool MbrolaLoad() {
  MbrolaUnload();
  state.library = platform::OpenSharedLibrary(LibraryToLoad());
  if (!state.library) return false;
  for (size_t i = 0; i < kEntryPointNames.size(); ++i) {
    state.api[i] = platform::FindSharedSymbol(state.library, kEntryPointNames[i]);
    if (!state.api[i]) {
      MbrolaUnload();
      return false;
    }
  }
  return true;
}

void MbrolaUnload() {
  if (state.library) platform::CloseSharedLibrary(state.library);
  state.library = nullptr;
  state.api.fill(nullptr);
}

bool MbrolaLoaded() { return state.library != nullptr; }

int MbrolaInit(const std::string& database_path) {
  if (!MbrolaLoaded()) return -1;
  std::string path = database_path;  // the entry point takes a writable text
  return Entry<InitFn>(kInit)(path.data());
}

void MbrolaSetNoError(int flag) {
  if (MbrolaLoaded()) Entry<SetNoErrorFn>(kSetNoError)(flag);
}

void MbrolaSetVolumeRatio(float ratio) {
  if (MbrolaLoaded()) Entry<SetVolumeRatioFn>(kSetVolumeRatio)(ratio);
}

void MbrolaClose() {
  if (MbrolaLoaded()) Entry<VoidFn>(kClose)();
}

bool SynthesizeLines(const std::vector<std::string>& lines) {
  if (!MbrolaLoaded()) return false;
  const bool savedFast = sound::WaveFast;
  const bool savedCut = sound::WaveCut;
  sound::WaveFast = false;
  sound::WaveCut = false;

  Entry<VoidFn>(kReset)();
  uint8_t* const collected = state.playImage.data() + platform::kWaveHeaderBytes;
  uint32_t used = 0;
  bool result = true;
  for (size_t i = 0; i < lines.size(); ++i) {
    const bool last = i + 1 == lines.size();
    if (lines[i].empty() && !last) continue;
    state.line.assign(lines[i]);
    state.line.append("\r\n");
    Entry<WriteFn>(kWrite)(state.line.data());
    if (LastErrorSet()) {
      Entry<VoidFn>(kReset)();
      result = false;
    }
    if (last) Entry<FlushFn>(kFlush)();
    uint32_t n = ReadSamples(result);
    while (n > 0) {
      const auto* bytes = reinterpret_cast<const uint8_t*>(state.readBuffer.data());
      if (state.fileWriter) {
        if (!state.fileWriter(reinterpret_cast<const char*>(bytes), n)) result = false;
      } else {
        if (used + n >= kBlockBytes && used > 0) {
          PlayCollected(used);
          used = 0;
        }
        std::memcpy(collected + used, bytes, n);
        used += n;
      }
      n = ReadSamples(result);
    }
  }
  if (!state.fileWriter && used > 0) {
    if (used < kLeastBlockBytes) {
      std::memset(collected + used, 0, kLeastBlockBytes - used);
      used = kLeastBlockBytes;
    }
    PlayCollected(used);
  }

  sound::WaveFast = savedFast;
  sound::WaveCut = savedCut;
  return result;
}

}  // namespace ptvoice
