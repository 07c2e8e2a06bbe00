#include "speech/synth_select.h"

#include "console/keyboard.h"
#include "speech/engines/external_engines.h"

namespace speech {
namespace {
struct SelectorState {
  int engineType = 4;
};
SelectorState selector;

constexpr int kQuietPollMilliseconds = 50;
}  // namespace

bool SynthOpen(int voice, int rate, int pitch, const std::string& outputFile, int type) {
  selector.engineType = type;
  bool opened = false;
  switch (type) {
    default:
      opened = engines::ExternalOpen(type, voice, rate, pitch, outputFile);
      break;
  }
  // The engine may still be saying something after opening; the caller gets a quiet engine.
  if (opened) {
    while (SynthBusy(1)) console::Delay(kQuietPollMilliseconds);
  }
  return opened;
}

void SynthClose() {
  switch (selector.engineType) {
    default:
      engines::ExternalClose(selector.engineType);
      break;
  }
}

void SynthSpeak(std::string_view text) {
  switch (selector.engineType) {
    default:
      engines::ExternalSpeak(selector.engineType, text);
      break;
  }
}

bool SynthBusy(int mode) {
  console::PumpMessages();
  switch (selector.engineType) {
    default:
      return engines::ExternalBusy(selector.engineType, mode);
  }
}

void SynthStop() {
  switch (selector.engineType) {
    default:
      engines::ExternalStop(selector.engineType);
      break;
  }
}

}  // namespace speech
