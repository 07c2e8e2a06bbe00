// The key queue, the key codes and the message pumps every wait is built on.
#pragma once
#include <cstdint>

namespace console {

bool KeyPressed();
uint8_t ReadKey();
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
