// The console's window procedure: what each message taken by a pump does.
#include "console/console.h"
#include "console/internal.h"
#include "platform/backend.h"
#include "platform/messages.h"

namespace console::internal {

void Dispatch(const platform::Message& message) {
  if (WindowIgnoresMessages()) return;
  const auto p1 = message.param1;
  const auto modifiers = static_cast<uint32_t>(message.param2);
  switch (message.id) {
    case platform::kMsgKeyDown:
      RememberModifiers(modifiers);
      HandleKeyDown(static_cast<uint32_t>(p1), modifiers);
      break;
    case platform::kMsgSysKeyDown:
      RememberModifiers(modifiers);
      // Alt+Left and Alt+Right move in a history, Alt+Enter opens the desktop's browser;
      // with Shift, Alt and any arrow move in a table.
      if (p1 == platform::vk::kLeft || p1 == platform::vk::kRight || p1 == platform::vk::kReturn ||
          ((modifiers & platform::kModShift) && (p1 == platform::vk::kUp || p1 == platform::vk::kDown))) {
        HandleKeyDown(static_cast<uint32_t>(p1), modifiers);
      } else if (p1 == platform::vk::kF4 && (modifiers & platform::kModAlt)) {
        CloseConsoleAndHalt();  // what the system does with Alt+F4
      }
      break;
    case platform::kMsgKeyUp:
      RememberModifiers(modifiers);
      HandleKeyUp(static_cast<uint32_t>(p1), modifiers);
      break;
    case platform::kMsgChar:
      RememberModifiers(modifiers);
      HandleChar(static_cast<uint8_t>(p1), modifiers);
      break;
    case platform::kMsgBrailleChar:
      RememberModifiers(modifiers);
      HandleBrailleChar(static_cast<uint8_t>(p1), modifiers);
      break;
    case platform::kMsgBrailleCommand:
      OnBrailleCommand(p1, message.param2);
      break;
    case platform::kMsgFocusGained:
      OnFocus(true);
      OnBrailleFocus(true);
      break;
    case platform::kMsgFocusLost:
      OnFocus(false);
      OnBrailleFocus(false);
      break;
    case platform::kMsgPaint:
      RepaintAll();
      if (platform::Backend()) platform::Backend()->Present();
      break;
    case platform::kMsgClose:
      CloseConsoleAndHalt();
    case platform::kMsgQuit:
      TerminateConsole();
    case platform::kMsgMouseMove:
    case platform::kMsgRightDown:
    case platform::kMsgRightUp:
      OnMagnifier(message.id, static_cast<int>(p1), static_cast<int>(message.param2));
      break;
    case platform::kMsgWaveDone:
      CallWaveDoneHandler(p1, message.param2);
      break;
    case platform::kMsgSynthWake:
      CallSynthWakeHandler();
      break;
    default:
      break;  // 1123 and the rest only end a wait
  }
}

}  // namespace console::internal
