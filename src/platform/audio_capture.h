// The capture device: the sound output of tests. It plays nothing; it records every block
// and every looping image with its format, and reports blocks done at once or only when the
// test says so. It can also act as a busy device or fail the way a device can.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/audio.h"

namespace platform {

struct CapturedBlock {
  int index = 0;
  AudioFormat format;
  uint32_t length = 0;
  std::vector<uint8_t> bytes;
  bool dropped = false;        // reported done by a reset or a close before it was played
};

struct CapturedLoop {
  AudioFormat format;
  std::vector<uint8_t> samples;
  bool stopped = false;
};

struct CaptureRecord {
  int openAttempts = 0;
  std::vector<AudioFormat> opens;  // every successful open
  int closes = 0;
  int resets = 0;
  std::vector<CapturedBlock> blocks;  // in the order they were queued
  std::vector<CapturedLoop> loops;
};

const CaptureRecord& CapturedAudio();
// Every byte handed over, blocks in the order queued (dropped blocks included).
std::vector<uint8_t> CapturedBytes();

// Forgets the record and every simulation; the device closes and completion becomes
// automatic.
void CaptureClear();
// Automatic: a block is reported done as soon as it is queued. Otherwise only
// CaptureCompleteBlocks reports blocks done.
void CaptureSetAutoComplete(bool automatic);
// Reports the oldest queued blocks done (at most count); returns how many.
int CaptureCompleteBlocks(int count);
int CaptureQueuedBlocks();
// The next count opens fail with code (4: the device is allocated).
void CaptureFailOpens(int count, int code);
// The next queued block is refused with code.
void CaptureFailNextQueue(int code);
// The next block reported done carries this device error.
void CaptureErrorOnNextDone(int code);
// Called after each block is queued, with its position in CapturedAudio().blocks.
void CaptureOnQueue(std::function<void(size_t blockNumber)> hook);

}  // namespace platform
