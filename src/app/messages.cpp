/*
 * Looks up messages by key, writes them to the console and voices them. A key's numeric value is
 * its index in the message table, so both must keep the same order.
 */
#include "app/messages.h"

#include <string>

#include "app/message_table.h"
#include "console/console.h"
#include "speech/speak.h"

namespace app {

std::string GetMessageText(MessageKey key) {
  return std::string(MessageTable()[static_cast<std::size_t>(key)].text);
}

std::string_view MessageKeyName(MessageKey key) { return MessageTable()[static_cast<std::size_t>(key)].key; }

void SayMessage(MessageKey messageKey, int lineEnds) {
  const std::string_view key = MessageKeyName(messageKey);
  const std::string text = GetMessageText(messageKey);
  // A negative lineEnds voices the message without writing it; 0 writes it and leaves the line
  // open.
  if (lineEnds >= 0) console::Write(text);
  for (int i = 0; i < lineEnds; ++i) console::WriteLn();
  const std::string effect = "EF_" + std::string(key);
  if (speech::RecordedExists(effect)) speech::PlayRecorded(effect);
  // A recording named after the key replaces the synthesizer.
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
