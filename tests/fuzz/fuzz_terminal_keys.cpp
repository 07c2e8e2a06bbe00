// FUZZ_LIBS: kalimo_platform
// The terminal's key decoder on arbitrary bytes, fed in arbitrary pieces: no crash, no
// unbounded wait for the rest of a sequence, and only events the keyboard could give.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/terminal_keys.h"

namespace {

bool KnownKey(uint32_t code) {
  namespace vk = platform::vk;
  return (code >= vk::kF1 && code <= vk::kF12) || (code >= vk::kPrior && code <= vk::kDown) ||
         code == vk::kInsert || code == vk::kDelete || (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9') ||
         code == vk::kReturn || code == vk::kBack || code == vk::kTab || code == vk::kSpace;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses how the rest is cut into reads.
  const size_t piece = data[0] % 7 + 1;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  platform::TerminalKeyDecoder decoder;
  std::vector<platform::TerminalKeyEvent> events;
  for (size_t at = 0; at < input.size(); at += piece) {
    decoder.Feed(input.substr(at, piece), events);
    if (decoder.PendingBytes() > 40) std::abort();  // a sequence that never ends must be given up
  }
  decoder.Timeout(events);
  if (decoder.Pending()) std::abort();
  for (const platform::TerminalKeyEvent& event : events) {
    if (event.type == platform::TerminalKeyEvent::kChar) {
      if (event.code == 0 || event.code > 255) std::abort();  // a 0 would announce an extended key
    } else if (!KnownKey(event.code)) {
      std::abort();
    }
  }
  return 0;
}
