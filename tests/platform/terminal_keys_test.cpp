// Terminal bytes to key events, and on through the console to the bytes of the key queue.
#include "platform/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/keyboard.h"
#include "platform/backend.h"
#include "platform/headless_backend.h"
#include "platform/messages.h"

namespace {

using platform::TerminalKeyDecoder;
using platform::TerminalKeyEvent;
namespace vk = platform::vk;
using Events = std::vector<TerminalKeyEvent>;

constexpr uint32_t kShift = platform::kModShift;
constexpr uint32_t kCtrl = platform::kModCtrl;
constexpr uint32_t kAlt = platform::kModAlt;

TerminalKeyEvent Key(uint32_t code, uint32_t modifiers = 0) { return {TerminalKeyEvent::kKeyDown, code, modifiers}; }
TerminalKeyEvent Char(uint32_t code, uint32_t modifiers = 0) { return {TerminalKeyEvent::kChar, code, modifiers}; }

Events Decode(const std::string& bytes) {
  TerminalKeyDecoder decoder;
  Events events;
  decoder.Feed(bytes, events);
  decoder.Timeout(events);
  return events;
}

TEST(TerminalKeyDecoder, EscapeSequencesOfCommonTerminals) {
  struct Case {
    const char* bytes;
    TerminalKeyEvent event;
  } cases[] = {
      {"\x1b[A", Key(vk::kUp)},          {"\x1b[B", Key(vk::kDown)},         {"\x1b[C", Key(vk::kRight)},
      {"\x1b[D", Key(vk::kLeft)},        {"\x1bOA", Key(vk::kUp)},           {"\x1bOD", Key(vk::kLeft)},
      {"\x1b[H", Key(vk::kHome)},        {"\x1b[F", Key(vk::kEnd)},          {"\x1bOH", Key(vk::kHome)},
      {"\x1bOF", Key(vk::kEnd)},         {"\x1b[1~", Key(vk::kHome)},        {"\x1b[4~", Key(vk::kEnd)},
      {"\x1b[7~", Key(vk::kHome)},       {"\x1b[8~", Key(vk::kEnd)},         {"\x1b[2~", Key(vk::kInsert)},
      {"\x1b[3~", Key(vk::kDelete)},     {"\x1b[5~", Key(vk::kPrior)},       {"\x1b[6~", Key(vk::kNext)},
      {"\x1bOP", Key(vk::kF1)},          {"\x1bOQ", Key(vk::kF1 + 1)},       {"\x1bOR", Key(vk::kF1 + 2)},
      {"\x1bOS", Key(vk::kF1 + 3)},      {"\x1b[11~", Key(vk::kF1)},         {"\x1b[14~", Key(vk::kF1 + 3)},
      {"\x1b[15~", Key(vk::kF1 + 4)},    {"\x1b[17~", Key(vk::kF1 + 5)},     {"\x1b[18~", Key(vk::kF1 + 6)},
      {"\x1b[19~", Key(vk::kF1 + 7)},    {"\x1b[20~", Key(vk::kF1 + 8)},     {"\x1b[21~", Key(vk::kF10)},
      {"\x1b[23~", Key(vk::kF11)},       {"\x1b[24~", Key(vk::kF12)},        {"\x1b[[A", Key(vk::kF1)},
      {"\x1b[[E", Key(vk::kF1 + 4)},
      // Modifiers: 2 Shift, 3 Alt, 5 Ctrl, 7 Ctrl+Alt, 9 Meta (as Alt).
      {"\x1b[1;2P", Key(vk::kF1, kShift)},       {"\x1b[1;5A", Key(vk::kUp, kCtrl)},
      {"\x1b[1;3D", Key(vk::kLeft, kAlt)},       {"\x1b[15;5~", Key(vk::kF1 + 4, kCtrl)},
      {"\x1b[2;2~", Key(vk::kInsert, kShift)},   {"\x1b[23;7~", Key(vk::kF11, kCtrl | kAlt)},
      {"\x1b[5;5~", Key(vk::kPrior, kCtrl)},     {"\x1bO2Q", Key(vk::kF1 + 1, kShift)},
      {"\x1b[1;9C", Key(vk::kRight, kAlt)},      {"\x1b\x1b[D", Key(vk::kLeft, kAlt)},
      {"\x1b[Z", Char(9, kShift)},
      // Alt with a character.
      {"\x1bq", Key('Q', kAlt)},                 {"\x1bQ", Key('Q', kAlt | kShift)},
      {"\x1b" "7", Key('7', kAlt)},              {"\x1b\x11", Key('Q', kAlt | kCtrl)},
      {"\x1b\x7f", Key(vk::kBack, kAlt)},        {"\x1b\r", Key(vk::kReturn, kAlt)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.bytes), Events{c.event}) << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(TerminalKeyDecoder, ControlBytesAndText) {
  struct Case {
    std::string bytes;
    Events events;
  } cases[] = {
      {"\r", {Char(13)}},
      {"\n", {Char(13, kCtrl)}},
      {"\x7f", {Char(8)}},
      {"\x08", {Char(8, kCtrl)}},
      {"\t", {Char(9)}},
      {"\x03", {Char(3, kCtrl)}},
      {"\x1c", {Char(28, kCtrl)}},
      {"\x1a", {Char(26, kCtrl)}},
      {"\x12", {Key(vk::kF1 + 8, kAlt | kCtrl)}},  // Ctrl+R: the screen review's key
      {std::string("\0", 1), {}},
      {"aZ", {Char('a'), Char('Z', kShift)}},
      {"\xC3\xA7\xC3\x83", {Char(0xE7), Char(0xC3)}},
      {"\xE2\x82\xAC", {Char(0x80)}},
      {"\xE2\x86\x92", {Char('?')}},  // no Windows-1252 form
      {"\xA7x", {Char('x')}},         // a stray continuation byte is dropped
      {"\x1b", {Char(27)}},
      {"\x1b\x1b", {Char(27), Char(27)}},
      {"\x1b[?1;2c", {}},              // a terminal's report, not a key
      {"\x1b[99~", {}},
      {"\x1b[200~", {}},
      {"\x1b[1;5X", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.bytes), c.events) << testing::PrintToString(c.bytes);
  }
}

TEST(TerminalKeyDecoder, SequencesSplitAcrossReadsWaitForTheirEnd) {
  TerminalKeyDecoder decoder;
  Events events;
  decoder.Feed("a\x1b", events);
  EXPECT_EQ(events, Events{Char('a')});
  EXPECT_TRUE(decoder.Pending());
  decoder.Feed("[1", events);
  decoder.Feed(";5", events);
  EXPECT_EQ(events.size(), 1u);
  decoder.Feed("C\xC3", events);
  EXPECT_EQ(events, (Events{Char('a'), Key(vk::kRight, kCtrl)}));
  decoder.Feed("\xA9", events);
  EXPECT_EQ(events.back(), Char(0xE9));
  EXPECT_FALSE(decoder.Pending());
  // An unfinished sequence that times out is dropped, a lone Esc is the Esc key.
  events.clear();
  decoder.Feed("\x1b[1;", events);
  decoder.Timeout(events);
  EXPECT_EQ(events, Events{});
  decoder.Feed("\x1b", events);
  decoder.Timeout(events);
  EXPECT_EQ(events, Events{Char(27)});
}

// What the key queue receives for what the terminal sends.
TEST(TerminalKeys, ReachTheKeyQueueAsTheKeyboardsWould) {
  struct Case {
    std::string bytes;
    std::vector<int> queued;
  } cases[] = {
      {"\x1b[15;5~", {0, 98}},  {"\x1b[1;3D", {0, 75}},  {"\x1bq", {}},          {"\x03", {3}},
      {"\x1c", {28}},           {"\x7f", {8}},           {"\x08", {127}},        {"\n", {10}},
      {"\r", {13}},             {"\x1b[2;2~", {0, 254}}, {"\x1b[2;5~", {0, 255}}, {"\x1b[3;5~", {0, 83}},
      {"\x1b[5;5~", {0, 132}},  {"\x1bOP", {0, 59}},     {"\x1b[21~", {}},       {"\xC3\xA1", {0xE1}},
      {"\x1b\x11", {0, 16}},    {"\x1b", {27}},         {"\x12", {0, 102}},
  };
  platform::UseHeadlessBackend();
  console::ResetConsole();
  console::InitConsole();
  for (const Case& c : cases) {
    for (const TerminalKeyEvent& event : Decode(c.bytes)) {
      if (event.type == TerminalKeyEvent::kChar) {
        platform::HeadlessChar(static_cast<uint8_t>(event.code), event.modifiers);
      } else {
        platform::PostKeyDown(event.code, event.modifiers);
      }
    }
    std::vector<int> queued;
    while (console::KeyPressed()) queued.push_back(console::ReadKey());
    EXPECT_EQ(queued, c.queued) << testing::PrintToString(c.bytes);
  }
  console::ResetConsole();
}

}  // namespace
