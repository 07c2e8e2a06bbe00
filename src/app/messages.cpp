#include "app/messages.h"

#include <string>

#include "app/message_table.h"
#include "console/console.h"
#include "speech/speak.h"

namespace app {

std::string GetMessageText(std::string_view key) {
  for (const MessageText& entry : MessageTable()) {
    if (entry.key == key) return std::string(entry.text);
  }
  return "--> Mensagem inv\xE1lida: " + std::string(key);
}

void SayMessage(std::string_view key, int lineEnds) {
  const std::string text = GetMessageText(key);
  if (lineEnds >= 0) console::Write(text);
  for (int i = 0; i < lineEnds; ++i) console::WriteLn();
  const std::string effect = "EF_" + std::string(key);
  if (speech::RecordedExists(effect)) speech::PlayRecorded(effect);
  if (speech::RecordedExists(key)) {
    speech::PlayRecorded(key);
  } else {
    speech::Speak(text);
  }
}

void SaySentence(std::string_view text, std::string_view spoken, int lineEnds) {
  if (lineEnds >= 0) console::Write(text);
  for (int i = 0; i < lineEnds; ++i) console::WriteLn();
  speech::Speak(spoken);
}

}  // namespace app
