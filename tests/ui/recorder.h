// A stand-in program for the ones the editor starts: it writes its working directory and its
// arguments, one per line, to a file, so a test can see exactly what it was given.
#pragma once
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace editor_testing {

struct Received {
  bool ran = false;
  std::string directory;
  std::vector<std::string> arguments;
};

// Writes an executable script at path that records into path + ".got".
inline void WriteRecorder(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << "#!/bin/sh\n"
                         "out=\"$0.got\"\n"
                         "{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$out.tmp\"\n"
                         "mv \"$out.tmp\" \"$out\"\n";
  ::chmod(path.c_str(), 0755);
}

// Waits (a few seconds at most) for what the recorder at path was given; consumes it.
inline Received TakeReceived(const std::string& path, int seconds = 10) {
  const std::string got = path + ".got";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!std::filesystem::exists(got) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Received received;
  std::ifstream in(got);
  if (!in) return received;
  received.ran = std::getline(in, received.directory).good() || !received.directory.empty();
  for (std::string line; std::getline(in, line);) received.arguments.push_back(line);
  in.close();
  std::filesystem::remove(got);
  return received;
}

}  // namespace editor_testing
