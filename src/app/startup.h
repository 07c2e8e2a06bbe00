// The program's spine: opening the dialogue, one search after another, and the end.
#pragma once
#include <cstdint>

namespace app {

// The questions of the dialogue, each with its help.
enum class Question { kQuery, kBrazil, kLevel, kMore, kTitles, kResult };
// A key that is no answer: F9 (the settings from row down), help (F2, written from row down)
// or the screen review (Control R in a terminal), done at once. True when it was one of them
// and the question is to be asked again at row.
bool AnswerEnvironmentKey(uint8_t extended, int row, Question question);
// The help of a question: written below it and said, or only said.
void SayHelp(Question question, bool written = true);

// Title, sound directory, speech, greeting; ends the program when the network cannot start.
void StartUp();
// One search: query, Brazil question, level, fetching, browsing.
void SearchOnce();
// Clears rows row ... 25 and puts the cursor at column 1 of row.
void ClearFromLine(int row);
// Farewell, speech and network shut down, exit code 0.
[[noreturn]] void ShutDown();
// StartUp, searches while the closing question is answered with S, ShutDown.
[[noreturn]] void RunProgram();

}  // namespace app
