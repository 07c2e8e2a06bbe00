// The spoken settings menu "Configurações", opened with F9 from tavirel's questions and from
// navelo's reader: the search service, the voice, the speed of speech and the echo of typed
// letters. Every choice takes effect at once (the next sentence uses it) and is saved in the
// user's KALIMO.INI; when it cannot be saved the user hears so and the choice holds for the run.
#pragma once

namespace ui {

// Shows the menu from screen row `row` down (the rows from there to the bottom are cleared
// before and after) until the user chooses "Voltar" or presses Esc in it; Esc in a list or a
// question below goes back one level. The cursor is left at column 1 of that row.
void SettingsMenu(int row);

}  // namespace ui
