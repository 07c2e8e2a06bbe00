#include "support/audio_tap.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/e2e_support.h"

namespace e2e {

namespace {

// Opened for reading and writing, the pipe always has a reader and a writer: the driver's
// open returns at once, and a stream's close is no end of the data.
int MakePipe(const std::string& path) {
  if (::mkfifo(path.c_str(), 0600) != 0) return -1;
  const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) ::unlink(path.c_str());
  return fd;
}

}  // namespace

AudioTap::AudioTap(std::string path) : path_(std::move(path)), pipe_(MakePipe(path_)), thread_([this] { Run(); }) {}

AudioTap::~AudioTap() {
  stop_ = true;
  thread_.join();
  if (pipe_ >= 0) {
    // The test is over: a program still writing loses its reader (its next write ends it);
    // one that opens the stream again writes an ordinary file.
    ::unlink(path_.c_str());
    ::close(pipe_);
  }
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
  if (pipe_ >= 0) {
    char buffer[65536];
    while (!stop_) {
      pollfd ready{pipe_, POLLIN, 0};
      if (::poll(&ready, 1, 5) <= 0) continue;
      const ssize_t n = ::read(pipe_, buffer, sizeof buffer);
      if (n <= 0) continue;
      std::lock_guard<std::mutex> guard(lock_);
      heard_.append(buffer, static_cast<size_t>(n));
    }
    return;
  }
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
