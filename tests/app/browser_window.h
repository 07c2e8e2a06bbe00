// A window of its own on an X display that takes the input focus while it exists: the stand-in
// for a browser's window in front of the console. Apart from the tests, whose gtest names
// clash with Xlib's macros.
#pragma once
#include <string>

namespace browse_testing {

class BrowserWindow {
 public:
  explicit BrowserWindow(const std::string& displayName);
  ~BrowserWindow();
  BrowserWindow(const BrowserWindow&) = delete;
  BrowserWindow& operator=(const BrowserWindow&) = delete;
  bool Shown() const { return display_ != nullptr; }

 private:
  void* display_ = nullptr;
  unsigned long window_ = 0;
};

}  // namespace browse_testing
