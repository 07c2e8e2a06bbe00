// Reading what the stand-in program (record_args.cpp) was given: install it under any name,
// point KALIMO_RECORD_DIR at a directory, start it, then take its record.
#pragma once
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#ifndef RECORD_ARGS_PROGRAM
#error "RECORD_ARGS_PROGRAM must name the stand-in program"
#endif

namespace launcher_testing {

struct Recorded {
  bool ran = false;
  std::string directory;
  std::vector<std::string> arguments;
};

// The stand-in program at path (a symbolic link: it records under the link's name).
inline std::string InstallRecorder(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::filesystem::remove(path);
  std::filesystem::create_symlink(RECORD_ARGS_PROGRAM, path);
  return path;
}

// Waits (up to `seconds`) for the record of the program called name in dir and consumes it.
inline Recorded TakeRecorded(const std::string& dir, const std::string& name, double seconds = 10) {
  const std::string got = dir + "/" + name + ".got";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  while (!std::filesystem::exists(got) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Recorded recorded;
  std::ifstream in(got, std::ios::binary);
  if (!in) return recorded;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::filesystem::remove(got);
  recorded.ran = true;
  const size_t newline = text.find('\n');
  recorded.directory = text.substr(0, newline);
  for (size_t from = newline + 1; from < text.size();) {
    const size_t end = text.find('\0', from);
    if (end == std::string::npos) break;
    recorded.arguments.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return recorded;
}

}  // namespace launcher_testing
