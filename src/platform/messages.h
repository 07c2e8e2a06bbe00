// The main thread's message queue. Back ends, the audio callback and speech engines post
// messages here; the console's pumps take them out on the main thread.
#pragma once
#include <cstdint>

namespace platform {

// Message numbers follow the console's window messages so the logic above reads the same.
enum MessageId : uint32_t {
  kMsgFocusGained = 7,
  kMsgFocusLost = 8,
  kMsgPaint = 15,        // repaint the whole grid
  kMsgClose = 16,        // close box, Alt+F4, window manager close
  kMsgQuit = 18,         // end as Ctrl+Break does (signals from outside)
  kMsgKeyDown = 256,     // param1 virtual-key code, param2 modifier bits at that moment
  kMsgKeyUp = 257,       // param1 virtual-key code, param2 modifier bits
  kMsgChar = 258,        // param1 Windows-1252 byte, param2 modifier bits
  kMsgSysKeyDown = 260,  // key with Alt alone (and F10); param1 virtual-key code, param2 modifier bits
  kMsgMouseMove = 512,   // param1 x, param2 y in window pixels
  kMsgRightDown = 516,   // param1 x, param2 y
  kMsgRightUp = 517,
  kMsgWaveDone = 957,    // a sound block was played; param1 block index, param2 device error (0 = none)
  kMsgSpeechWake = 1123, // posted by StopSpeech: only wakes a wait
  kMsgInputReady = 1124, // a watched input is ready (WatchInput); its procedure has run or will
  kMsgBrailleChar = 1130,    // typed on the braille display; param1 Windows-1252 byte, param2 modifier bits
  kMsgBrailleCommand = 1131, // a braille display's own key; param1 a BrailleCommand, param2 its argument
  kMsgSynthWake = 2980,  // posted by external engines: only wakes a wait
};

// Modifier bits carried by key messages.
enum ModifierBits : uint32_t {
  kModShift = 1,
  kModCtrl = 2,
  kModAlt = 4,
};

struct Message {
  uint32_t id = 0;
  int64_t param1 = 0;
  int64_t param2 = 0;
};

// A back end that reads device input (terminal bytes, window events) registers these.
// The poller waits at most timeoutMs (-1: without limit) for input, posts what it read and
// returns early when the waker is called. The waker may be called from any thread.
using InputPoller = void (*)(int timeoutMs);
using InputWaker = void (*)();
void SetInputHooks(InputPoller poller, InputWaker waker);

// Any thread.
void PostMessage(const Message& message);

// Input beside the console's own that the main thread's wait watches (a braille display's
// connection). When fd has input, or timeoutMs have passed (-1: no limit; fd -1: only the
// time), ready runs once on the main thread, inside the next PeekMessage or wait, before the
// messages it may post are taken; readable tells which. Watching again is ready's own choice.
// One watch per procedure: a second call replaces the first. Main thread.
using InputReadyProc = void (*)(bool readable);
void WatchInput(int fd, int timeoutMs, InputReadyProc ready);
void StopWatchingInput(InputReadyProc ready);

// Main thread. Takes the oldest message without waiting (device input is read first).
bool PeekMessage(Message& out);
// Main thread. Returns when at least one message is waiting; takes none.
void WaitMessage();
// Main thread. As WaitMessage, but gives up after timeoutMs; true when a message is waiting.
bool WaitMessageFor(int timeoutMs);
// Number of messages waiting (tests).
int PendingMessageCount();
// Drops every waiting message (tests).
void ClearMessages();

}  // namespace platform
