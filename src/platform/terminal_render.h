// Drawing the console's grid in a terminal: the cells the console draws are kept as the wanted
// picture, and each render sends only the cells that differ from what the terminal shows, as
// UTF-8 with ANSI colours.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/backend.h"

namespace platform {

class TerminalScreen {
 public:
  static constexpr int kCols = 80;
  static constexpr int kRows = 25;

  TerminalScreen();
  // Records cells to show; fg and bg are palette indexes 0-15.
  void Draw(int column, int row, std::string_view cells, uint8_t fg, uint8_t bg);
  // The terminal's picture is unknown (cleared, resized): the next render sends every cell.
  void Invalidate();
  // Appends to out the bytes that bring the terminal to the wanted picture and caret.
  void Render(std::string& out);
  // The caret: shown at a 0-based cell, or hidden.
  void SetCaret(bool shown, int column, int row);

  // The bytes that start and end drawing: colours reset, cursor hidden.
  static std::string_view ResetSequence();

 private:
  struct Cell {
    uint8_t ch = ' ';
    uint8_t colours = 0x70;  // fg in the high nibble, bg in the low one
    bool operator==(const Cell&) const = default;
  };
  void MoveTo(std::string& out, int column, int row);
  void SetColours(std::string& out, uint8_t colours);

  std::array<Cell, kCols * kRows> wanted_{};
  std::array<Cell, kCols * kRows> shown_{};
  std::array<bool, kRows> dirty_{};
  bool everythingUnknown_ = true;
  int cursorColumn_ = -1, cursorRow_ = -1;  // where the terminal's cursor is; -1: unknown
  int currentColours_ = -1;                 // colours set in the terminal; -1: unknown
  bool caretShown_ = false, caretSent_ = false, caretVisibleInTerminal_ = false;
  int caretColumn_ = 0, caretRow_ = 0;
};

// The UTF-8 form in which a Windows-1252 byte is shown in a terminal cell: always one column
// wide, never a control character.
std::string_view TerminalGlyph(uint8_t byte);

// A terminal back end that draws into a string instead of a terminal, and takes no input
// (benchmarks and tests of the drawing).
std::unique_ptr<ConsoleBackend> MakeMemoryTerminalBackend(std::string* sink);

}  // namespace platform
