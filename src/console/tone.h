// The console's generated tones (Braille mode changes). The sound itself is made by whoever
// installs the hooks; without them the tones are silent and only take their time.
#pragma once

namespace console {

using ToneStartProc = void (*)(int frequency);
using ToneStopProc = void (*)();
void SetToneHooks(ToneStartProc start, ToneStopProc stop);

void StartTone(int frequency);
void StopTone();

}  // namespace console
