// Everything SDL's "disk" audio driver writes, as one continuous copy. The driver starts its
// file afresh whenever the program opens the sound stream again (a sound of another format:
// an 8-bit letter or beep after the Portuguese voice's 16-bit speech), and what the last stream
// wrote reaches the file only as the stream is closed, just before the new one empties it. So
// the tap makes the driver's file a named pipe, which it holds open for reading (the driver's
// opens neither wait nor lose a byte), and removes it when done. A file that is already there
// is followed instead: what was appended since the last look, or the whole file again once it
// has become shorter.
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
  int pipe_ = -1;  // the named pipe's reading end, or -1 when following a file
  std::mutex lock_;
  std::string heard_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace e2e
