// Turning the bytes a terminal sends into the key events a PC keyboard would give: characters
// (Windows-1252) and key presses with virtual-key codes and modifier bits.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct TerminalKeyEvent {
  enum Type { kChar, kKeyDown } type;
  uint32_t code;  // the character, or the virtual-key code
  uint32_t modifiers;
  bool operator==(const TerminalKeyEvent&) const = default;
};

class TerminalKeyDecoder {
 public:
  // Decodes as much of the bytes as forms whole keys; an unfinished escape sequence or UTF-8
  // character waits for more bytes (or for Timeout).
  void Feed(std::string_view bytes, std::vector<TerminalKeyEvent>& events);
  // No more bytes came soon after an unfinished sequence: a lone Esc is the Esc key; any other
  // unfinished sequence is dropped.
  void Timeout(std::vector<TerminalKeyEvent>& events);
  bool Pending() const { return !pending_.empty(); }
  size_t PendingBytes() const { return pending_.size(); }

 private:
  // Decodes one key at the start of pending_; returns the bytes used, 0 when more are needed.
  size_t DecodeOne(std::vector<TerminalKeyEvent>& events);
  std::string pending_;
};

}  // namespace platform
