// The program's messages: every sentence said to the user, by key.
#pragma once
#include <string>
#include <string_view>

namespace app {

std::string GetMessageText(std::string_view key);
// Writes the text, lineEnds line ends, then plays the message's recording or speaks it.
void SayMessage(std::string_view key, int lineEnds);

}  // namespace app
