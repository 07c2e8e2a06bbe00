// The program's messages: every sentence said to the user, by key. Messages of
// data/messages.txt have recordings; the sentences of data/sentences.txt are made up at run
// time from the catalogue's text and what fills its blanks ({1}, {2}: a service's name, an
// error number), and spoken by the voice.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

#include "ui/message_keys.h"

namespace ui {

// The screen text of a message (Windows-1252), and its key as the recordings are named.
std::string GetMessageText(MessageKey key);
std::string_view MessageKeyName(MessageKey key);
// Writes the text, lineEnds line ends, then plays the message's recording or speaks it.
void SayMessage(MessageKey key, int lineEnds);

// What fills a blank of a sentence: as written, and as the voice should say it (empty: as
// written).
struct Blank {
  std::string_view text;
  std::string_view spoken = {};
};
// A sentence with its blanks filled, as written and as spoken.
struct Sentence {
  std::string text;
  std::string spoken;
};
Sentence FillSentence(MessageKey key, std::initializer_list<Blank> blanks);
// The sentence of key with its blanks filled, written with lineEnds line ends and spoken.
void SayFilled(MessageKey key, std::initializer_list<Blank> blanks, int lineEnds);
// A sentence made up at run time (it names a service, or what a service said): the text is
// written with lineEnds line ends, and spoken is what the voice says (the text with names
// written as they are pronounced).
void SaySentence(std::string_view text, std::string_view spoken, int lineEnds);

}  // namespace ui
