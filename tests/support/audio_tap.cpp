#include "support/audio_tap.h"

#include <filesystem>
#include <fstream>

#include "support/e2e_support.h"

namespace e2e {

AudioTap::AudioTap(std::string path) : path_(std::move(path)), thread_([this] { Run(); }) {}

AudioTap::~AudioTap() {
  stop_ = true;
  thread_.join();
}

std::string AudioTap::Heard() {
  std::lock_guard<std::mutex> guard(lock_);
  return heard_;
}

size_t AudioTap::Size() {
  std::lock_guard<std::mutex> guard(lock_);
  return heard_.size();
}

size_t AudioTap::WaitFor(const std::string& samples, size_t from, int seconds) {
  size_t end = std::string::npos;
  WaitUntil(
      [&] {
        std::lock_guard<std::mutex> guard(lock_);
        const size_t at = heard_.find(samples, from);
        if (at != std::string::npos) end = at + samples.size();
        return at != std::string::npos;
      },
      seconds, 10);
  return end;
}

void AudioTap::Run() {
  size_t seen = 0;
  while (!stop_) {
    std::error_code error;
    const auto size = static_cast<size_t>(std::filesystem::file_size(path_, error));
    if (!error && size != seen) {
      if (size < seen) seen = 0;
      std::ifstream in(path_, std::ios::binary);
      in.seekg(static_cast<std::streamoff>(seen));
      std::string added(size - seen, '\0');
      in.read(added.data(), static_cast<std::streamsize>(added.size()));
      added.resize(static_cast<size_t>(in.gcount()));
      seen += added.size();
      std::lock_guard<std::mutex> guard(lock_);
      heard_ += added;
    }
    Sleep(5);
  }
}

}  // namespace e2e
