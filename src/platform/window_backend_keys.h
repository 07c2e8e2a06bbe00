// SDL key events turned into the keyboard messages of a PC keyboard: virtual-key codes with
// the Shift/Ctrl/Alt state of the moment, and the character messages that go with them.
// Takes SDL's numbers as plain integers so that callers need no SDL header.
#pragma once
#include <cstdint>
#include <string_view>

namespace platform {

// The modifier bits (messages.h) of an SDL key-modifier state. AltGr counts as Ctrl and Alt
// together, as the PC keyboard reports it.
uint32_t WindowModifierBits(uint16_t sdlMod);

// The virtual-key code of a key (SDL scancode, its keycode in the current layout, modifier
// state); 0 for keys the console has no code for. Letters follow the layout; other keys
// their place on the keyboard. The keypad gives navigation keys while Num Lock is off, and
// Ctrl+Pause is the Break key.
uint32_t WindowVirtualKey(int sdlScancode, int sdlKeycode, uint16_t sdlMod);

// The character message a key down gives by itself, for the keys whose characters text input
// does not report (Enter, Backspace, Tab, Esc, Ctrl with a letter or a bracket); 0: none.
uint8_t WindowControlCharacter(uint32_t virtualKey, int sdlKeycode, uint16_t sdlMod);

// Whether the text that a key gave is a character message. With Ctrl or Alt held only the
// AltGr layer of the layout types characters; with Alt alone the system takes the key.
// keyKeycode is the layout's keycode of the key that gave the text (0: unknown).
bool WindowTextIsCharacter(std::string_view utf8, int keyKeycode, uint16_t sdlMod);

}  // namespace platform
