/*
 * Stands in for a sound device by writing down what it is given. All calls work on one shared
 * CaptureState, which holds the record, the queue of unreported blocks and the failures a test has
 * armed. A queued block is copied into the record and then either reported done at once or kept
 * until the test completes it or a reset, close or reopen drops it.
 */
#include "platform/audio_capture.h"

#include <deque>

#include "platform/audio_device.h"
#include "platform/messages.h"

namespace platform {
namespace {

struct CaptureState {
  CaptureRecord record;
  bool open = false;
  AudioFormat format;
  bool autoComplete = true;
  // Positions are kept instead of pointers because record.blocks may move its elements as it
  // grows.
  std::deque<size_t> queued;  // positions in record.blocks not yet reported done
  int failOpens = 0;
  int failOpenCode = 0;
  int failNextQueue = 0;
  int errorOnNextDone = 0;
  std::function<void(size_t)> onQueue;
};

CaptureState& State() {
  static CaptureState state;
  return state;
}

// An armed device error is used up by the first report that follows, whether the block was
// completed or dropped.
void ReportDone(CaptureState& state, size_t position, bool dropped) {
  state.record.blocks[position].dropped = dropped;
  const int error = state.errorOnNextDone;
  state.errorOnNextDone = 0;
  PostMessage(Message{kMsgWaveDone, state.record.blocks[position].index, error});
}

void DropQueued(CaptureState& state) {
  while (!state.queued.empty()) {
    ReportDone(state, state.queued.front(), true);
    state.queued.pop_front();
  }
}

class CaptureDevice final : public AudioDevice {
 public:
  int Open(const AudioFormat& format) override {
    CaptureState& state = State();
    ++state.record.openAttempts;
    // A simulated failure counts as an attempt but changes nothing else. After CaptureFailOpens(2,
    // 4) two opens return 4 and the third succeeds, leaving openAttempts at 3 and one entry in
    // opens.
    if (state.failOpens > 0) {
      --state.failOpens;
      return state.failOpenCode;
    }
    // Opening again without a close drops the waiting blocks but does not add to closes.
    if (state.open) DropQueued(state);
    state.open = true;
    state.format = format;
    state.record.opens.push_back(format);
    return kAudioOk;
  }

  int Queue(int index, const uint8_t* samples, uint32_t length) override {
    CaptureState& state = State();
    // This test comes before the armed failure, so queueing on a closed device does not use that
    // failure up.
    if (!state.open) return kAudioInvalidHandle;
    if (state.failNextQueue != 0) {
      const int code = state.failNextQueue;
      state.failNextQueue = 0;
      return code;
    }
    // Only blocks not yet reported done count towards the limit: with automatic completion off,
    // the ninth waiting block is refused and is not recorded.
    if (state.queued.size() >= static_cast<size_t>(kAudioMaxBlocks)) return kAudioNoMemory;
    CapturedBlock block;
    block.index = index;
    block.format = state.format;
    block.length = length;
    block.bytes.assign(samples, samples + length);
    state.record.blocks.push_back(std::move(block));
    const size_t position = state.record.blocks.size() - 1;
    if (state.autoComplete) {
      ReportDone(state, position, false);
    } else {
      state.queued.push_back(position);
    }
    // The hook runs last, when the block is in the record and, with automatic completion, its done
    // message is already posted.
    if (state.onQueue) state.onQueue(position);
    return kAudioOk;
  }

  void Reset() override {
    CaptureState& state = State();
    if (!state.open) return;
    ++state.record.resets;
    DropQueued(state);
  }

  void Close() override {
    CaptureState& state = State();
    if (!state.open) return;
    DropQueued(state);
    state.open = false;
    ++state.record.closes;
  }

  bool IsOpen() const override { return State().open; }

  int StartLoop(const uint8_t* samples, uint32_t length, const AudioFormat& format) override {
    CaptureState& state = State();
    // Marks the previous loop stopped before the new one is added, so at most the last entry in
    // loops is still running. Loops do not need the device to be open.
    StopLoop();
    CapturedLoop loop;
    loop.format = format;
    loop.samples.assign(samples, samples + length);
    state.record.loops.push_back(std::move(loop));
    return kAudioOk;
  }

  void StopLoop() override {
    CaptureState& state = State();
    if (!state.record.loops.empty()) state.record.loops.back().stopped = true;
  }

  void Shutdown() override { Close(); }
};

}  // namespace

AudioDevice& CaptureAudioDevice() {
  static CaptureDevice device;
  return device;
}

const CaptureRecord& CapturedAudio() { return State().record; }

std::vector<uint8_t> CapturedBytes() {
  std::vector<uint8_t> bytes;
  for (const CapturedBlock& block : State().record.blocks)
    bytes.insert(bytes.end(), block.bytes.begin(), block.bytes.end());
  return bytes;
}

// Blocks still waiting are forgotten without a done message, unlike in a reset or close.
void CaptureClear() {
  CaptureState& state = State();
  state.queued.clear();
  state = CaptureState{};
}

void CaptureSetAutoComplete(bool automatic) { State().autoComplete = automatic; }

// Stops early when the queue runs empty: with 3 blocks waiting, a count of 5 returns 3. A count of
// 0 or below reports nothing.
int CaptureCompleteBlocks(int count) {
  CaptureState& state = State();
  int reported = 0;
  while (reported < count && !state.queued.empty()) {
    ReportDone(state, state.queued.front(), false);
    state.queued.pop_front();
    ++reported;
  }
  return reported;
}

int CaptureQueuedBlocks() { return static_cast<int>(State().queued.size()); }

void CaptureFailOpens(int count, int code) {
  State().failOpens = count;
  State().failOpenCode = code;
}

void CaptureFailNextQueue(int code) { State().failNextQueue = code; }
void CaptureErrorOnNextDone(int code) { State().errorOnNextDone = code; }
void CaptureOnQueue(std::function<void(size_t)> hook) { State().onQueue = std::move(hook); }

}  // namespace platform
