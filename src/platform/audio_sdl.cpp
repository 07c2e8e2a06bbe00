// SDL2 audio under the wave player. Only the audio subsystem is started, so sound works with
// the terminal back end as well as with the window.
//
// The SDL stream is opened in exactly the format the player asks for (SDL converts if the
// sound server wants another) with a short period, because every key echo waits for it.
// The callback copies the queued blocks into the stream as one continuous byte stream and
// posts kMsgWaveDone when a block's last byte has been handed over; the blocks themselves
// stay in the player's memory. The looping image is mixed on top.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/audio_device.h"
#include "platform/log.h"
#include "platform/messages.h"

namespace platform {
namespace {

// While no device can be opened, every sound tries again, but not more often than this.
constexpr int64_t kRetryAfterFailureNs = 500'000'000;

struct QueuedBlock {
  int index = 0;
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  uint32_t position = 0;
};

// Shared with the audio callback; touched only under SDL_LockAudioDevice (or while the
// stream is not open).
struct StreamState {
  QueuedBlock blocks[kAudioMaxBlocks];
  int head = 0;
  int count = 0;
  // A frame split between the end of the queue and a block still to come waits here, so
  // that a late block does not shift every following sample by a byte.
  uint8_t carry[4] = {};
  uint32_t carryLength = 0;
  uint16_t frameBytes = 1;
  uint16_t channels = 1;
  bool sixteenBits = false;
  uint8_t silence = 128;
  bool idle = true;         // nothing handed over since the queue last ran dry
  bool afterReset = false;  // the next silent callback is the one that follows a reset
  const int16_t* loop = nullptr;  // mono, 16-bit
  uint32_t loopFrames = 0;
  uint64_t loopPhase = 0;  // 32.32 fixed point position in loop frames
  uint64_t loopStep = 0;
};

struct DeviceTimes {
  std::atomic<int64_t> firstBlockByte{0};
  std::atomic<int64_t> reset{0};
  std::atomic<int64_t> silenceAfterReset{0};
  std::atomic<int> periodFrames{0};
  std::atomic<uint32_t> deviceRate{0};
  std::atomic<uint64_t> blockBytesHanded{0};
};

struct SdlState {
  std::mutex control;  // the main thread against the linger timer
  bool initialised = false;
  bool timerStarted = false;  // the timer subsystem is started once, for the process
  bool timerAvailable = false;
  bool exitHandlerSet = false;
  bool exiting = false;  // the process is ending: no stream may be opened again
  int64_t lastFailure = 0;
  int lastFailureCode = 0;
  bool silent = false;  // the last open failed and was logged; the next success is logged too
  SDL_AudioDeviceID device = 0;
  AudioFormat format;       // of the open SDL stream
  bool logicalOpen = false;  // open for the wave player
  bool looping = false;
  std::vector<int16_t> loopSamples;
  uint32_t loopRate = 0;
  int lingerMs = 2000;
  // While the stream is open one timer looks now and then whether it has been idle for the
  // linger time; it is added once per stream, so a close while talking allocates nothing.
  SDL_TimerID lingerTimer = 0;
  int64_t idleSince = 0;  // when the stream last fell idle; 0 while in use
  StreamState stream;
  DeviceTimes times;
};

SdlState& State() {
  static SdlState state;
  return state;
}

int64_t Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Largest power of two not above 10 ms of frames (SDL likes powers of two), at least 16.
uint16_t PeriodFrames(uint32_t rate) {
  uint32_t frames = 16;
  while (frames * 2 <= rate / 100) frames *= 2;
  return static_cast<uint16_t>(std::min<uint32_t>(frames, 32768));
}

void MixLoop(StreamState& s, uint8_t* out, uint32_t total) {
  const uint32_t frames = total / s.frameBytes;
  const uint64_t wrap = static_cast<uint64_t>(s.loopFrames) << 32;
  for (uint32_t frame = 0; frame < frames; ++frame) {
    const int tone = s.loop[s.loopPhase >> 32];
    s.loopPhase += s.loopStep;
    while (s.loopPhase >= wrap) s.loopPhase -= wrap;
    uint8_t* sample = out + static_cast<size_t>(frame) * s.frameBytes;
    for (uint16_t channel = 0; channel < s.channels; ++channel) {
      if (s.sixteenBits) {
        uint8_t* at = sample + channel * 2;
        int value = static_cast<int16_t>(static_cast<uint16_t>(at[0] | (at[1] << 8))) + tone;
        value = std::clamp(value, -32768, 32767);
        at[0] = static_cast<uint8_t>(value & 0xFF);
        at[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
      } else {
        int value = sample[channel] - 128 + tone / 256;
        sample[channel] = static_cast<uint8_t>(std::clamp(value, -128, 127) + 128);
      }
    }
  }
}

void Callback(void*, Uint8* out, int length) {
  SdlState& state = State();
  StreamState& s = state.stream;
  const uint32_t total = static_cast<uint32_t>(length);
  uint32_t written = 0;
  if (s.afterReset && s.count == 0) {
    state.times.silenceAfterReset.store(Now(), std::memory_order_relaxed);
    s.afterReset = false;
  }
  if (s.carryLength > 0 && s.count > 0) {
    std::memcpy(out, s.carry, s.carryLength);
    written = s.carryLength;
    s.carryLength = 0;
  }
  while (written < total && s.count > 0) {
    QueuedBlock& block = s.blocks[s.head];
    if (s.idle) {
      state.times.firstBlockByte.store(Now(), std::memory_order_relaxed);
      s.idle = false;
    }
    const uint32_t n = std::min(total - written, block.length - block.position);
    std::memcpy(out + written, block.data + block.position, n);
    block.position += n;
    written += n;
    state.times.blockBytesHanded.fetch_add(n, std::memory_order_relaxed);
    if (block.position == block.length) {
      PostMessage(Message{kMsgWaveDone, block.index, 0});
      s.head = (s.head + 1) % kAudioMaxBlocks;
      --s.count;
    }
  }
  if (written < total) {
    const uint32_t partial = written % s.frameBytes;
    if (partial > 0) {
      std::memcpy(s.carry, out + written - partial, partial);
      s.carryLength = partial;
      written -= partial;
    }
    std::memset(out + written, s.silence, total - written);
    s.idle = true;
  }
  if (s.loop) MixLoop(s, out, total);
}

// Drops every queued block, reporting each done. Caller holds the audio lock or the stream
// is closed.
void DropBlocks(StreamState& s) {
  while (s.count > 0) {
    PostMessage(Message{kMsgWaveDone, s.blocks[s.head].index, 0});
    s.head = (s.head + 1) % kAudioMaxBlocks;
    --s.count;
  }
  s.head = 0;
  s.carryLength = 0;
  s.idle = true;
}

class LockedStream {
 public:
  explicit LockedStream(SDL_AudioDeviceID device) : device_(device) {
    if (device_) SDL_LockAudioDevice(device_);
  }
  ~LockedStream() {
    if (device_) SDL_UnlockAudioDevice(device_);
  }
  LockedStream(const LockedStream&) = delete;
  LockedStream& operator=(const LockedStream&) = delete;

 private:
  SDL_AudioDeviceID device_;
};

void SetLoopStep(SdlState& state) {
  StreamState& s = state.stream;
  if (state.loopSamples.empty() || state.format.samplesPerSecond == 0) return;
  s.loopStep = (static_cast<uint64_t>(state.loopRate) << 32) / state.format.samplesPerSecond;
}

void ClosePhysical(SdlState& state) {
  if (!state.device) return;
  SDL_CloseAudioDevice(state.device);
  state.device = 0;
  StreamState& s = state.stream;
  DropBlocks(s);
  s.loop = nullptr;
  state.times.periodFrames = 0;
  state.times.deviceRate = 0;
}

int EnsureSdl(SdlState& state) {
  if (state.initialised) return kAudioOk;
  if (state.exiting) return kAudioNoDriver;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    state.lastFailure = Now();
    state.lastFailureCode = kAudioNoDriver;
    if (!state.silent) LogLine(std::string("no sound system, going on silently: ") + SDL_GetError());
    state.silent = true;
    return kAudioNoDriver;
  }
  if (!state.timerStarted) {
    state.timerAvailable = SDL_InitSubSystem(SDL_INIT_TIMER) == 0;
    state.timerStarted = true;
  }
  state.initialised = true;
  if (!state.exitHandlerSet) {
    state.exitHandlerSet = true;
    std::atexit([] {
      {
        std::lock_guard<std::mutex> guard(State().control);
        State().exiting = true;
      }
      SdlAudioDevice().Shutdown();
    });
  }
  return kAudioOk;
}

int OpenPhysical(SdlState& state, const AudioFormat& format);

// Opens the stream, unless the last attempt failed less than kRetryAfterFailureNs ago. SDL's
// sound system forgets the server it talked to only when it is started anew, so a failed open
// starts it again and tries once more: a server that has come back (or appeared after a start
// without sound) is found at the first sound after it.
int OpenPhysicalOrRetry(SdlState& state, const AudioFormat& format) {
  if (state.lastFailureCode != 0 && Now() - state.lastFailure < kRetryAfterFailureNs) return state.lastFailureCode;
  int code = EnsureSdl(state);
  if (code == kAudioOk) code = OpenPhysical(state, format);
  if (code == kAudioBadDevice) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    state.initialised = false;
    code = EnsureSdl(state);
    if (code == kAudioOk) code = OpenPhysical(state, format);
  }
  return code;
}

// The open stream's device went away (the sound server restarted, a headset left): SDL goes on
// calling back into nothing. Closes it (the blocks it held are reported done) and opens the
// default device again in the stream's format, so that what comes next is heard; false when
// no device can be had now.
bool ReplaceLostDevice(SdlState& state) {
  if (!state.device || SDL_GetAudioDeviceStatus(state.device) != SDL_AUDIO_STOPPED) return true;
  LogLine(std::string("sound device lost, opening the default one again: ") + SDL_GetError());
  const AudioFormat format = state.format;
  ClosePhysical(state);
  state.lastFailureCode = 0;  // the loss is news: try at once
  return OpenPhysicalOrRetry(state, format) == kAudioOk;
}

int OpenPhysical(SdlState& state, const AudioFormat& format) {
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(format.samplesPerSecond);
  want.format = format.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  want.channels = static_cast<Uint8>(format.channels);
  want.samples = PeriodFrames(format.samplesPerSecond);
  want.callback = Callback;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the server plays, the callback sees ours.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    const char* why = SDL_GetError();
    if (why && (std::strstr(why, "busy") || std::strstr(why, "Busy"))) return kAudioAllocated;
    state.lastFailure = Now();
    state.lastFailureCode = kAudioBadDevice;
    if (!state.silent) LogLine(std::string("no sound device, going on silently: ") + (why ? why : ""));
    state.silent = true;
    return kAudioBadDevice;
  }
  if (state.silent) LogLine("sound device open again");
  state.silent = false;
  state.lastFailureCode = 0;
  state.device = device;
  state.format = format;
  StreamState& s = state.stream;
  {
    LockedStream lock(device);
    s.head = 0;
    s.count = 0;
    s.carryLength = 0;
    s.frameBytes = format.FrameBytes();
    s.channels = format.channels;
    s.sixteenBits = format.bitsPerSample == 16;
    s.silence = format.bitsPerSample == 8 ? 128 : 0;
    s.idle = true;
    s.afterReset = false;
    s.loop = state.looping ? state.loopSamples.data() : nullptr;
    s.loopFrames = static_cast<uint32_t>(state.loopSamples.size());
    s.loopPhase = 0;
    SetLoopStep(state);
  }
  state.times.periodFrames = have.samples;
  state.times.deviceRate = format.samplesPerSecond;
  SDL_PauseAudioDevice(device, 0);
  return kAudioOk;
}

Uint32 LingerCheck(Uint32 interval, void*) {
  SdlState& state = State();
  std::lock_guard<std::mutex> guard(state.control);
  const bool idle = state.device && state.idleSince != 0 && !state.logicalOpen && !state.looping;
  if (idle && Now() - state.idleSince >= static_cast<int64_t>(state.lingerMs) * 1'000'000) ClosePhysical(state);
  if (!state.device) {
    state.lingerTimer = 0;
    return 0;  // the timer ends with the stream
  }
  return interval;
}

void InUse(SdlState& state) { state.idleSince = 0; }

// Nothing plays any more: close the stream, or keep it open and silent for a while.
void ReleaseOrLinger(SdlState& state) {
  if (!state.device) return;
  if (state.lingerMs <= 0 || !state.timerAvailable) {
    ClosePhysical(state);
    return;
  }
  SDL_PauseAudioDevice(state.device, 1);
  state.idleSince = Now();
  if (!state.lingerTimer) {
    const int interval = std::clamp(state.lingerMs / 2, 10, 250);
    state.lingerTimer = SDL_AddTimer(static_cast<Uint32>(interval), LingerCheck, nullptr);
    if (!state.lingerTimer) ClosePhysical(state);
  }
}

std::vector<int16_t> LoopToMono16(const uint8_t* samples, uint32_t length, const AudioFormat& format) {
  const uint32_t frames = length / format.FrameBytes();
  std::vector<int16_t> mono(frames);
  for (uint32_t frame = 0; frame < frames; ++frame) {
    int sum = 0;
    for (uint16_t channel = 0; channel < format.channels; ++channel) {
      if (format.bitsPerSample == 8) {
        sum += (samples[frame * format.channels + channel] - 128) * 256;
      } else {
        const uint8_t* at = samples + (static_cast<size_t>(frame) * format.channels + channel) * 2;
        sum += static_cast<int16_t>(static_cast<uint16_t>(at[0] | (at[1] << 8)));
      }
    }
    mono[frame] = static_cast<int16_t>(sum / format.channels);
  }
  return mono;
}

class SdlDevice final : public AudioDevice {
 public:
  int Open(const AudioFormat& format) override {
    SdlState& state = State();
    std::lock_guard<std::mutex> guard(state.control);
    InUse(state);
    ReplaceLostDevice(state);
    if (state.device && state.format == format) {
      {
        LockedStream lock(state.device);
        DropBlocks(state.stream);
      }
      state.logicalOpen = true;
      SDL_PauseAudioDevice(state.device, 0);
      return kAudioOk;
    }
    ClosePhysical(state);
    state.logicalOpen = false;
    int code = OpenPhysicalOrRetry(state, format);
    if (code == kAudioOk) {
      state.logicalOpen = true;
    } else if (state.looping) {
      // The loop lost its stream with the failed open; give it back its own.
      if (OpenPhysical(state, state.format) != kAudioOk) state.looping = false;
    }
    return code;
  }

  int Queue(int index, const uint8_t* samples, uint32_t length) override {
    SdlState& state = State();
    std::lock_guard<std::mutex> guard(state.control);
    if (!state.logicalOpen || !state.device) return kAudioInvalidHandle;
    // The rest of a sentence whose device went away is heard on the new one.
    if (!ReplaceLostDevice(state)) return kAudioBadDevice;
    LockedStream lock(state.device);
    StreamState& s = state.stream;
    if (s.count >= kAudioMaxBlocks) return kAudioNoMemory;
    QueuedBlock& block = s.blocks[(s.head + s.count) % kAudioMaxBlocks];
    block = QueuedBlock{index, samples, length, 0};
    ++s.count;
    return kAudioOk;
  }

  void Reset() override {
    SdlState& state = State();
    std::lock_guard<std::mutex> guard(state.control);
    if (!state.device) return;
    LockedStream lock(state.device);
    DropBlocks(state.stream);
    state.stream.afterReset = true;
    state.times.reset.store(Now(), std::memory_order_relaxed);
  }

  void Close() override {
    SdlState& state = State();
    std::lock_guard<std::mutex> guard(state.control);
    if (!state.logicalOpen) return;
    state.logicalOpen = false;
    {
      LockedStream lock(state.device);
      DropBlocks(state.stream);
    }
    if (!state.looping) ReleaseOrLinger(state);
  }

  bool IsOpen() const override { return State().logicalOpen; }

  int StartLoop(const uint8_t* samples, uint32_t length, const AudioFormat& format) override {
    std::vector<int16_t> fresh = LoopToMono16(samples, length, format);
    SdlState& state = State();
    std::lock_guard<std::mutex> guard(state.control);
    InUse(state);
    ReplaceLostDevice(state);
    if (!state.device) {
      state.looping = false;
      const int code = OpenPhysicalOrRetry(state, format);
      if (code != kAudioOk) return code;
    }
    {
      LockedStream lock(state.device);
      StreamState& s = state.stream;
      s.loop = fresh.data();
      s.loopFrames = static_cast<uint32_t>(fresh.size());
      s.loopPhase = 0;
      state.loopSamples.swap(fresh);
      state.loopRate = format.samplesPerSecond;
      SetLoopStep(state);
    }
    state.looping = true;
    SDL_PauseAudioDevice(state.device, 0);
    return kAudioOk;
  }

  void StopLoop() override {
    SdlState& state = State();
    std::vector<int16_t> old;
    std::lock_guard<std::mutex> guard(state.control);
    if (!state.looping) return;
    {
      LockedStream lock(state.device);
      state.stream.loop = nullptr;
      old.swap(state.loopSamples);
    }
    state.looping = false;
    if (!state.logicalOpen) ReleaseOrLinger(state);
  }

  void Shutdown() override {
    SdlState& state = State();
    bool quit = false;
    {
      std::lock_guard<std::mutex> guard(state.control);
      if (state.lingerTimer) SDL_RemoveTimer(state.lingerTimer);
      state.lingerTimer = 0;
      ClosePhysical(state);
      state.logicalOpen = false;
      state.looping = false;
      state.loopSamples.clear();
      quit = state.initialised;
      state.initialised = false;
    }
    // Outside the lock: stopping the timer thread waits for a check that may want it.
    if (state.timerStarted && state.timerAvailable) SDL_QuitSubSystem(SDL_INIT_TIMER);
    state.timerStarted = false;
    state.timerAvailable = false;
    if (quit) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
};

}  // namespace

AudioDevice& SdlAudioDevice() {
  static SdlDevice device;
  return device;
}

void SetAudioLinger(int milliseconds) {
  SdlState& state = State();
  std::lock_guard<std::mutex> guard(state.control);
  state.lingerMs = milliseconds;
}

AudioTimes AudioDeviceTimes() {
  const DeviceTimes& times = State().times;
  AudioTimes result;
  result.firstBlockByte = times.firstBlockByte.load();
  result.reset = times.reset.load();
  result.silenceAfterReset = times.silenceAfterReset.load();
  result.periodFrames = times.periodFrames.load();
  result.deviceRate = times.deviceRate.load();
  result.blockBytesHanded = times.blockBytesHanded.load();
  return result;
}

int64_t AudioClockNow() { return Now(); }

}  // namespace platform
