// What a window manager sends to a window when its close box is clicked (apart from the
// tests, so that Xlib's macros stay out of them).
#pragma once
#include <string>

namespace window_test {

bool SendCloseRequest(const std::string& display, unsigned long window);

}  // namespace window_test
