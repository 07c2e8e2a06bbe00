// Speaking any text on the own route (text from web pages reaches Speak unchecked): numbers,
// words for the diphone synthesizer, letters, punctuation and runs of symbols, with the built
// speech data when it is there, heard on the capture device. Pauses are zero so that only the
// work is run.
// FUZZ_LIBS: kalimo_speech kalimo_diphone kalimo_console kalimo_platform
#include <cstdint>
#include <string>
#include <string_view>

#include "diphone/diphone.h"
#include "platform/audio.h"
#include "platform/audio_capture.h"
#include "platform/headless_backend.h"
#include "platform/paths.h"
#include "speech/numbers.h"
#include "speech/speak.h"
#include "speech/state.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::UseHeadlessBackend();
  platform::HeadlessSetStarvationLimit(0);
  platform::UseCaptureAudio();
  const std::string data = platform::DataDir() + "som/";
  speech::LettersDir = data + "letras/";
  diphone::DiphoneDbName = "DIFONES2";
  diphone::DiphoneInit(data + "letras", data + "difones");  // without data only the parsing runs
  speech::PausePeriod = speech::PauseComma = speech::PauseColon = 0;
  speech::SynthHandedText = false;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 2048) return 0;  // every character may open a recording
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  speech::Speak(text);
  if (size >= 8) {
    int64_t n = 0;
    for (size_t i = 0; i < 8; ++i) n = (n << 8) | data[i];
    speech::SpokenNumber(n);
    speech::SayDateOf(static_cast<int8_t>(data[0]), static_cast<int8_t>(data[1]), static_cast<int16_t>(n & 0xFFFF));
  }
  platform::CaptureClear();
  return 0;
}
