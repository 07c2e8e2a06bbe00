// What the console's own files share: the window procedure, the keyboard handlers and the
// flags the caret depends on. Not for use outside src/console (tests may reach it).
#pragma once
#include <cstdint>

#include "platform/messages.h"

namespace console::internal {

// The window procedure: every message taken by a pump comes here.
void Dispatch(const platform::Message& message);

// Keyboard handlers (the modifier bits of the event).
void HandleChar(uint8_t character, uint32_t modifiers);
void HandleKeyDown(uint32_t virtualKey, uint32_t modifiers);
bool HandleKeyUp(uint32_t virtualKey, uint32_t modifiers);  // false: not taken
void RememberModifiers(uint32_t modifiers);

// True while ReadKey waits for a key.
bool ReadKeyWaiting();
void ShowCaret();
void HideCaret();
void OnFocus(bool gained);
void RepaintAll();
void OnMagnifier(uint32_t message, int x, int y);
void CallWaveDoneHandler(int64_t param1, int64_t param2);
void CallSynthWakeHandler();
// After ConsoleExit the window no longer reacts to anything.
bool WindowIgnoresMessages();

void ResetKeyboard();
void ResetOutput();

// The braille display: written afresh after every pump when what it should show changed.
void RefreshBraille();
void OnBrailleCommand(int64_t command, int64_t argument);
void OnBrailleFocus(bool gained);
void ResetBraille();
// A character typed on the display's braille keyboard (six-key input does not filter it).
void HandleBrailleChar(uint8_t character, uint32_t modifiers);
// Queues 0 and the routing code when there is room for both.
void QueueRoutingKey();
// Grows with every change of the screen's cells.
uint64_t ScreenChanges();

}  // namespace console::internal
