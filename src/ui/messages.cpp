/*
 * Turns a message key into what is written on the console and what is heard. Lookups go through
 * one table indexed by the key's number, and sentences have their blanks filled twice, once for
 * the screen and once for the voice. Text is written before any sound starts, and a negative
 * lineEnds leaves the screen untouched.
 */
#include "ui/messages.h"

#include <string>

#include "console/console.h"
#include "speech/speak.h"
#include "ui/message_table.h"

namespace ui {
namespace {

// The key's value is the row number, so the enumerators must keep the order of the table's rows.
const MessageText& Entry(MessageKey key) { return MessageTable()[static_cast<std::size_t>(key)]; }

// {1} ... {9} replaced by the blanks' texts (or spoken forms); a number without a blank stays.
std::string Filled(std::string_view pattern, std::initializer_list<Blank> blanks, bool spoken) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const bool blank = pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 1] >= '1' &&
                       pattern[i + 1] <= '9' && pattern[i + 2] == '}';
    const std::size_t index = blank ? static_cast<std::size_t>(pattern[i + 1] - '1') : 0;
    // With one blank given, "{2}" has index 1, not below size 1, so it is copied as it stands,
    // character by character.
    if (!blank || index >= blanks.size()) {
      out += pattern[i];
      continue;
    }
    const Blank& value = blanks.begin()[index];
    out += spoken && !value.spoken.empty() ? value.spoken : value.text;
    // Skips the digit and closing brace; the loop's ++i passes the opening one. Inserted text is
    // not scanned again.
    i += 2;
  }
  return out;
}

}  // namespace

std::string GetMessageText(MessageKey key) { return std::string(Entry(key).text); }

std::string_view MessageKeyName(MessageKey key) { return Entry(key).key; }

void SayMessage(MessageKey messageKey, int lineEnds) {
  const std::string_view key = MessageKeyName(messageKey);
  const std::string text = GetMessageText(messageKey);
  if (lineEnds >= 0) console::Write(text);
  for (int i = 0; i < lineEnds; ++i) console::WriteLn();
  // An "EF_" recording is an addition: it plays first, and the message itself still follows.
  const std::string effect = "EF_" + std::string(key);
  if (speech::RecordedExists(effect)) speech::PlayRecorded(effect);
  if (speech::RecordedExists(key)) {
    speech::PlayRecorded(key);
  } else {
    speech::Speak(text);
  }
}

Sentence FillSentence(MessageKey key, std::initializer_list<Blank> blanks) {
  return Sentence{Filled(Entry(key).text, blanks, false), Filled(Entry(key).spoken, blanks, true)};
}

void SayFilled(MessageKey key, std::initializer_list<Blank> blanks, int lineEnds) {
  const Sentence sentence = FillSentence(key, blanks);
  SaySentence(sentence.text, sentence.spoken, lineEnds);
}

void SaySentence(std::string_view text, std::string_view spoken, int lineEnds) {
  if (lineEnds >= 0) console::Write(text);
  for (int i = 0; i < lineEnds; ++i) console::WriteLn();
  speech::Speak(spoken);
}

}  // namespace ui
