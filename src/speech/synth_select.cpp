#include "speech/synth_select.h"

namespace speech {
namespace {
struct SelectorState {
  int engineType = 4;
};
SelectorState selector;
}  // namespace

// No external engine is wired in yet: every open fails, so the own route speaks.
bool SynthOpen(int, int, int, const std::string&, int type) {
  selector.engineType = type;
  return false;
}
void SynthClose() {}
void SynthSpeak(std::string_view) {}
bool SynthBusy(int) { return false; }
void SynthStop() {}

}  // namespace speech
