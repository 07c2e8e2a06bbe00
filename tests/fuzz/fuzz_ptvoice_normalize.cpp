// Any text through the Portuguese voice's pipeline up to the synthesizer lines, with the
// voice's installed data when it is there (text from web pages reaches it unchecked); and the
// same bytes as UTF-8 from a page, through the conversion that names what Windows-1252 lacks.
// FUZZ_LIBS: kalimo_ptvoice kalimo_console kalimo_platform
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/headless_backend.h"
#include "platform/paths.h"
#include "platform/spoken_text.h"
#include "ptvoice/normalize.h"
#include "ptvoice/pronunciation.h"
#include "ptvoice/prosody.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::UseHeadlessBackend();
  platform::HeadlessSetStarvationLimit(0);
  const std::string stem = platform::DataDir() + "orevatts/portug";  // without data only the parsing runs
  ptvoice::LoadPronunciation(stem + ".nrl", stem + ".exc");
  ptvoice::LoadAbbreviations(stem + ".abr");
  ptvoice::LoadProsody(stem + ".pro");
  ptvoice::LoadDiphoneList(stem + ".dfn");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ptvoice::NormalizeText(platform::Utf8ToSpokenCp1252(text));
  const std::string normalized = ptvoice::NormalizeText(text);
  const auto phones = ptvoice::BuildPhoneList(ptvoice::AssignContours(ptvoice::ClassifyWords(normalized), true));
  ptvoice::BuildMbrolaLines(phones, 1.0, 0.8);
  return 0;
}
