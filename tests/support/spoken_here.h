// What the program under test should be heard saying: the same text spoken in this process by
// the speech layer, with the same data and settings, onto the capture device; and a wait for
// a stretch of it on the program's disk audio.
#pragma once
#include <cstddef>
#include <string>

#include "support/audio_tap.h"

namespace e2e {

// The samples this process's speech makes of text with the settings under root (root/config
// as XDG_CONFIG_HOME, root/start as the start directory). Speech starts on the headless console
// and the capture device at the first call, and again whenever root changes.
std::string SpokenHere(const std::string& root, const std::string& text);

// Waits until a stretch from the middle of the spoken text is heard on the tap after position
// from; where it ends (npos, with a test failure, when it never came).
size_t WaitToHear(AudioTap& tap, const std::string& root, const std::string& text, size_t from, int seconds = 30);

}  // namespace e2e
