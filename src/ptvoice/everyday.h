// Everyday text of the Portuguese voice: money, dates, times, percentages, units, roman
// numerals, numbered references, month names cut short, abbreviations that may end a
// sentence and acronyms become the words a Brazilian reader says. It runs before the rest of
// the normalisation, which then reads what is left (plain numbers, telephone numbers,
// symbols) as before. Web and e-mail addresses pass untouched.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace ptvoice {

// Reads the rules file (sections of KEY=FIELDS lines; see data/orevatts/portug.nor). Empties
// the rules first; false when the file cannot be read, and the rules then stay empty, so the
// text passes unchanged.
bool LoadEverydayRules(std::string_view path);
void FreeEverydayRules();

// Windows-1252 text in and out.
std::string ReadEverydayText(std::string_view text);

// A whole number as words, in the feminine where asked ("duas", "duzentas").
std::string CountWords(uint64_t value, bool feminine);

}  // namespace ptvoice
