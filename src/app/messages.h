// The program's messages: the catalogue of the spoken widgets' floor, by typed key.
#pragma once
#include "ui/messages.h"

namespace app {

using ui::Blank;
using ui::FillSentence;
using ui::GetMessageText;
using ui::MessageKey;
using ui::MessageKeyName;
using ui::SayFilled;
using ui::SayMessage;
using ui::SaySentence;
using ui::Sentence;

}  // namespace app
