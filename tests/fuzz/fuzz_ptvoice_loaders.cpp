// The Portuguese voice's five loaders on arbitrary file contents: the first byte picks the
// loader, the rest is the file. Whatever the file, loading ends, and a short text still goes
// through the whole pipeline with what was loaded.
// FUZZ_LIBS: kalimo_ptvoice kalimo_console kalimo_platform
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/headless_backend.h"
#include "platform/paths.h"
#include "ptvoice/normalize.h"
#include "ptvoice/pronunciation.h"
#include "ptvoice/prosody.h"

namespace {
std::string scratchFile;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::UseHeadlessBackend();
  platform::HeadlessSetStarvationLimit(0);
  scratchFile = platform::TempDirectory() + "fuzz_ptvoice_" + std::to_string(::getpid());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 65536) return 0;
  std::FILE* file = std::fopen(scratchFile.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data + 1, 1, size - 1, file);
  std::fclose(file);
  switch (data[0] % 5) {
    case 0: ptvoice::LoadPhoneRules(scratchFile); break;
    case 1: ptvoice::LoadExceptions(scratchFile); break;
    case 2: ptvoice::LoadAbbreviations(scratchFile); break;
    case 3: ptvoice::LoadProsody(scratchFile); break;
    default: ptvoice::LoadDiphoneList(scratchFile); break;
  }
  const std::string text = "O Dr. Silva tem 21 anos? Sim, mas quase 1.250,5!";
  const auto phones = ptvoice::BuildPhoneList(
      ptvoice::AssignContours(ptvoice::ClassifyWords(ptvoice::NormalizeText(text)), true));
  ptvoice::BuildMbrolaLines(phones, 1.0, 0.8);
  std::remove(scratchFile.c_str());
  return 0;
}
