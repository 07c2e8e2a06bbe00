// The program's messages: every sentence said to the user, by key.
#pragma once
#include <string>
#include <string_view>

namespace app {

std::string GetMessageText(std::string_view key);
// Writes the text, lineEnds line ends, then plays the message's recording or speaks it.
void SayMessage(std::string_view key, int lineEnds);
// A sentence made up at run time (it names a service, or what a service said): the text is
// written with lineEnds line ends, and spoken is what the voice says (the text with names
// written as they are pronounced).
void SaySentence(std::string_view text, std::string_view spoken, int lineEnds);

}  // namespace app
