/*
 * Turns SDL's view of a key into the numbers a PC keyboard message carries, by pure functions that
 * keep no state between calls. The virtual key found from scancode, keycode and modifiers is also
 * an input for the control-character step, while text from the layout goes through its own filter.
 * The two character functions cover different keys: one answers for keys that give no text, the
 * other decides whether reported text counts. Modifier bits and both character functions share one
 * test for AltGr.
 */
#include "platform/window_backend_keys.h"

#include <SDL.h>

#include "platform/backend.h"
#include "platform/messages.h"

namespace platform {
namespace {

// Right Alt counts as AltGr on every layout, even one without an AltGr layer. KMOD_RALT is also
// part of KMOD_ALT, so callers must ask this before they treat Alt as plain Alt.
bool AltGr(uint16_t mod) { return (mod & (KMOD_MODE | KMOD_RALT)) != 0; }

struct ScancodeKey {
  int scancode;
  uint32_t virtualKey;
};

// Keys by their place on the keyboard. Letters come from the layout first (below).
constexpr ScancodeKey kScancodeKeys[] = {
    {SDL_SCANCODE_RETURN, vk::kReturn},    {SDL_SCANCODE_KP_ENTER, vk::kReturn},
    {SDL_SCANCODE_ESCAPE, vk::kEscape},    {SDL_SCANCODE_BACKSPACE, vk::kBack},
    {SDL_SCANCODE_TAB, vk::kTab},          {SDL_SCANCODE_SPACE, vk::kSpace},
    {SDL_SCANCODE_INSERT, vk::kInsert},    {SDL_SCANCODE_DELETE, vk::kDelete},
    {SDL_SCANCODE_HOME, vk::kHome},        {SDL_SCANCODE_END, vk::kEnd},
    {SDL_SCANCODE_PAGEUP, vk::kPrior},     {SDL_SCANCODE_PAGEDOWN, vk::kNext},
    {SDL_SCANCODE_LEFT, vk::kLeft},        {SDL_SCANCODE_RIGHT, vk::kRight},
    {SDL_SCANCODE_UP, vk::kUp},            {SDL_SCANCODE_DOWN, vk::kDown},
    {SDL_SCANCODE_LSHIFT, vk::kShift},     {SDL_SCANCODE_RSHIFT, vk::kShift},
    {SDL_SCANCODE_LCTRL, vk::kControl},    {SDL_SCANCODE_RCTRL, vk::kControl},
    {SDL_SCANCODE_LALT, vk::kMenu},        {SDL_SCANCODE_RALT, vk::kMenu},
    {SDL_SCANCODE_LGUI, 0x5B},             {SDL_SCANCODE_RGUI, 0x5C},
    {SDL_SCANCODE_APPLICATION, 0x5D},      {SDL_SCANCODE_CAPSLOCK, 0x14},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90},     {SDL_SCANCODE_SCROLLLOCK, 0x91},
    {SDL_SCANCODE_PRINTSCREEN, 0x2C},      {SDL_SCANCODE_KP_DIVIDE, 0x6F},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A},      {SDL_SCANCODE_KP_MINUS, 0x6D},
    {SDL_SCANCODE_KP_PLUS, 0x6B},          {SDL_SCANCODE_SEMICOLON, 0xBA},
    {SDL_SCANCODE_EQUALS, 0xBB},           {SDL_SCANCODE_COMMA, 0xBC},
    {SDL_SCANCODE_MINUS, 0xBD},            {SDL_SCANCODE_PERIOD, 0xBE},
    {SDL_SCANCODE_SLASH, 0xBF},            {SDL_SCANCODE_GRAVE, 0xC0},
    {SDL_SCANCODE_INTERNATIONAL1, 0xC1},   {SDL_SCANCODE_LEFTBRACKET, 0xDB},
    {SDL_SCANCODE_BACKSLASH, 0xDC},        {SDL_SCANCODE_RIGHTBRACKET, 0xDD},
    {SDL_SCANCODE_APOSTROPHE, 0xDE},       {SDL_SCANCODE_NONUSBACKSLASH, 0xE2},
    {SDL_SCANCODE_NONUSHASH, 0xDC},
};

// The keypad's digits and point: with Num Lock, themselves; without, the navigation keys
// printed on them.
struct KeypadKey {
  int scancode;
  uint32_t withNumLock;
  uint32_t withoutNumLock;
};
constexpr KeypadKey kKeypadKeys[] = {
    {SDL_SCANCODE_KP_0, 0x60, vk::kInsert}, {SDL_SCANCODE_KP_1, 0x61, vk::kEnd},
    {SDL_SCANCODE_KP_2, 0x62, vk::kDown},   {SDL_SCANCODE_KP_3, 0x63, vk::kNext},
    {SDL_SCANCODE_KP_4, 0x64, vk::kLeft},   {SDL_SCANCODE_KP_5, 0x65, 0x0C},
    {SDL_SCANCODE_KP_6, 0x66, vk::kRight},  {SDL_SCANCODE_KP_7, 0x67, vk::kHome},
    {SDL_SCANCODE_KP_8, 0x68, vk::kUp},     {SDL_SCANCODE_KP_9, 0x69, vk::kPrior},
    {SDL_SCANCODE_KP_PERIOD, 0x6E, vk::kDelete},
};

}  // namespace

uint32_t WindowModifierBits(uint16_t mod) {
  uint32_t bits = 0;
  if (mod & KMOD_SHIFT) bits |= kModShift;
  // AltGr sets both bits even when SDL reports no Ctrl: Shift with right Alt gives all three bits.
  if ((mod & KMOD_CTRL) || AltGr(mod)) bits |= kModCtrl;
  if ((mod & KMOD_ALT) || AltGr(mod)) bits |= kModAlt;
  return bits;
}

// The order of the tests matters. A Latin letter in the keycode wins, so the key at SDL_SCANCODE_Q
// gives 'A' on a layout that has 'a' there. On a layout with other letters, such as Cyrillic, the
// keycode falls outside a-z and the key's place decides instead.
uint32_t WindowVirtualKey(int scancode, int keycode, uint16_t mod) {
  if (keycode >= 'a' && keycode <= 'z') return static_cast<uint32_t>(keycode - 'a' + 'A');
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return static_cast<uint32_t>(scancode - SDL_SCANCODE_A + 'A');
  }
  // SDL numbers the digit row 1 to 9 and then 0, so zero needs its own test. Digits go by place: a
  // layout that types '&' on the first key still gives '1'.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
    return static_cast<uint32_t>(scancode - SDL_SCANCODE_1 + '1');
  }
  if (scancode == SDL_SCANCODE_0) return '0';
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
    return static_cast<uint32_t>(scancode - SDL_SCANCODE_F1) + vk::kF1;
  }
  if (scancode == SDL_SCANCODE_PAUSE) return (mod & KMOD_CTRL) ? vk::kCancel : 0x13;
  for (const KeypadKey& key : kKeypadKeys) {
    // Only Num Lock chooses the column; Shift has no say. KP_7 gives 0x67 with it and vk::kHome
    // without.
    if (key.scancode == scancode) return (mod & KMOD_NUM) ? key.withNumLock : key.withoutNumLock;
  }
  for (const ScancodeKey& key : kScancodeKeys) {
    if (key.scancode == scancode) return key.virtualKey;
  }
  return 0;
}

uint8_t WindowControlCharacter(uint32_t virtualKey, int keycode, uint16_t mod) {
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  // Ctrl with left Alt passes this test, so Enter and Backspace still give their characters then;
  // the later test stops letters and brackets for that pair.
  if (AltGr(mod) || (alt && !ctrl)) return 0;  // the AltGr layer, or the system's Alt keys
  switch (virtualKey) {
    case vk::kReturn: return 13;  // with Ctrl the console makes it 10
    case vk::kBack: return 8;     // with Ctrl, 127
    case vk::kTab: return ctrl ? 0 : 9;
    case vk::kEscape: return ctrl ? 0 : 27;
    default: break;
  }
  if (!ctrl || alt) return 0;
  // Ctrl with a letter gives its place in the alphabet: 'C' gives 3, 'Z' gives 26.
  if (virtualKey >= 'A' && virtualKey <= 'Z') return static_cast<uint8_t>(virtualKey - 'A' + 1);
  // Brackets are matched by keycode, so they follow the layout wherever it puts them, unlike the
  // virtual keys for the same signs.
  switch (keycode) {
    case '[': return 27;
    case '\\': return 28;
    case ']': return 29;
    default: return 0;
  }
}

bool WindowTextIsCharacter(std::string_view utf8, int keyKeycode, uint16_t mod) {
  if (utf8.empty()) return false;
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  if (AltGr(mod)) {
    // A layout without an AltGr character for the key gives the key's own character back.
    if (utf8.size() != 1 || keyKeycode <= 0 || keyKeycode >= 128) return true;
    // Letter keycodes are lower case, so the text is lowered before comparing. AltGr on the 'q'
    // key giving "@" is a character; "q" or "Q" from that key is its own letter back and is
    // refused. Text of several bytes, or an unknown keycode, was accepted above without this
    // comparison.
    const char c = utf8[0];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return lower != static_cast<char>(keyKeycode);
  }
  return !ctrl && !alt;
}

}  // namespace platform
