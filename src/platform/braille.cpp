// The braille display through libbrlapi. Everything runs on the main thread: the connection's
// descriptor is watched by the main thread's wait (WatchInput), its keys are read there and
// posted as messages, and the retries after BRLTTY went away are timed by the same wait.
#include "platform/braille.h"

#include <brlapi.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/log.h"
#include "platform/text_encoding.h"

namespace platform {
namespace {

struct BrailleState {
  brlapi_handle_t* handle = nullptr;  // while connected
  int fd = -1;
  bool started = false;
  bool taken = false;    // in tty mode: the display shows what we write
  bool wanted = true;    // the display should be taken (the window has the focus)
  bool broken = false;   // BrlAPI reported an exception; the connection is to be dropped
  int cells = 0;
  bool absenceLogged = false;  // "no BRLTTY" is told once until a connection succeeds
  BrailleReadyProc readyHandler = nullptr;
  std::wstring wide;  // the line being written, kept to spare allocations

  bool fake = false;
  int fakeCells = 0;
  BrailleShown fakeShown;
};
BrailleState braille;

std::string ErrorText() {
  const brlapi_error_t* error = brlapi_error_location();
  const char* text = brlapi_strerror(error);
  return text ? std::string(text) : std::string("unknown BrlAPI error");
}

void OnInput(bool readable);
void OnRetry(bool readable);
void CloseConnection();
void Disconnect(const std::string& why);

void ScheduleRetry() { WatchInput(-1, kBrailleRetryMs, &OnRetry); }

void BRLAPI_STDCALL OnException(brlapi_handle_t*, int error, brlapi_packetType_t type, const void*, size_t) {
  // The library's own handler would abort the program; here the connection is only dropped
  // (by the caller, once the call that met the exception has returned).
  braille.broken = true;
  LogLine("BrlAPI exception " + std::to_string(error) + " on a " + brlapi_getPacketTypeName(type) + " packet");
}

void Notify() {
  if (braille.readyHandler) braille.readyHandler();
}

// Asks BRLTTY for the display: the tty BrlAPI finds for us, else the root of the tty tree.
bool EnterTtyMode() {
  if (brlapi__enterTtyMode(braille.handle, BRLAPI_TTY_DEFAULT, nullptr) < 0 &&
      brlapi__enterTtyModeWithPath(braille.handle, nullptr, 0, nullptr) < 0) {
    return false;
  }
  // Only the keys this program acts on; BRLTTY keeps the rest (its menus, speech, help).
  brlapi__ignoreAllKeys(braille.handle);
  const brlapi_keyCode_t symbols[] = {BRLAPI_KEY_TYPE_SYM};
  brlapi__acceptKeys(braille.handle, brlapi_rangeType_type, symbols, 1);
  const brlapi_keyCode_t commands[] = {
      BRLAPI_KEY_TYPE_CMD | BRLAPI_KEY_CMD_LNUP,       BRLAPI_KEY_TYPE_CMD | BRLAPI_KEY_CMD_LNDN,
      BRLAPI_KEY_TYPE_CMD | BRLAPI_KEY_CMD_FWINLT,     BRLAPI_KEY_TYPE_CMD | BRLAPI_KEY_CMD_FWINRT,
      BRLAPI_KEY_TYPE_CMD | BRLAPI_KEY_CMD_FWINLTSKIP, BRLAPI_KEY_TYPE_CMD | BRLAPI_KEY_CMD_FWINRTSKIP,
      BRLAPI_KEY_TYPE_CMD | BRLAPI_KEY_CMD_LNBEG,      BRLAPI_KEY_TYPE_CMD | BRLAPI_KEY_CMD_LNEND,
      BRLAPI_KEY_TYPE_CMD | BRLAPI_KEY_CMD_HOME,
  };
  brlapi__acceptKeys(braille.handle, brlapi_rangeType_key, commands, sizeof commands / sizeof commands[0]);
  const brlapi_keyCode_t routing[] = {BRLAPI_KEY_TYPE_CMD | BRLAPI_KEY_CMD_ROUTE};
  brlapi__acceptKeys(braille.handle, brlapi_rangeType_command, routing, 1);
  return !braille.broken;
}

bool Connect() {
  braille.handle = static_cast<brlapi_handle_t*>(std::calloc(1, brlapi_getHandleSize()));
  if (!braille.handle) return false;
  // Host and key file from BRLAPI_HOST and BRLAPI_AUTH, else BrlAPI's defaults.
  const brlapi_connectionSettings_t wanted = BRLAPI_SETTINGS_INITIALIZER;
  braille.fd = brlapi__openConnection(braille.handle, &wanted, nullptr);
  if (braille.fd < 0) {
    if (!braille.absenceLogged) LogLine("No braille display: BRLTTY cannot be reached (" + ErrorText() + ")");
    braille.absenceLogged = true;
    std::free(braille.handle);
    braille.handle = nullptr;
    braille.fd = -1;
    return false;
  }
  braille.broken = false;
  brlapi__setExceptionHandler(braille.handle, &OnException);
  unsigned int x = 0, y = 0;
  if (brlapi__getDisplaySize(braille.handle, &x, &y) < 0 || x == 0) {
    // BRLTTY runs without a display (yet): asked again later, like an absent BRLTTY.
    if (!braille.absenceLogged) LogLine("No braille display: BRLTTY has none");
    braille.absenceLogged = true;
    CloseConnection();
    return false;
  }
  braille.cells = static_cast<int>(x);
  braille.taken = false;
  if (braille.wanted) {
    if (!EnterTtyMode()) {
      Disconnect("the display could not be taken (" + ErrorText() + ")");
      return false;
    }
    braille.taken = true;
  }
  char driver[64] = "";
  brlapi__getDriverName(braille.handle, driver, sizeof driver);
  LogLine("Braille display: " + std::string(driver) + ", " + std::to_string(x) + " cells");
  braille.absenceLogged = false;
  WatchInput(braille.fd, -1, &OnInput);
  return true;
}

// Closes the connection and forgets it; its keys are no longer watched.
void CloseConnection() {
  StopWatchingInput(&OnInput);
  brlapi__closeConnection(braille.handle);
  std::free(braille.handle);
  braille.handle = nullptr;
  braille.fd = -1;
  braille.taken = false;
  braille.cells = 0;
  braille.broken = false;
}

void Disconnect(const std::string& why) {
  if (!braille.handle) return;
  LogLine("Braille display lost: " + why);
  CloseConnection();
  if (braille.started) ScheduleRetry();
}

void OnRetry(bool) {
  if (!braille.started || braille.handle) return;
  if (Connect()) {
    Notify();
  } else if (!braille.handle) {
    ScheduleRetry();
  }
}

void OnInput(bool) {
  if (!braille.handle) return;
  for (;;) {
    brlapi_keyCode_t code = 0;
    const int got = brlapi__readKey(braille.handle, 0, &code);
    if (got > 0) {
      for (const Message& message : BrailleKeyMessages(code)) PostMessage(message);
      continue;
    }
    if (got < 0 || braille.broken) {
      const brlapi_error_t* error = brlapi_error_location();
      if (!braille.broken && error->brlerrno == BRLAPI_ERROR_LIBCERR && error->libcerrno == EINTR) continue;
      Disconnect(ErrorText());
      return;
    }
    break;
  }
  WatchInput(braille.fd, -1, &OnInput);
}

// The Windows-1252 byte of a Unicode character; 0 when the code page lacks it.
uint8_t Cp1252Of(uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<uint8_t>(cp);
  for (unsigned b = 0x80; b < 0xA0; ++b) {
    if (Cp1252ToUnicode(static_cast<unsigned char>(b)) == cp && cp >= 0x100) return static_cast<uint8_t>(b);
  }
  return 0;
}

int64_t ModifiersOf(brlapi_keyCode_t code) {
  int64_t modifiers = 0;
  if (code & BRLAPI_KEY_FLG_SHIFT) modifiers |= kModShift;
  if (code & BRLAPI_KEY_FLG_CONTROL) modifiers |= kModCtrl;
  if (code & BRLAPI_KEY_FLG_META) modifiers |= kModAlt;
  return modifiers;
}

Message KeyDown(uint32_t virtualKey, int64_t modifiers) {
  const bool altAlone = (modifiers & kModAlt) && !(modifiers & kModCtrl);
  return {altAlone ? kMsgSysKeyDown : kMsgKeyDown, virtualKey, modifiers};
}

}  // namespace

std::vector<Message> BrailleKeyMessages(uint64_t code) {
  const int64_t modifiers = ModifiersOf(code);
  const uint64_t value = code & BRLAPI_KEY_CODE_MASK;
  if ((code & BRLAPI_KEY_TYPE_MASK) == BRLAPI_KEY_TYPE_CMD) {
    auto command = [](BrailleCommand which, int64_t argument = 0) {
      return std::vector<Message>{{kMsgBrailleCommand, which, argument}};
    };
    if ((value & BRLAPI_KEY_CMD_BLK_MASK) == BRLAPI_KEY_CMD_ROUTE) {
      return command(kBrailleRoute, static_cast<int64_t>(value & BRLAPI_KEY_CMD_ARG_MASK));
    }
    switch (value) {
      case BRLAPI_KEY_CMD_LNUP: return {KeyDown(0x26, 0)};  // the Up arrow
      case BRLAPI_KEY_CMD_LNDN: return {KeyDown(0x28, 0)};  // the Down arrow
      case BRLAPI_KEY_CMD_FWINLT:
      case BRLAPI_KEY_CMD_FWINLTSKIP: return command(kBraillePanLeft);
      case BRLAPI_KEY_CMD_FWINRT:
      case BRLAPI_KEY_CMD_FWINRTSKIP: return command(kBraillePanRight);
      case BRLAPI_KEY_CMD_LNBEG: return command(kBrailleLineStart);
      case BRLAPI_KEY_CMD_LNEND: return command(kBrailleLineEnd);
      case BRLAPI_KEY_CMD_HOME: return command(kBrailleToCursor);
      default: return {};
    }
  }

  // Key symbols: X keysyms for the keys of a PC keyboard, Latin-1 or Unicode for characters.
  uint32_t character = 0;
  if ((value & 0xFF000000u) == BRLAPI_KEY_SYM_UNICODE) {
    character = static_cast<uint32_t>(value & 0x00FFFFFFu);
  } else if (value < 0x100) {
    character = static_cast<uint32_t>(value);
  } else {
    switch (value) {
      case BRLAPI_KEY_SYM_BACKSPACE: character = 8; break;
      case BRLAPI_KEY_SYM_TAB: character = 9; break;
      case BRLAPI_KEY_SYM_LINEFEED: character = 13; break;  // the display's Enter
      case BRLAPI_KEY_SYM_ESCAPE: character = 27; break;
      case BRLAPI_KEY_SYM_HOME: return {KeyDown(0x24, modifiers)};
      case BRLAPI_KEY_SYM_LEFT: return {KeyDown(0x25, modifiers)};
      case BRLAPI_KEY_SYM_UP: return {KeyDown(0x26, modifiers)};
      case BRLAPI_KEY_SYM_RIGHT: return {KeyDown(0x27, modifiers)};
      case BRLAPI_KEY_SYM_DOWN: return {KeyDown(0x28, modifiers)};
      case BRLAPI_KEY_SYM_PAGE_UP: return {KeyDown(0x21, modifiers)};
      case BRLAPI_KEY_SYM_PAGE_DOWN: return {KeyDown(0x22, modifiers)};
      case BRLAPI_KEY_SYM_END: return {KeyDown(0x23, modifiers)};
      case BRLAPI_KEY_SYM_INSERT: return {KeyDown(0x2D, modifiers)};
      case BRLAPI_KEY_SYM_DELETE: return {KeyDown(0x2E, modifiers)};
      default:
        if (value >= BRLAPI_KEY_SYM_FUNCTION && value < BRLAPI_KEY_SYM_FUNCTION + 12) {
          return {KeyDown(static_cast<uint32_t>(0x70 + (value - BRLAPI_KEY_SYM_FUNCTION)), modifiers)};
        }
        return {};
    }
  }
  // Ctrl with a letter gives its control character, as the keyboard's Ctrl+A gives 1.
  if ((modifiers & kModCtrl) && ((character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z'))) {
    character &= 31;
  }
  if (character == 10) character = 13;
  // Alt with a letter or digit is a key down, as on the keyboard.
  if ((modifiers & kModAlt) && character < 128 && std::isalnum(static_cast<int>(character))) {
    const uint32_t upper = (character >= 'a' && character <= 'z') ? character - 32 : character;
    return {KeyDown(upper, modifiers)};
  }
  const uint8_t byte = Cp1252Of(character);
  if (byte == 0) return {};
  return {Message{kMsgBrailleChar, byte, modifiers}};
}

void BrailleStart() {
  if (braille.started) return;
  braille.started = true;
  // A BRLTTY that ends under us must not end the program with SIGPIPE on the next write.
  std::signal(SIGPIPE, SIG_IGN);
  if (braille.fake) return;
  if (!Connect() && !braille.handle) ScheduleRetry();
}

void BrailleStop() {
  braille.started = false;
  StopWatchingInput(&OnRetry);
  if (braille.handle) {
    if (braille.taken) brlapi__leaveTtyMode(braille.handle);
    CloseConnection();
  }
}

bool BrailleReady() {
  if (braille.fake) return braille.fakeCells > 0 && braille.wanted;
  return braille.handle && braille.taken;
}

int BrailleCells() {
  if (braille.fake) return braille.fakeCells;
  return BrailleReady() ? braille.cells : 0;
}

void BrailleLeave() {
  braille.wanted = false;
  if (!braille.handle || !braille.taken) return;
  braille.taken = false;
  if (brlapi__leaveTtyMode(braille.handle) < 0 || braille.broken) Disconnect(ErrorText());
}

void BrailleTake() {
  const bool was = braille.wanted;
  braille.wanted = true;
  if (braille.fake) {
    if (!was) Notify();
    return;
  }
  if (!braille.handle || braille.taken) return;
  if (!EnterTtyMode()) {
    Disconnect("the display could not be taken again (" + ErrorText() + ")");
    return;
  }
  braille.taken = true;
  Notify();
}

bool BrailleWrite(std::u32string_view cells, int cursor) {
  static_assert(sizeof(wchar_t) == sizeof(char32_t), "BrlAPI's wide characters are UCS-4 here");
  const int width = BrailleCells();
  if (width <= 0 || !BrailleReady()) return false;
  std::wstring& wide = braille.wide;
  wide.clear();
  int count = 0;
  for (; count < width && count < static_cast<int>(cells.size()); ++count) {
    char32_t cp = cells[static_cast<size_t>(count)];
    // Controls, the code page's holes, and what is no character at all show as blanks.
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = ' ';
    wide += static_cast<wchar_t>(cp);
  }
  wide.append(static_cast<size_t>(width - count), L' ');
  if (cursor >= width) cursor = -1;
  if (braille.fake) {
    braille.fakeShown.text.clear();
    for (wchar_t c : wide) AppendUtf8(braille.fakeShown.text, static_cast<char32_t>(c));
    braille.fakeShown.cursor = cursor;
    ++braille.fakeShown.writes;
    return true;
  }
  // The whole display: padded to its cells, the rest of a display of several rows blanked.
  if (brlapi__writeWText(braille.handle, cursor >= 0 ? cursor + 1 : BRLAPI_CURSOR_OFF, wide.c_str()) < 0 ||
      braille.broken) {
    Disconnect(ErrorText());
    return false;
  }
  return true;
}

void SetBrailleReadyHandler(BrailleReadyProc handler) { braille.readyHandler = handler; }

void UseFakeBrailleDisplay(int cells) {
  braille.fake = cells > 0;
  braille.fakeCells = cells;
  braille.fakeShown = BrailleShown{};
  braille.wanted = true;
  if (braille.fake) {
    Notify();
  } else {
    braille.started = false;  // BrailleStart connects for real next
  }
}

const BrailleShown& FakeBrailleShown() { return braille.fakeShown; }

}  // namespace platform
