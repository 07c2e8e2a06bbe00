// The program's messages by key, in the order they are searched. The build makes the table from
// the message catalogues, data/messages.txt and data/sentences.txt (make_message_table).
#pragma once
#include <span>
#include <string_view>

namespace ui {

struct MessageText {
  std::string_view key;
  std::string_view text;    // Windows-1252, as written on the screen
  std::string_view spoken;  // Windows-1252, as the voice is given it when there is no recording
};

std::span<const MessageText> MessageTable();

}  // namespace ui
