// The window's display connection can vanish under a running program (the desktop session
// ends, a remote display drops). The program must then end at once, without touching the
// dead connection on the way out.
#pragma once

namespace platform {

// Call once the window is open: from then on a lost X display ends the process with 255,
// as a quit signal does. Does nothing on other video drivers.
void EndOnDisplayLoss();

}  // namespace platform
