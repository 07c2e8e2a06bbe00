// The synthesizer selector's wait for a quiet engine after opening: an engine that goes on
// speaking is stopped, one that will not stop is closed, and the wait never outlasts its limit.
#include "speech/synth_select.h"

#include <gtest/gtest.h>

#include <memory>

#include "console/keyboard.h"
#include "platform/backend.h"
#include "platform/headless_backend.h"
#include "speech/state.h"

namespace {

// An engine that says it is busy for a number of asks, or for ever; Stop silences it unless
// it is deaf to it.
struct Chatter {
  int busyAsks = 0;  // -1: busy until stopped
  bool deafToStop = false;
  int asks = 0;
  int stops = 0;
};

class FakeEngine : public speech::engines::SpeechEngine {
 public:
  explicit FakeEngine(Chatter& chatter) : chatter_(chatter) {}
  void Speak(std::string_view) override {}
  bool Busy(int) override {
    ++chatter_.asks;
    if (chatter_.busyAsks < 0) return true;
    return chatter_.asks <= chatter_.busyAsks;
  }
  void Stop() override {
    ++chatter_.stops;
    if (!chatter_.deafToStop) chatter_.busyAsks = 0;
  }
  void SetSpeed(int) override {}

 private:
  Chatter& chatter_;
};

TEST(SynthSelectTest, AnEngineThatGoesOnSpeakingIsStoppedOrClosedAtTheLimit) {
  platform::UseHeadlessBackend();
  const int typeBefore = speech::SynthType;  // the other tests of this program start from it
  const struct {
    const char* name;
    Chatter chatter;
    bool opened;
    int stops;
  } cases[] = {
      {"quiet at once", {0, false}, true, 0},
      {"falls quiet by itself within the limit", {2, false}, true, 0},
      {"still speaking at the limit: stopped", {-1, false}, true, 1},
      {"will not stop: closed", {-1, true}, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Chatter chatter = c.chatter;
    // A key typed while the engine speaks stays for the question that follows.
    platform::HeadlessPress(platform::vk::kA, 0, 'a');
    EXPECT_EQ(speech::SynthTakeEngine(std::make_unique<FakeEngine>(chatter), speech::kEspeakType, 200), c.opened);
    EXPECT_EQ(chatter.stops, c.stops);
    // A closed engine is gone: nothing is open, nothing is busy.
    if (!c.opened) {
      EXPECT_FALSE(speech::SynthBusy(1));
    }
    EXPECT_TRUE(console::KeyPressed());
    EXPECT_EQ(console::ReadKey(), 'a');
    speech::SynthClose();
  }
  EXPECT_FALSE(speech::SynthTakeEngine(nullptr, speech::kEspeakType, 200)) << "an engine that did not open";
  speech::SynthType = typeBefore;
}

}  // namespace
