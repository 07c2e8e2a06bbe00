// The codes of the key queue, named once. A byte other than 0 is a character or a control key;
// 0 is always followed by the code of an extended key (function and cursor keys, their Ctrl
// forms, the Alt letters and digits).
#pragma once
#include <cstdint>

namespace console::keycode {

// Characters and control keys.
constexpr uint8_t kCtrlC = 3;
constexpr uint8_t kCtrlD = 4;
constexpr uint8_t kCtrlF = 6;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kCtrlEnter = 10;
constexpr uint8_t kCtrlK = 11;
constexpr uint8_t kCtrlL = 12;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kCtrlS = 19;
constexpr uint8_t kCtrlU = 21;
constexpr uint8_t kCtrlV = 22;
constexpr uint8_t kCtrlY = 25;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kCtrlBackslash = 28;
constexpr uint8_t kSpace = 32;
constexpr uint8_t kCtrlBackspace = 127;
// The bytes of the characters Þ and ß, which the field editor and the menu take as commands.
constexpr uint8_t kThorn = 222;
constexpr uint8_t kSharpS = 223;

// Extended keys: the code after the 0.
constexpr uint8_t kAltQ = 16;  // Alt+Q, Alt+W, Alt+E also come before AltGr's characters
constexpr uint8_t kAltW = 17;
constexpr uint8_t kAltE = 18;
// Alt+Enter, the browser key a terminal can send (Esc then Enter); Ctrl+Enter reaches only a window.
constexpr uint8_t kAltEnter = 28;
constexpr uint8_t kF1 = 59;
constexpr uint8_t kF2 = 60;
constexpr uint8_t kF3 = 61;
constexpr uint8_t kF4 = 62;
constexpr uint8_t kF5 = 63;
constexpr uint8_t kF6 = 64;
constexpr uint8_t kF7 = 65;
constexpr uint8_t kF8 = 66;
constexpr uint8_t kF9 = 67;
constexpr uint8_t kF10 = 68;
constexpr uint8_t kF11 = 69;
constexpr uint8_t kF12 = 70;
constexpr uint8_t kHome = 71;
constexpr uint8_t kUp = 72;
constexpr uint8_t kPageUp = 73;
constexpr uint8_t kLeft = 75;
constexpr uint8_t kRight = 77;
constexpr uint8_t kEnd = 79;
constexpr uint8_t kDown = 80;
constexpr uint8_t kPageDown = 81;
constexpr uint8_t kInsert = 82;
constexpr uint8_t kDelete = 83;
constexpr uint8_t kCtrlF1 = 94;
constexpr uint8_t kCtrlF2 = 95;
constexpr uint8_t kCtrlF3 = 96;
constexpr uint8_t kCtrlF4 = 97;
constexpr uint8_t kCtrlF5 = 98;
constexpr uint8_t kCtrlF6 = 99;
constexpr uint8_t kCtrlF7 = 100;
constexpr uint8_t kCtrlF8 = 101;
constexpr uint8_t kCtrlF9 = 102;
constexpr uint8_t kCtrlF10 = 103;
constexpr uint8_t kCtrlF11 = 104;
constexpr uint8_t kCtrlF12 = 105;
constexpr uint8_t kCtrlUp = 113;
constexpr uint8_t kCtrlDown = 114;
constexpr uint8_t kCtrlLeft = 115;
constexpr uint8_t kCtrlRight = 116;
constexpr uint8_t kCtrlEnd = 117;
constexpr uint8_t kCtrlPageDown = 118;
constexpr uint8_t kCtrlHome = 119;
constexpr uint8_t kAlt1 = 120;  // Alt+1 ... Alt+9 are 120 ... 128
constexpr uint8_t kAlt9 = 128;
constexpr uint8_t kAlt0 = 129;
constexpr uint8_t kCtrlPageUp = 132;
constexpr uint8_t kBrailleRouting = 240;  // a braille display's routing key (LastBrailleRouting)
constexpr uint8_t kShiftInsert = 254;
constexpr uint8_t kInsertDown = 253;  // the down arrow while Insert is held (the window only)
constexpr uint8_t kCtrlInsert = 255;

}  // namespace console::keycode
