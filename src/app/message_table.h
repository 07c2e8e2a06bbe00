// The program's messages by key, in the order they are searched. The build makes the table from
// the message catalogue, data/messages.txt (make_message_table).
#pragma once
#include <span>
#include <string_view>

namespace app {

struct MessageText {
  std::string_view key;
  std::string_view text;  // Windows-1252, as written on the screen
};

std::span<const MessageText> MessageTable();

}  // namespace app
