// The key queue, the key codes, six-key Braille input and the message pumps.
#include "console/keyboard.h"

#include <array>
#include <chrono>
#include <thread>

#include "console/braille.h"
#include "console/console.h"
#include "console/internal.h"
#include "console/key_codes.h"
#include "console/text.h"
#include "console/tone.h"
#include "platform/backend.h"
#include "platform/messages.h"

namespace console {
namespace {

namespace vk = platform::vk;
namespace code = keycode;

// Platform messages become bytes in one small queue, which the program empties from the front.
// KeyPressed, ReadKey and Delay run the pump; it hands messages to Dispatch, which calls back into
// the handlers in the internal namespace below, and these append to the queue. Without a pump no
// key arrives. In Braille modes 1 and 2 the home-row letters and the space bar build a chord
// instead, and releasing its last key yields one character. Queue, chord and modifiers live in
// keys without a lock, so pumps and readers belong on one thread.
constexpr int kQueueSize = 64;

struct ExtendedKey {
  uint32_t virtualKey;
  uint8_t code;
  uint8_t ctrlCode;
};

// Searched in order by HandleKeyDown; a key that is absent queues nothing. Delete has the same
// code with and without Ctrl.
constexpr ExtendedKey kExtendedKeys[] = {
    {vk::kF1 + 0, code::kF1, code::kCtrlF1},       {vk::kF1 + 1, code::kF2, code::kCtrlF2},
    {vk::kF1 + 2, code::kF3, code::kCtrlF3},       {vk::kF1 + 3, code::kF4, code::kCtrlF4},
    {vk::kF1 + 4, code::kF5, code::kCtrlF5},       {vk::kF1 + 5, code::kF6, code::kCtrlF6},
    {vk::kF1 + 6, code::kF7, code::kCtrlF7},       {vk::kF1 + 7, code::kF8, code::kCtrlF8},
    {vk::kF1 + 8, code::kF9, code::kCtrlF9},       {vk::kF1 + 9, code::kF10, code::kCtrlF10},
    {vk::kF11, code::kF11, code::kCtrlF11},        {vk::kF12, code::kF12, code::kCtrlF12},
    {vk::kInsert, code::kInsert, code::kCtrlInsert}, {vk::kDelete, code::kDelete, code::kDelete},
    {vk::kHome, code::kHome, code::kCtrlHome},     {vk::kEnd, code::kEnd, code::kCtrlEnd},
    {vk::kPrior, code::kPageUp, code::kCtrlPageUp}, {vk::kNext, code::kPageDown, code::kCtrlPageDown},
    {vk::kUp, code::kUp, code::kCtrlUp},           {vk::kDown, code::kDown, code::kCtrlDown},
    {vk::kLeft, code::kLeft, code::kCtrlLeft},     {vk::kRight, code::kRight, code::kCtrlRight},
};

// Alt + A ... Z, then Alt + 0 ... 9.
constexpr uint8_t kAltLetterCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                         49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
// Indexed by the digit, so Alt+0 comes first although its code is the highest: '0' gives 129, '7'
// gives 126.
constexpr uint8_t kAltDigitCodes[10] = {129, 120, 121, 122, 123, 124, 125, 126, 127, 128};

// The Braille cell of each six-dot pattern (dot 1 = bit 0 ... dot 6 = bit 5).
struct BrailleEntry {
  const char* dots;
  uint8_t character;
};
constexpr BrailleEntry kBrailleEntries[] = {
    {"", ' '},         {"1", 'a'},       {"2", ','},       {"12", 'b'},      {"3", '\''},
    {"13", 'k'},       {"23", ';'},      {"123", 'l'},     {"6", 0xFD},      {"16", 0xE2},
    {"26", '?'},       {"126", 0xEA},    {"36", '-'},      {"136", 'u'},     {"236", '"'},
    {"1236", 'v'},     {"4", '^'},       {"14", 'c'},      {"24", 'i'},      {"124", 'f'},
    {"34", 0xED},      {"134", 'm'},     {"234", 's'},     {"1234", 'p'},    {"46", '{'},
    {"146", 0xEE},     {"246", 0xF5},    {"1246", 0xE0},   {"346", 0xF3},    {"1346", 'x'},
    {"2346", 0xE8},    {"12346", 0xE7},  {"5", '~'},       {"15", 'e'},      {"25", ':'},
    {"125", 'h'},      {"35", '*'},      {"135", 'o'},     {"235", '!'},     {"1235", 'r'},
    {"56", '$'},       {"156", 0xFB},    {"256", 0xFF},    {"1256", 0xFC},   {"356", '}'},
    {"1356", 'z'},     {"2356", '='},    {"12356", 0xE1},  {"45", 0xAC},     {"145", 'd'},
    {"245", 'j'},      {"1245", 'g'},    {"345", 0xE3},    {"1345", 'n'},    {"2345", 't'},
    {"12345", 'q'},    {"456", '_'},     {"1456", 0xF4},   {"2456", 'w'},    {"12456", 0xEF},
    {"3456", '#'},     {"13456", 'y'},   {"23456", 0xFA},  {"123456", 0xE9},
};

// Turns the dot strings into an array indexed by bit pattern, at compile time. "126" sets bits 0,
// 1 and 5, so its character lands at index 35; the empty string lands at 0.
constexpr std::array<uint8_t, 64> MakeBrailleTable() {
  std::array<uint8_t, 64> table{};
  for (const BrailleEntry& entry : kBrailleEntries) {
    int bits = 0;
    for (const char* d = entry.dots; *d; ++d) bits |= 1 << (*d - '1');
    table[static_cast<size_t>(bits)] = entry.character;
  }
  return table;
}
constexpr std::array<uint8_t, 64> kBrailleTable = MakeBrailleTable();
static_assert(kBrailleTable[0b11] == 'b' && kBrailleTable[0b111111] == 0xE9);

// Lies above the six dot bits, so a chord with the space bar is still looked up in the 64-entry
// table after masking with 63.
constexpr uint8_t kSpaceBit = 64;

// The left hand has dots 1 to 3 from the index finger outwards (F, D, S), the right hand dots 4 to
// 6 (J, K, L). F with D gives 1 + 2 = 3, the pattern of 'b'. Other keys give 0 and take no part in
// a chord.
uint8_t ChordBit(uint32_t virtualKey) {
  switch (virtualKey) {
    case 'F': return 1;
    case 'D': return 2;
    case 'S': return 4;
    case 'J': return 8;
    case 'K': return 16;
    case 'L': return 32;
    case vk::kSpace: return kSpaceBit;
    default: return 0;
  }
}

struct KeyboardState {
  std::array<uint8_t, kQueueSize> queue{};
  // The first count bytes of queue are valid, the oldest at index 0.
  int count = 0;
  bool waiting = false;
  uint32_t modifiers = 0;  // of the key event handled last
  int brailleMode = 0;
  // Keys pressed since the chord began; they stay set when released, until the character is made.
  uint8_t chord = 0;
  // Chord keys that are still down; the chord ends when this reaches 0.
  uint8_t held = 0;
  bool insertHeld = false;  // in a back end that reports key releases: Insert is down now
  // Set by one capital sign for the next character; a second sign while it is set turns on
  // capitalsLocked, which lasts until ClearSigns.
  bool capitalPending = false;
  bool capitalsLocked = false;
  bool numberMode = false;
};
KeyboardState keys;

struct ToneHooks {
  ToneStartProc start = nullptr;
  ToneStopProc stop = nullptr;
};
ToneHooks tones;

// Checks no bounds: callers make sure there is room for one byte, or for two before QueueExtended,
// so that a 0 is not queued without its code.
void Queue(uint8_t byte) { keys.queue[static_cast<size_t>(keys.count++)] = byte; }

void QueueExtended(uint8_t code) {
  Queue(0);
  Queue(code);
}

void ClearSigns() {
  keys.capitalPending = false;
  keys.capitalsLocked = false;
  keys.numberMode = false;
}

// Blocks for 200 ms, and the Delay inside pumps messages, so key handlers can run before the tone
// stops.
void Sound(int frequency) {
  StartTone(frequency);
  Delay(200);
  StopTone();
}

// The capital and number signs of mode 2. Returns false when the chord's character is a sign
// and is consumed.
bool ApplySigns(uint8_t& c) {
  // Digits replace letters before capitals are applied: after '#', 'a' to 'i' become '1' to '9'
  // and 'j' becomes '0', so '#', 'a', 'j' types "10". The mode lasts until '~', which is itself
  // still typed, or until ClearSigns.
  if (keys.numberMode) {
    if (c == '\'') {
      c = '.';
    } else if (c >= 'a' && c <= 'i') {
      c = static_cast<uint8_t>('1' + (c - 'a'));
    } else if (c == 'j') {
      c = '0';
    } else if (c == '~') {
      keys.numberMode = false;
    }
  }
  if (keys.capitalPending || keys.capitalsLocked) c = UpperAscii(c);
  if (c == '#') {
    keys.numberMode = true;
    return false;
  }
  if (c == '{') {
    // The first '{' finds nothing pending and capitalizes one character; a second directly after
    // it locks capitals.
    if (keys.capitalPending) keys.capitalsLocked = true;
    keys.capitalPending = true;
    return false;
  }
  keys.capitalPending = false;
  return true;
}

void Pump() {
  platform::Message message;
  while (platform::PeekMessage(message)) {
    // Tested before Dispatch, which drops messages once the window ignores them; a quit must end
    // the program even then.
    if (message.id == platform::kMsgQuit) TerminateConsole();
    internal::Dispatch(message);
  }
  // Once after the whole batch, so the display shows the final state and not the steps between.
  internal::RefreshBraille();
}

void QueueCharacter(uint8_t c, uint32_t modifiers) {
  // A character that finds the queue full is dropped; what is already queued stays.
  if (keys.count >= kQueueSize) return;
  const bool ctrl = modifiers & platform::kModCtrl;
  if (c == code::kBackspace && ctrl) c = code::kCtrlBackspace;
  if (c == code::kEnter && ctrl) c = code::kCtrlEnter;
  Queue(c);
}

}  // namespace

// Not a mere test: it pumps first, so handlers run and the program may end inside this call.
bool KeyPressed() {
  InitConsole();
  PumpMessages();
  return keys.count > 0;
}

// Empties the queue and discards the other keys. Reading whole events keeps the code after a 0
// from being taken for Esc.
bool EscapeTyped() {
  bool escape = false;
  while (KeyPressed()) {
    if (ReadKeyEvent().key == code::kEsc) escape = true;
  }
  return escape;
}

uint8_t ReadKey() {
  if (!KeyPressed()) {
    keys.waiting = true;
    if (ConsoleHasFocus()) internal::ShowCaret();
    do {
      // Sleeps until a message arrives, but not every message queues a key (a repaint or a sound's
      // end does not), hence the loop.
      platform::WaitMessage();
    } while (!KeyPressed());
    if (ConsoleHasFocus()) internal::HideCaret();
    keys.waiting = false;
  }
  const uint8_t byte = keys.queue[0];
  --keys.count;
  // Moves the rest down one place to keep the oldest byte at index 0; with at most 64 bytes this
  // costs little.
  for (int i = 0; i < keys.count; ++i) keys.queue[static_cast<size_t>(i)] = keys.queue[static_cast<size_t>(i + 1)];
  return byte;
}

// Keeps the two bytes of an extended key together; a caller that used ReadKey alone would have to
// fetch the second byte itself.
KeyEvent ReadKeyEvent() {
  KeyEvent event;
  event.key = ReadKey();
  if (event.key == 0) event.extended = ReadKey();
  return event;
}

bool IsBrowserKey(const KeyEvent& event) {
  return event.key == code::kCtrlEnter || (event.key == 0 && event.extended == code::kAltEnter);
}

bool CtrlEnterArrives() {
  const platform::ConsoleBackend* backend = platform::Backend();
  return !backend || backend->Kind() != platform::BackendKind::kTerminal;
}

void PumpMessages() { Pump(); }

// Sleeps first and pumps afterwards, so messages that arrive meanwhile wait for the full time.
void Delay(unsigned milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  PumpMessages();
  Pump();  // the console's own messages; with one window these are the same
}

// These three report the modifiers of the key message handled last, not the keyboard at this
// moment; they change only through a pump.
bool ShiftDown() { return keys.modifiers & platform::kModShift; }
bool AltDown() { return keys.modifiers & platform::kModAlt; }
bool CtrlDown() { return keys.modifiers & platform::kModCtrl; }

void SetBrailleMode(int mode) {
  // Makes the Ctrl+Alt+F11 step go 0, 1, 2, 1, 2: mode 0 is reached through Ctrl+Alt+F12.
  if (mode > 2) mode = 1;
  if (mode < 0) mode = 0;
  platform::ConsoleBackend* backend = platform::Backend();
  // Chords need key releases; a back end without them (the terminal) stays in mode 0 so the
  // keyboard is not silenced.
  if (mode != 0 && backend && !backend->ReportsKeyUp()) return;
  const int previous = keys.brailleMode;
  if (mode == 0) {
    keys.chord = keys.held = 0;
    ClearSigns();
    if (previous != 0) Sound(100);
  } else if (mode == 1) {
    Sound(800);
    Sound(1600);
  } else {
    Sound(800);
    Sound(400);
  }
  // Stored after the tones, so keys pumped while they sound are still handled in the previous
  // mode.
  keys.brailleMode = mode;
}

int BrailleMode() { return keys.brailleMode; }

// Each hook is tested on its own when used; nullptr brings back the built-in tone for that half,
// so set both or neither.
void SetToneHooks(ToneStartProc start, ToneStopProc stop) {
  tones.start = start;
  tones.stop = stop;
}

void StartTone(int frequency) {
  if (tones.start) {
    tones.start(frequency);
  } else {
    PlayToneImage(frequency);
  }
}

void StopTone() {
  if (tones.stop) {
    tones.stop();
  } else {
    StopToneImage();
  }
}

namespace internal {

void RememberModifiers(uint32_t modifiers) { keys.modifiers = modifiers; }

void HandleChar(uint8_t c, uint32_t modifiers) {
  // In the Braille modes these keys were already taken as chord keys on their way down, and their
  // characters would be typed a second time. Digits, punctuation and control characters pass.
  if (keys.brailleMode != 0 && (c == ' ' || IsAsciiLetter(c))) return;
  QueueCharacter(c, modifiers);
}

void HandleBrailleChar(uint8_t c, uint32_t modifiers) { QueueCharacter(c, modifiers); }

void QueueRoutingKey() {
  if (keys.count <= kQueueSize - 2) QueueExtended(code::kBrailleRouting);
}

void HandleKeyDown(uint32_t v, uint32_t modifiers) {
  const bool ctrl = modifiers & platform::kModCtrl;
  const bool alt = modifiers & platform::kModAlt;
  const bool shift = modifiers & platform::kModShift;
  if (v == vk::kCancel) TerminateConsole();  // Ctrl+Break
  // Alt combinations come before the chord test, so Alt with a letter still works in the Braille
  // modes.
  if (alt) {
    if (ctrl && v == vk::kF12) {
      SetBrailleMode(0);
      return;
    }
    if (ctrl && v == vk::kF11) {
      SetBrailleMode(keys.brailleMode + 1);
      return;
    }
    if (v == vk::kReturn) {
      if (keys.count <= kQueueSize - 2) QueueExtended(code::kAltEnter);
      return;
    }
    if (v >= 'A' && v <= 'Z') {
      if (keys.count <= kQueueSize - 2) QueueExtended(kAltLetterCodes[v - 'A']);
      return;
    }
    if (v >= '0' && v <= '9') {
      if (keys.count <= kQueueSize - 2) QueueExtended(kAltDigitCodes[v - '0']);
      return;
    }
  }
  // With Ctrl held the letters stay out of the chord, so Ctrl shortcuts keep working while Braille
  // input is on.
  if (!ctrl && keys.brailleMode != 0) {
    if (uint8_t bit = ChordBit(v)) {
      keys.chord |= bit;
      keys.held |= bit;
      return;
    }
  }
  // From here on each key needs two places, so the last one free is not enough.
  if (keys.count > kQueueSize - 2) return;
  // Insert held as a screen reader's key: with the down arrow it reads to the end. Only where
  // releases arrive (the window); a terminal never says Insert was let go.
  if (v == vk::kInsert && !ctrl && !shift) {
    const platform::ConsoleBackend* backend = platform::Backend();
    // Insert also goes on to queue its own code below; the flag only changes what a following down
    // arrow means.
    keys.insertHeld = backend && backend->ReportsKeyUp();
  } else if (v == vk::kDown && keys.insertHeld && !ctrl && !alt && !shift) {
    QueueExtended(code::kInsertDown);
    return;
  }
  for (const ExtendedKey& key : kExtendedKeys) {
    if (key.virtualKey != v) continue;
    if (ctrl) {
      QueueExtended(key.ctrlCode);
    } else if (v == vk::kInsert && shift) {
      QueueExtended(code::kShiftInsert);
    } else {
      QueueExtended(key.code);
    }
    return;
  }
}

bool HandleKeyUp(uint32_t v, uint32_t modifiers) {
  // Before the mode test, because Insert must be let go in mode 0 too.
  if (v == vk::kInsert) keys.insertHeld = false;
  if (keys.brailleMode == 0) return false;
  const bool letter = v >= 'A' && v <= 'Z';
  if ((modifiers & platform::kModCtrl) || (v != vk::kSpace && !letter)) {
    ClearSigns();
    return false;
  }
  // A chord may be released in any order. F down, D down, F up leaves held at 2 and queues
  // nothing; D up makes it 0, and chord, still 3, gives 'b'.
  keys.held &= static_cast<uint8_t>(~ChordBit(v));
  if (keys.held != 0) return true;

  uint8_t c;
  bool queue = true;
  if (keys.chord & kSpaceBit) {
    ClearSigns();
    // Space with dots makes a control character from the low five bits: space with F, S and J
    // (dots 1, 3, 4) finds 'm', 109, and 109 & 31 = 13, Enter. Space alone is a plain space.
    c = keys.chord == kSpaceBit ? ' ' : static_cast<uint8_t>(kBrailleTable[keys.chord & 63] & 31);
  } else {
    c = kBrailleTable[keys.chord & 63];
    if (keys.brailleMode == 2) queue = ApplySigns(c);
  }
  if (queue && keys.count <= kQueueSize - 1) Queue(c);
  // Also cleared when a sign was consumed or the queue was full; otherwise its dots would join the
  // next chord.
  keys.chord = 0;
  return true;
}

bool ReadKeyWaiting() { return keys.waiting; }

// Drops unread keys and the tone hooks as well, and leaves Braille mode without the tone that
// SetBrailleMode(0) sounds.
void ResetKeyboard() {
  keys = KeyboardState{};
  tones = ToneHooks{};
}

}  // namespace internal

}  // namespace console
