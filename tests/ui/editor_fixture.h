// The field editor's and the menu's world: speech on the headless console and the capture
// device (the speech tests' fixture), plus recordings of every printable character and of the
// editor's prompts and telephone tones, and keys that arrive one at a time, each only when
// the program waits for input with nothing left to do (so no echo is cut short by type-ahead).
//
// What is heard is read back as a list of events: the recording names ("_97" for the letter a,
// "_DEL", "dtmf_#", "_doze"), "beep", "click", "<...>" for the diphone synthesizer speaking.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/headless_backend.h"
#include "platform/messages.h"
#include "speech/speech_fixture.h"

namespace editor_testing {

using speech_testing::SpeechTest;

// Recordings the speech fixture lacks. Each is a run of the marker value, then a run of its
// own value, so it cannot be mistaken for one of the speech fixture's recordings.
constexpr uint8_t kMarker = 127;

inline const std::vector<std::string>& ExtraNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all = {"_0",      "_DEL",    "_APFCPO", "_APICPO", "_CPOAPA", "_FALACI",
                                    "_FALDLG", "_VELOC",  "_FON97",  "_FON65",  "dtmf_#",  "dtmf_X",
                                    "QBSIM"};
    for (char d = '0'; d <= '9'; ++d) all.push_back(std::string("dtmf_") + d);
    const auto& known = speech_testing::RecordingNames();
    for (int code = 32; code <= 126; ++code) {
      const std::string name = "_" + std::to_string(code);
      if (std::find(known.begin(), known.end(), name) == known.end()) all.push_back(name);
    }
    return all;
  }();
  return names;
}

inline std::string ExtraRecording(size_t index) {
  return speech_testing::Wave(std::string(10, static_cast<char>(kMarker)) +
                              std::string(20, static_cast<char>(index + 1)) + "\x80");
}

inline bool IsBeep(const std::vector<uint8_t>& bytes) {
  static constexpr uint8_t kCycle[8] = {128, 112, 96, 80, 64, 80, 96, 112};
  return bytes.size() == 512 && std::equal(kCycle, kCycle + 8, bytes.begin());
}

inline std::string Heard(const std::vector<uint8_t>& bytes) {
  if (IsBeep(bytes)) return "beep";
  if (bytes.size() != 0 && bytes[0] != kMarker && std::find(bytes.begin(), bytes.end(), kMarker) == bytes.end()) {
    return speech_testing::DecodeBlock(bytes);  // the speech fixture's recordings, clicks
  }
  std::string names;
  size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] != kMarker) {
      ++i;
      continue;
    }
    while (i < bytes.size() && bytes[i] == kMarker) ++i;
    if (i == bytes.size()) break;
    const uint8_t value = bytes[i];
    while (i < bytes.size() && bytes[i] == value) ++i;
    if (!names.empty()) names += '+';
    names += value >= 1 && value <= ExtraNames().size() ? ExtraNames()[value - 1] : "?";
  }
  return names;
}

// Steps the test scripts; each runs when the program next waits without limit and no message
// is waiting. A step may press a key or look at the screen.
inline std::deque<std::function<void()>> script;

inline void ScriptedPoll(int timeoutMs) {
  if (timeoutMs > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, 5)));
    return;
  }
  if (timeoutMs == 0 || platform::PendingMessageCount() > 0) return;
  if (script.empty()) {
    std::fprintf(stderr, "editor test: the program waits for a key the script does not have\n");
    std::abort();
  }
  std::function<void()> step = std::move(script.front());
  script.pop_front();
  step();
}

class EditorTest : public SpeechTest {
 protected:
  void SetUp() override {
    SpeechTest::SetUp();
    const auto& names = ExtraNames();
    if (speech_testing::RecordingNames().size() >= kMarker) FAIL() << "recording values overlap the marker";
    for (size_t i = 0; i < names.size(); ++i) {
      const bool message = names[i].starts_with("QB");
      settings_.dir().Write((message ? "som/tavirel/" : "som/letras/") + names[i] + ".wav", ExtraRecording(i));
    }
    script.clear();
    console::InitConsole();  // the headless back end registers its input hooks here; ours replace them
    platform::SetInputHooks(&ScriptedPoll, nullptr);
    HearEverything();
    savedEcho_ = speech::EchoTyping;
    speech::EchoTyping = true;
  }
  void TearDown() override {
    script.clear();
    speech::EchoTyping = savedEcho_;
    SpeechTest::TearDown();
  }

  static void HearEverything() {
    platform::CaptureOnQueue([](size_t blockNumber) {
      speech_testing::eventLog.events.push_back(Heard(platform::CapturedAudio().blocks[blockNumber].bytes));
    });
  }

  // Each character typed on its own, as a key stroke (see HeadlessType).
  static void Type(std::string_view text) {
    for (char c : text) script.push_back([c] { platform::HeadlessType(std::string(1, c)); });
  }
  static void Press(uint32_t virtualKey, uint32_t modifiers = 0, uint8_t character = 0) {
    script.push_back([=] { platform::HeadlessPress(virtualKey, modifiers, character); });
  }
  static void Char(uint8_t character, uint32_t modifiers = 0) {
    script.push_back([=] { platform::HeadlessChar(character, modifiers); });
  }
  static void Then(std::function<void()> look) { script.push_back(std::move(look)); }

  bool savedEcho_ = true;
};

namespace vk = platform::vk;
constexpr uint32_t kShift = platform::kModShift;
constexpr uint32_t kCtrl = platform::kModCtrl;
constexpr uint32_t kAlt = platform::kModAlt;
constexpr uint32_t kF2 = vk::kF1 + 1;
constexpr uint32_t kF8 = vk::kF1 + 7;
constexpr uint32_t kF9 = vk::kF1 + 8;

}  // namespace editor_testing
