// Follows the file SDL's "disk" audio driver writes. The driver starts the file afresh whenever
// the program opens the sound stream again, so the tap keeps one continuous copy of everything
// heard: what was appended since the last look, or the whole file again once it has become
// shorter.
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace e2e {

class AudioTap {
 public:
  explicit AudioTap(std::string path);
  ~AudioTap();
  AudioTap(const AudioTap&) = delete;
  AudioTap& operator=(const AudioTap&) = delete;

  std::string Heard();
  size_t Size();
  // Waits until samples are heard at or after position from; where they end, or npos when
  // they did not come in time.
  size_t WaitFor(const std::string& samples, size_t from, int seconds);

 private:
  void Run();

  std::string path_;
  std::mutex lock_;
  std::string heard_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace e2e
