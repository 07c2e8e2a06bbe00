#include "platform/terminal_keys.h"

#include "platform/backend.h"
#include "platform/messages.h"
#include "platform/text_encoding.h"

namespace platform {
namespace {

// The modifier parameter of xterm-style sequences: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8).
uint32_t ModifiersOf(int parameter) {
  if (parameter < 2) return 0;
  const int bits = parameter - 1;
  uint32_t modifiers = 0;
  if (bits & 1) modifiers |= kModShift;
  if (bits & (2 | 8)) modifiers |= kModAlt;
  if (bits & 4) modifiers |= kModCtrl;
  return modifiers;
}

// Keys named by the final letter of "ESC [ 1 ; m X" or "ESC O X".
uint32_t KeyOfLetter(char final) {
  switch (final) {
    case 'A': return vk::kUp;
    case 'B': return vk::kDown;
    case 'C': return vk::kRight;
    case 'D': return vk::kLeft;
    case 'H': return vk::kHome;
    case 'F': return vk::kEnd;
    case 'P': return vk::kF1;
    case 'Q': return vk::kF1 + 1;
    case 'R': return vk::kF1 + 2;
    case 'S': return vk::kF1 + 3;
    default: return 0;
  }
}

// Keys named by the number of "ESC [ n ~".
uint32_t KeyOfNumber(int n) {
  switch (n) {
    case 1: case 7: return vk::kHome;
    case 2: return vk::kInsert;
    case 3: return vk::kDelete;
    case 4: case 8: return vk::kEnd;
    case 5: return vk::kPrior;
    case 6: return vk::kNext;
    case 11: case 12: case 13: case 14: case 15: return vk::kF1 + static_cast<uint32_t>(n - 11);
    case 17: case 18: case 19: case 20: case 21: return vk::kF1 + 5 + static_cast<uint32_t>(n - 17);
    case 23: return vk::kF11;
    case 24: return vk::kF12;
    default: return 0;
  }
}

size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 0;
}

// A plain byte typed without Alt.
void PlainByte(unsigned char b, std::vector<TerminalKeyEvent>& events) {
  using E = TerminalKeyEvent;
  if (b == 0x7F) {
    events.push_back({E::kChar, 8, 0});  // the Backspace key
  } else if (b == 8) {
    events.push_back({E::kChar, 8, kModCtrl});  // Ctrl+Backspace (Ctrl+H)
  } else if (b == 13) {
    events.push_back({E::kChar, 13, 0});
  } else if (b == 10) {
    events.push_back({E::kChar, 13, kModCtrl});  // Ctrl+Enter (Ctrl+J)
  } else if (b == 9 || b == 27) {
    events.push_back({E::kChar, b, 0});
  } else if (b == 0) {
    // Ctrl+Space or Ctrl+@: a 0 in the key queue would announce an extended key.
  } else if (b == 0x12) {
    // Ctrl+R stands in for Alt+Ctrl+F9, the screen review, which desktops and the Linux
    // console keep for themselves and few terminals pass on.
    events.push_back({E::kKeyDown, vk::kF1 + 8, kModAlt | kModCtrl});
  } else if (b < 32) {
    events.push_back({E::kChar, b, kModCtrl});  // Ctrl+A ... Ctrl+Z, Ctrl+\ and the like
  } else {
    events.push_back({E::kChar, b, (b >= 'A' && b <= 'Z') ? kModShift : 0u});
  }
}

// The virtual key of a character typed with Alt (Alt+letter, Alt+digit), 0 for others.
uint32_t KeyOfCharacter(unsigned char b) {
  if (b >= 'a' && b <= 'z') return vk::kA + (b - 'a');
  if (b >= 'A' && b <= 'Z') return vk::kA + (b - 'A');
  if (b >= '0' && b <= '9') return vk::k0 + (b - '0');
  if (b == 13) return vk::kReturn;
  if (b == 0x7F || b == 8) return vk::kBack;
  if (b == 9) return vk::kTab;
  if (b == ' ') return vk::kSpace;
  return 0;
}

}  // namespace

void TerminalKeyDecoder::Feed(std::string_view bytes, std::vector<TerminalKeyEvent>& events) {
  pending_.append(bytes);
  while (!pending_.empty()) {
    const size_t used = DecodeOne(events);
    if (used == 0) break;
    pending_.erase(0, used);
  }
}

void TerminalKeyDecoder::Timeout(std::vector<TerminalKeyEvent>& events) {
  if (pending_ == "\x1b") events.push_back({TerminalKeyEvent::kChar, 27, 0});
  if (pending_ == "\x1b\x1b") {
    events.push_back({TerminalKeyEvent::kChar, 27, 0});
    events.push_back({TerminalKeyEvent::kChar, 27, 0});
  }
  pending_.clear();
}

size_t TerminalKeyDecoder::DecodeOne(std::vector<TerminalKeyEvent>& events) {
  using E = TerminalKeyEvent;
  const std::string& p = pending_;
  const auto b = static_cast<unsigned char>(p[0]);

  if (b >= 0x80) {
    const size_t length = Utf8Length(b);
    if (length == 0) return 1;  // a stray continuation byte
    if (p.size() < length) return 0;
    const std::string converted = Utf8ToCp1252(std::string_view(p).substr(0, length));
    if (converted.size() == 1) events.push_back({E::kChar, static_cast<unsigned char>(converted[0]), 0});
    return converted.empty() ? 1 : length;
  }
  if (b != 0x1B) {
    PlainByte(b, events);
    return 1;
  }

  if (p.size() < 2) return 0;
  const auto second = static_cast<unsigned char>(p[1]);
  uint32_t extraModifiers = 0;
  size_t start = 1;  // index of the byte after ESC
  if (second == 0x1B) {
    // ESC ESC [ A and the like: the sequence typed with Alt.
    if (p.size() < 3) return 0;
    if (p[2] != '[' && p[2] != 'O') {
      events.push_back({E::kChar, 27, 0});
      return 1;
    }
    extraModifiers = kModAlt;
    start = 2;
  }
  const char introducer = p[start];

  if (introducer == 'O') {
    // SS3: ESC O [modifier digits] letter.
    size_t i = start + 1;
    int modifier = 0;
    while (i < p.size() && p[i] >= '0' && p[i] <= '9') modifier = modifier * 10 + (p[i++] - '0');
    if (i >= p.size()) return i - start > 4 ? i : 0;
    if (uint32_t key = KeyOfLetter(p[i])) {
      events.push_back({E::kKeyDown, key, ModifiersOf(modifier) | extraModifiers});
    }
    return i + 1;
  }

  if (introducer == '[') {
    size_t i = start + 1;
    if (i < p.size() && p[i] == '[') {
      // The Linux console's F1-F5: ESC [ [ A ... E.
      if (i + 1 >= p.size()) return 0;
      const char f = p[i + 1];
      if (f >= 'A' && f <= 'E') events.push_back({E::kKeyDown, vk::kF1 + static_cast<uint32_t>(f - 'A'), extraModifiers});
      return i + 2;
    }
    int params[4] = {0, 0, 0, 0};
    int count = 0;
    bool private_ = false;
    for (; i < p.size(); ++i) {
      const char c = p[i];
      if (c >= '0' && c <= '9') {
        if (count == 0) count = 1;
        if (count <= 4 && params[count - 1] < 10000) params[count - 1] = params[count - 1] * 10 + (c - '0');
      } else if (c == ';') {
        if (count == 0) count = 1;
        ++count;
      } else if (c == '<' || c == '=' || c == '>' || c == '?') {
        private_ = true;
      } else if (c >= 0x40 && c <= 0x7E) {
        break;
      } else if (c < 0x20 || c > 0x7E) {
        return i;  // not a sequence after all: drop what came before this byte
      }
      if (i - start > 32) return i;  // runaway sequence
    }
    if (i >= p.size()) return 0;
    const char final = p[i];
    if (private_) return i + 1;
    const uint32_t modifiers = ModifiersOf(count >= 2 ? params[1] : 0) | extraModifiers;
    if (final == '~') {
      if (uint32_t key = KeyOfNumber(params[0])) events.push_back({E::kKeyDown, key, modifiers});
    } else if (final == 'Z') {
      events.push_back({E::kChar, 9, kModShift});  // Shift+Tab
    } else if (uint32_t key = KeyOfLetter(final)) {
      events.push_back({E::kKeyDown, key, modifiers});
    }
    return i + 1;
  }

  // ESC followed by a character: that character typed with Alt.
  if (extraModifiers == 0) {
    if (second >= 0x80) {
      const size_t length = Utf8Length(second);
      if (length == 0) return 2;
      if (p.size() < 1 + length) return 0;
      return 1 + length;  // Alt with a character the keyboard makes no key code of: nothing
    }
    if (second >= 1 && second <= 26 && second != 8 && second != 9 && second != 13) {
      // ESC and a control character: Ctrl+Alt with that letter.
      events.push_back({E::kKeyDown, vk::kA + (second - 1u), kModAlt | kModCtrl});
      return 2;
    }
    const uint32_t key = KeyOfCharacter(second);
    if (key != 0) events.push_back({E::kKeyDown, key, kModAlt | ((second >= 'A' && second <= 'Z') ? kModShift : 0u)});
    return 2;
  }
  return start + 1;
}

}  // namespace platform
