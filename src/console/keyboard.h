// The key queue, the key codes and the message pumps every wait is built on.
#pragma once
#include <cstdint>

namespace console {

bool KeyPressed();
uint8_t ReadKey();
// One key as the queue gives it: a character, or an extended key's code (console/key_codes.h).
struct KeyEvent {
  uint8_t key = 0;       // the character or control key; 0 for an extended key
  uint8_t extended = 0;  // the extended key's code when key is 0, otherwise 0
};
// ReadKey, and after a 0 the code that always follows it.
KeyEvent ReadKeyEvent();
// The key that opens a page in the desktop's browser: Ctrl+Enter, or Alt+Enter, which a
// terminal sends as Esc then Enter.
bool IsBrowserKey(const KeyEvent& event);
// Whether Ctrl+Enter reaches the program: a terminal sends it as a plain Enter (or nothing), so
// a sentence that names the browser key names Alt+Enter there.
bool CtrlEnterArrives();
// For a wait the user may give up (a page or an answer from the network): takes the keys
// typed so far and tells whether Esc was among them. The other keys are dropped, as the
// beep that ends such a wait drops them.
bool EscapeTyped();
void PumpMessages();
void Delay(unsigned milliseconds);

// The modifier state of the key event handled last (the platform reports it with each
// key event); what the field editor reads as "Shift is down" or "Alt is down".
bool ShiftDown();
bool AltDown();
bool CtrlDown();

// Braille input mode 0, 1 or 2 (sounds its tones).
void SetBrailleMode(int mode);
int BrailleMode();

}  // namespace console
