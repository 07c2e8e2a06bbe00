#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "console/console_fixture.h"
#include "console/keyboard.h"
#include "console/tone.h"
#include "platform/backend.h"

namespace {

using testing_support::ConsoleTest;
namespace vk = platform::vk;
using Bytes = std::vector<int>;

constexpr uint32_t kShift = platform::kModShift;
constexpr uint32_t kCtrl = platform::kModCtrl;
constexpr uint32_t kAlt = platform::kModAlt;

class KeyboardTest : public ConsoleTest {
 protected:
  Bytes Press(uint32_t key, uint32_t modifiers = 0) {
    platform::HeadlessKeyDown(key, modifiers);
    platform::HeadlessKeyUp(key, modifiers);
    return QueuedBytes();
  }
};

TEST_F(KeyboardTest, ExtendedKeysQueueZeroAndTheirCode) {
  struct Case {
    uint32_t key;
    int plain, ctrl;
  } cases[] = {
      {vk::kF1, 59, 94},       {vk::kF1 + 1, 60, 95},  {vk::kF1 + 2, 61, 96},  {vk::kF1 + 3, 62, 97},
      {vk::kF1 + 4, 63, 98},   {vk::kF1 + 5, 64, 99},  {vk::kF1 + 6, 65, 100}, {vk::kF1 + 7, 66, 101},
      {vk::kF1 + 8, 67, 102},  {vk::kF11, 69, 104},    {vk::kF12, 70, 105},    {vk::kInsert, 82, 255},
      {vk::kDelete, 83, 83},   {vk::kHome, 71, 119},   {vk::kEnd, 79, 117},    {vk::kPrior, 73, 132},
      {vk::kNext, 81, 118},    {vk::kUp, 72, 113},     {vk::kDown, 80, 114},   {vk::kLeft, 75, 115},
      {vk::kRight, 77, 116},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Press(c.key), (Bytes{0, c.plain})) << std::hex << c.key;
    EXPECT_EQ(Press(c.key, kCtrl), (Bytes{0, c.ctrl})) << std::hex << c.key;
    // Shift changes nothing but Insert.
    const int shifted = c.key == vk::kInsert ? 254 : c.plain;
    EXPECT_EQ(Press(c.key, kShift), (Bytes{0, shifted})) << std::hex << c.key;
  }
  // F10 is a system key: it queues nothing, with Ctrl it is an ordinary key.
  EXPECT_EQ(Press(vk::kF10), Bytes{});
  EXPECT_EQ(Press(vk::kF10, kCtrl), Bytes{});
}

// Insert held as a screen reader's key: the down arrow under it reads to the end (253) until
// Insert is let go; Insert itself still arrives.
TEST_F(KeyboardTest, DownWhileInsertIsHeldIsItsOwnKey) {
  platform::HeadlessKeyDown(vk::kInsert);
  platform::HeadlessKeyDown(vk::kDown);
  platform::HeadlessKeyUp(vk::kDown);
  EXPECT_EQ(QueuedBytes(), (Bytes{0, 82, 0, 253}));
  EXPECT_EQ(Press(vk::kDown, kShift), (Bytes{0, 80})) << "Shift+Down is not the chord";
  platform::HeadlessKeyUp(vk::kInsert);
  EXPECT_EQ(Press(vk::kDown), (Bytes{0, 80}));
}

TEST_F(KeyboardTest, AltCodesComeWithCtrlAndAltTogether) {
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const int letterCodes[] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                             49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  for (size_t i = 0; i < letters.size(); ++i) {
    EXPECT_EQ(Press(static_cast<uint32_t>(letters[i]), kCtrl | kAlt), (Bytes{0, letterCodes[i]})) << letters[i];
  }
  const int digitCodes[] = {129, 120, 121, 122, 123, 124, 125, 126, 127, 128};
  for (int d = 0; d <= 9; ++d) {
    EXPECT_EQ(Press(vk::k0 + static_cast<uint32_t>(d), kCtrl | kAlt), (Bytes{0, digitCodes[d]})) << d;
  }
  // AltGr+Q gives the Alt code and then whatever character the layout makes of it.
  platform::HeadlessKeyDown('Q', kCtrl | kAlt);
  platform::HeadlessChar('@', kCtrl | kAlt);
  EXPECT_EQ(QueuedBytes(), (Bytes{0, 16, '@'}));
}

TEST_F(KeyboardTest, AltAloneQueuesOnlyLeftAndRight) {
  EXPECT_EQ(Press('A', kAlt), Bytes{});
  EXPECT_EQ(Press('7', kAlt), Bytes{});
  EXPECT_EQ(Press(vk::kUp, kAlt), Bytes{});
  EXPECT_EQ(Press(vk::kLeft, kAlt), (Bytes{0, 75}));
  EXPECT_EQ(Press(vk::kRight, kAlt), (Bytes{0, 77}));
}

TEST_F(KeyboardTest, CharactersAndTheirCtrlForms) {
  struct Case {
    uint8_t character;
    uint32_t modifiers;
    int queued;
  } cases[] = {
      {13, 0, 13},  {13, kCtrl, 10}, {8, 0, 8},       {8, kCtrl, 127}, {27, 0, 27},
      {9, 0, 9},    {3, kCtrl, 3},   {28, kCtrl, 28}, {0xE7, 0, 0xE7}, {'a', kShift, 'a'},
  };
  for (const Case& c : cases) {
    platform::HeadlessChar(c.character, c.modifiers);
    EXPECT_EQ(QueuedBytes(), Bytes{c.queued}) << int(c.character);
  }
}

TEST_F(KeyboardTest, AFullQueueDropsWhatDoesNotFitWhole) {
  for (int i = 0; i < 63; ++i) platform::HeadlessChar('x');
  platform::HeadlessKeyDown(vk::kUp);     // needs two places: dropped
  platform::HeadlessKeyDown('A', kCtrl | kAlt);  // Alt code: dropped as well
  platform::HeadlessChar('y');            // one place: queued
  platform::HeadlessChar('z');            // queue full: dropped
  Bytes bytes = QueuedBytes();
  ASSERT_EQ(bytes.size(), 64u);
  EXPECT_EQ(bytes[62], 'x');
  EXPECT_EQ(bytes[63], 'y');
}

TEST_F(KeyboardTest, ReadKeyTakesBytesInOrderAndRemembersModifiers) {
  platform::HeadlessChar('a', kShift);
  platform::HeadlessKeyDown(vk::kHome);
  EXPECT_EQ(console::ReadKey(), 'a');
  // The modifiers are those of the last event handled by the pump, not of the byte read.
  EXPECT_FALSE(console::ShiftDown());
  EXPECT_EQ(console::ReadKey(), 0);
  EXPECT_EQ(console::ReadKey(), 71);
  platform::HeadlessChar('b', kAlt | kShift);
  console::KeyPressed();
  EXPECT_TRUE(console::ShiftDown());
  EXPECT_TRUE(console::AltDown());
  EXPECT_FALSE(console::CtrlDown());
}

TEST_F(KeyboardTest, WakeUpMessagesDoNotEndAReadKey) {
  console::InitConsole();
  std::thread poster([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    platform::PostMessage({platform::kMsgSpeechWake, 0, 0});
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    platform::PostMessage({platform::kMsgSynthWake, 0, 0});
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    platform::HeadlessChar('k');
  });
  EXPECT_EQ(console::ReadKey(), 'k');
  poster.join();
  EXPECT_FALSE(platform::HeadlessCaretShown());
}

TEST_F(KeyboardTest, CaretIsShownOnlyWhileReadKeyWaitsWithFocus) {
  console::InitConsole();
  console::GotoXY(5, 3);
  std::thread poster([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    platform::HeadlessChar('k');
  });
  // The caret is drawn before the wait starts; the poster only sends the key.
  EXPECT_EQ(console::ReadKey(), 'k');
  poster.join();
  EXPECT_FALSE(platform::HeadlessCaretShown());
  EXPECT_EQ(platform::HeadlessCaretColumn(), 5);
  EXPECT_EQ(platform::HeadlessCaretRow(), 3);

  console::ResetConsole();
  platform::UseHeadlessBackend();
  console::InitConsole();
  platform::HeadlessFocus(false);
  console::PumpMessages();
  std::thread second([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    platform::HeadlessChar('m');
  });
  EXPECT_EQ(console::ReadKey(), 'm');
  second.join();
  EXPECT_EQ(platform::HeadlessCaretColumn(), 1);  // never placed
}

TEST_F(KeyboardTest, DelayQueuesKeysTypedWhileItSleeps) {
  platform::HeadlessType("ok");
  console::Delay(5);
  EXPECT_EQ(QueuedBytes(), (Bytes{'o', 'k'}));
}

int waveCalls = 0;
int64_t waveParams[2];
void OnWaveDone(int64_t p1, int64_t p2) {
  ++waveCalls;
  waveParams[0] = p1;
  waveParams[1] = p2;
}

TEST_F(KeyboardTest, SoundBlockDoneReachesTheRegisteredHandler) {
  waveCalls = 0;
  platform::PostMessage({platform::kMsgWaveDone, 3, 0});  // no handler yet: ignored
  console::PumpMessages();
  console::SetWaveDoneHandler(&OnWaveDone);
  platform::PostMessage({platform::kMsgWaveDone, 2, 7});
  console::PumpMessages();
  EXPECT_EQ(waveCalls, 1);
  EXPECT_EQ(waveParams[0], 2);
  EXPECT_EQ(waveParams[1], 7);
  console::SetWaveDoneHandler(nullptr);
}

TEST_F(KeyboardTest, PaintMessageRedrawsTheWholeGrid) {
  console::WriteText("abc", 3);
  const int before = platform::HeadlessDrawCount();
  platform::PostMessage({platform::kMsgPaint, 0, 0});
  console::PumpMessages();
  EXPECT_EQ(platform::HeadlessDrawCount() - before, 25);  // one run per row
}

// Braille input.

std::vector<int> tonesHeard;
void RecordTone(int frequency) { tonesHeard.push_back(frequency); }
void StopRecordedTone() {}

class BrailleTest : public KeyboardTest {
 protected:
  void SetUp() override {
    KeyboardTest::SetUp();
    console::InitConsole();
    tonesHeard.clear();
    console::SetToneHooks(&RecordTone, &StopRecordedTone);
  }
  // Presses the keys of a chord together and releases them in order.
  void Chord(const std::string& keys) {
    for (char k : keys) platform::HeadlessKeyDown(k == ' ' ? vk::kSpace : static_cast<uint32_t>(k));
    for (char k : keys) platform::HeadlessKeyUp(k == ' ' ? vk::kSpace : static_cast<uint32_t>(k));
  }
  // A chord named by its dots (1-6).
  void Dots(const std::string& dots) {
    static const char kKeyOfDot[] = "FDSJKL";
    std::string keys;
    for (char d : dots) keys += kKeyOfDot[d - '1'];
    Chord(keys);
  }
};

TEST_F(BrailleTest, ModeChangesSoundTheirTones) {
  platform::HeadlessKeyDown(vk::kF12, kCtrl | kAlt);  // already 0: silent
  console::PumpMessages();
  EXPECT_EQ(tonesHeard, std::vector<int>{});
  const struct {
    uint32_t key;
    int mode;
    std::vector<int> tones;
  } steps[] = {
      {vk::kF11, 1, {800, 1600}}, {vk::kF11, 2, {800, 400}}, {vk::kF11, 1, {800, 1600}},
      {vk::kF12, 0, {100}},
  };
  for (const auto& step : steps) {
    tonesHeard.clear();
    platform::HeadlessKeyDown(step.key, kCtrl | kAlt);
    console::PumpMessages();
    EXPECT_EQ(console::BrailleMode(), step.mode);
    EXPECT_EQ(tonesHeard, step.tones);
  }
  EXPECT_EQ(QueuedBytes(), Bytes{});
}

TEST_F(BrailleTest, ModeOneTurnsChordsIntoCharacters) {
  console::SetBrailleMode(1);
  Dots("12");
  Chord(" FD");
  Chord(" ");
  Dots("123456");
  Dots("3456");  // the number sign is an ordinary character in mode 1
  Dots("46");
  EXPECT_EQ(QueuedBytes(), (Bytes{'b', 2, ' ', 0xE9, '#', '{'}));
  // Letters and the space bar typed as characters are dropped; a letter that is not a chord
  // key gives the empty chord, a space, when released.
  platform::HeadlessType("q");
  EXPECT_EQ(QueuedBytes(), Bytes{' '});
  // Other characters and keys still work.
  platform::HeadlessChar('5');
  platform::HeadlessKeyDown(vk::kDown);
  EXPECT_EQ(QueuedBytes(), (Bytes{'5', 0, 80}));
}

TEST_F(BrailleTest, AChordEndsOnlyWhenItsLastKeyIsReleased) {
  console::SetBrailleMode(1);
  platform::HeadlessKeyDown('F');
  platform::HeadlessKeyDown('D');
  platform::HeadlessKeyUp('F');
  EXPECT_EQ(QueuedBytes(), Bytes{});
  platform::HeadlessKeyDown('K');  // joins the chord still held
  platform::HeadlessKeyUp('D');
  platform::HeadlessKeyUp('K');
  EXPECT_EQ(QueuedBytes(), Bytes{'h'});  // dots 1 2 5
}

TEST_F(BrailleTest, ModeTwoReadsCapitalAndNumberSigns) {
  console::SetBrailleMode(2);
  Dots("46");
  Dots("1");
  Dots("12");
  EXPECT_EQ(QueuedBytes(), (Bytes{'A', 'b'}));

  Dots("46");
  Dots("46");
  Dots("1");
  Dots("12");
  EXPECT_EQ(QueuedBytes(), (Bytes{'A', 'B'}));
  Chord(" ");  // the space bar ends locked capitals
  Dots("1");
  EXPECT_EQ(QueuedBytes(), (Bytes{' ', 'a'}));

  Dots("3456");
  Dots("1");
  Dots("12");
  Dots("3");
  Dots("245");
  Dots("5");
  Dots("1");
  EXPECT_EQ(QueuedBytes(), (Bytes{'1', '2', '.', '0', '~', 'a'}));
}

TEST_F(BrailleTest, CtrlOrAnotherKeyClearsTheSigns) {
  console::SetBrailleMode(2);
  Dots("3456");
  platform::HeadlessKeyUp(vk::kShift);  // not a letter key: signs cleared, chord unaffected
  Dots("1");
  Dots("46");
  platform::HeadlessKeyDown('F', kCtrl);  // with Ctrl, F is no chord key
  platform::HeadlessKeyUp('F', kCtrl);
  Dots("1");
  EXPECT_EQ(QueuedBytes(), (Bytes{'a', 'a'}));
}

TEST_F(BrailleTest, ConfiguredModeIsTakenWhenTheWindowOpens) {
  console::ResetConsole();
  platform::UseHeadlessBackend();
  settings_.UserIni("[BRAILLE]\nMODO=2\n");
  console::InitConsole();
  EXPECT_EQ(console::BrailleMode(), 2);
}

}  // namespace
