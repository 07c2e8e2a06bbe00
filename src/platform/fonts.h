// Finding the console's font file with fontconfig.
#pragma once
#include <string>
#include <string_view>

namespace platform {

struct FontFile {
  std::string path;    // empty: no font at all
  int index = 0;       // face index inside a collection file
  std::string family;  // UTF-8, as fontconfig names it
  bool requestedFace = false;  // the face asked for is the one found
  bool monospace = false;
};

// The file for a face name (Windows-1252). A face that is not installed, or an empty name,
// gives the best monospace match of the system, so the console stays readable.
FontFile FindConsoleFont(std::string_view face);

}  // namespace platform
