/*
 * Opens its own X connection and maps a window that takes the input focus; the destructor destroys
 * the window and closes that connection.
 */
#include "app/browser_window.h"

#include <X11/Xlib.h>

namespace browse_testing {

BrowserWindow::BrowserWindow(const std::string& displayName) {
  Display* display = XOpenDisplay(displayName.c_str());
  if (!display) return;
  display_ = display;
  window_ = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 400, 300, 0, 0, 0xFFFFFF);
  XStoreName(display, window_, "Navegador de teste");
  XSelectInput(display, window_, StructureNotifyMask);
  XMapRaised(display, window_);
  // X refuses the focus to a window that is not yet viewable (BadMatch), so the map event is
  // awaited first.
  for (XEvent event; XNextEvent(display, &event) == 0 && event.type != MapNotify;) {
  }
  XSetInputFocus(display, window_, RevertToParent, CurrentTime);
  XSync(display, False);
}

BrowserWindow::~BrowserWindow() {
  if (!display_) return;
  Display* display = static_cast<Display*>(display_);
  XDestroyWindow(display, window_);
  XCloseDisplay(display);
}

}  // namespace browse_testing
