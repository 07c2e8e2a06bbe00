// Helpers of the Portuguese voice's tests: resource files written by the test, the voice's
// installed data, and texts written as UTF-8 in the test but Windows-1252 in the program.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_fixture.h"
#include "platform/text_encoding.h"

namespace ptvoice_testing {

// Windows-1252 text from UTF-8 test text.
inline std::string T(std::string_view utf8) { return platform::Utf8ToCp1252(utf8); }
inline std::string U(std::string_view cp1252) { return platform::Cp1252ToUtf8(cp1252); }

// Runs of spaces as one, none at the ends.
inline std::string Squeezed(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Lines joined with " / " so a failure shows the whole list.
inline std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += (out.empty() ? "" : " / ") + line;
  return out;
}

// The voice's installed resource files of this build.
inline std::string VoiceDataDir() {
  const char* data = std::getenv("KALIMO_TEST_DATA");
  return std::string(data ? data : "share/kalimo") + "/orevatts/";
}

}  // namespace ptvoice_testing
