// The program's messages: every sentence said to the user, by key.
#pragma once
#include <string>
#include <string_view>

#include "app/message_keys.h"

namespace app {

// The screen text of a message (Windows-1252), and its key as the recordings are named.
std::string GetMessageText(MessageKey key);
std::string_view MessageKeyName(MessageKey key);
// Writes the text, lineEnds line ends, then plays the message's recording or speaks it.
void SayMessage(MessageKey key, int lineEnds);
// A sentence made up at run time (it names a service, or what a service said): the text is
// written with lineEnds line ends, and spoken is what the voice says (the text with names
// written as they are pronounced).
void SaySentence(std::string_view text, std::string_view spoken, int lineEnds);

}  // namespace app
