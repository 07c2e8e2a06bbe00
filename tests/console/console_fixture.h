// A fresh console on the headless back end, with settings read from a private directory
// (empty unless the test writes a KALIMO.INI there) and no installed defaults.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keyboard.h"
#include "platform/headless_backend.h"
#include "platform/messages.h"
#include "settings/ini.h"

namespace testing_support {

// Owns a uniquely named temporary directory for as long as the object lives; the destructor
// removes it with all its content.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kalimo-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs a writable, null-terminated copy of the
    // pattern.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    path_ = ::mkdtemp(buffer.data());
  }
  ~ScratchDir() {
    // The error_code overloads report failures without throwing, which a destructor must not do.
    // Access is given back first, because a test may have taken it from the directory.
    std::error_code error;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, error);
    std::filesystem::remove_all(path_, error);
  }
  const std::string& path() const { return path_; }
  std::string Write(const std::string& relative, const std::string& content) const {
    std::filesystem::path file = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(file.parent_path());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the path is returned. An existing file is replaced, not appended to.
    std::ofstream(file, std::ios::binary) << content;
    return file.string();
  }

 private:
  std::string path_;
};

// Points the settings lookup at scratch directories: config/kalimo/ for the user's file,
// start/ for the start directory; no installed defaults layer.
class SettingsSandbox {
 public:
  SettingsSandbox() {
    std::filesystem::create_directories(dir_.path() + "/config");
    std::filesystem::create_directories(dir_.path() + "/start");
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // An unset variable and an empty one are different states, and the destructor puts back
    // whichever was there. The text is copied because setenv may invalidate the pointer from
    // getenv.
    hadXdg_ = old != nullptr;
    if (old) oldXdg_ = old;
    ::setenv("XDG_CONFIG_HOME", (dir_.path() + "/config").c_str(), 1);
    oldStartDir_ = settings::StartDir;
    settings::StartDir = dir_.path() + "/start";
    settings::SetIniDefaultsFile("");
    settings::ForgetRunValues();
  }
  ~SettingsSandbox() {
    if (hadXdg_) ::setenv("XDG_CONFIG_HOME", oldXdg_.c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
    settings::StartDir = oldStartDir_;
    settings::ResetIniDefaultsFile();
    settings::ForgetRunValues();
  }
  std::string UserIni(const std::string& content) const { return dir_.Write("config/kalimo/KALIMO.INI", content); }
  std::string StartIni(const std::string& content) const { return dir_.Write("start/KALIMO.INI", content); }
  // Unlike the other two files, which are found through the directories set above, this one has to
  // be registered by its path.
  std::string DefaultsIni(const std::string& content) const {
    std::string path = dir_.Write("share/KALIMO.INI", content);
    settings::SetIniDefaultsFile(path);
    return path;
  }
  const ScratchDir& dir() const { return dir_; }

 private:
  // Held as a member, the directory is removed only after the destructor's body has pointed the
  // settings back at their former places.
  ScratchDir dir_;
  bool hadXdg_ = false;
  std::string oldXdg_;
  std::string oldStartDir_;
};

// Base for console tests: the console is reset both before and after each test, so neither screen
// nor keys carry over.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    console::ResetConsole();
    platform::UseHeadlessBackend();
    platform::HeadlessSetStarvationLimit(5000);
  }
  void TearDown() override {
    console::ResetConsole();
    platform::ClearMessages();
  }

  // Every byte waiting in the key queue.
  static std::vector<int> QueuedBytes() {
    // ReadKey is called only after KeyPressed has reported a byte, so an empty queue gives an
    // empty vector. The bytes are consumed: a second call does not return them again.
    std::vector<int> bytes;
    while (console::KeyPressed()) bytes.push_back(console::ReadKey());
    return bytes;
  }
  static std::string Row(int row) { return platform::HeadlessRow(row); }
  // The row without trailing blanks.
  static std::string RowText(int row) {
    std::string text = platform::HeadlessRow(row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }

  // Constructed before SetUp and destroyed after TearDown, so both resets run with the sandbox's
  // settings in place.
  SettingsSandbox settings_;
};

}  // namespace testing_support
