// Screen review: a review position moves over the console's screen by row, word, character
// and field and speaks what it passes, without changing the screen. Entered from the field
// editor (Alt+Ctrl+F9); Esc returns with the cursor where it was.
#pragma once
#include <cstdint>
#include <string>

namespace ui {

// The text of the last search; kept from one review to the next.
extern std::string ReviewSearchText;

// Reads keys itself until Esc.
void ScreenReview();

// Characters that end a field (besides a change of colour).
bool IsFieldSeparator(uint8_t character);

}  // namespace ui
