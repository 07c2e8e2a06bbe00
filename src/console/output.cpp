// The program's standard text streams on the console, and line input.
#include <algorithm>

#include "console/console.h"
#include "console/internal.h"
#include "console/key_codes.h"
#include "console/keyboard.h"

namespace console {
namespace {

constexpr size_t kStreamBuffer = 128;

}  // namespace

void Write(std::string_view text) {
  // The output buffer hands its text over in pieces of at most 128 bytes; the messages are
  // served after every piece so the window stays alive during long output.
  while (!text.empty()) {
    const size_t piece = std::min(text.size(), kStreamBuffer);
    WriteText(text.data(), static_cast<uint16_t>(piece));
    KeyPressed();
    text.remove_prefix(piece);
  }
}

void WriteLn(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  Write(line);
}

void Flush() {}  // every write statement is handed over at its end

size_t ReadTextLine(char* buffer, size_t capacity) {
  size_t n = 0;
  for (;;) {
    const uint8_t b = ReadKey();
    if (b == keycode::kEnter) break;
    if (b == keycode::kBackspace) {
      if (n > 0) {
        --n;
        WriteChar(keycode::kBackspace);
      }
    } else if (b >= 32) {
      if (n + 2 < capacity) {
        buffer[n++] = static_cast<char>(b);
        WriteChar(b);
      }
    }
  }
  // A buffer too small for the line end gets as much of it as fits.
  if (n < capacity) buffer[n++] = 13;
  if (n < capacity) buffer[n++] = 10;
  WriteChar(13);
  WriteChar(10);
  return n;
}

std::string ReadLn() {
  char buffer[kStreamBuffer];
  size_t n = ReadTextLine(buffer, sizeof buffer);
  std::string line(buffer, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

namespace internal {

void ResetOutput() {}

}  // namespace internal

}  // namespace console
