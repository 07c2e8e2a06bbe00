// The program's spine: opening the dialogue, one search after another, and the end.
#pragma once

namespace app {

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
