#include "speech/engines/espeak_engine.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

#include "console/console.h"
#include "console/keyboard.h"
#include "console/text.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/text_encoding.h"
#include "sound/wave.h"
#include "sound/wave_header.h"

namespace speech::engines {
namespace {

constexpr int kCallbackMilliseconds = 100;  // eSpeak NG hands its samples over in pieces this long
constexpr int kHeaderBytes = 44;
constexpr int kBlocks = 4;  // the wave player's blocks
// One piece for the wave player: as many whole 16-bit samples as a block holds.
constexpr size_t kPieceSamples = sound::kWaveBlockBytes / 2;
// eSpeak NG is held back while this much of its output waits for the main thread.
constexpr size_t kMostWaitingSamples = 2 * kPieceSamples;
constexpr auto kWakeInterval = std::chrono::milliseconds(20);
constexpr int kDefaultPitch = 50;

// What eSpeak NG's thread hands to the main thread: samples, or the end of a text.
struct Piece {
  std::vector<int16_t> samples;
  bool endOfText = false;
};

// Shared with eSpeak NG's thread, always under the lock; the rest of the state is the main
// thread's alone. It is never destroyed: at the end of the process that thread may still wait
// on it.
struct HandOver {
  std::mutex lock;
  std::condition_variable taken;
  std::deque<Piece> pieces;
  size_t waitingSamples = 0;
  bool cancelling = false;
};
HandOver& handOver = *new HandOver;

struct EngineState {
  bool initialized = false;
  bool open = false;
  int sampleRate = 0;
  EspeakChoice choice;
  std::FILE* file = nullptr;  // output to a wave file instead of the wave player
  uint32_t fileBytes = 0;
  int pendingTexts = 0;       // handed over, end not yet reported by the engine
  bool audioRunning = false;  // samples handed to the player that may still play
  bool feeding = false;       // Feed is running (a pump inside it must not start it again)
  std::vector<uint8_t> image = std::vector<uint8_t>(kHeaderBytes + kPieceSamples * 2);
  EspeakHandOverObserver observer = nullptr;
};
EngineState engine;

void WakeMainThread() { platform::PostMessage(platform::Message{platform::kMsgSynthWake, 0, 0}); }

// eSpeak NG's thread. Keeps what the main thread has not taken within bounds, and at the end
// of a text waits until everything is taken; the wake-ups keep a waiting main thread turning.
int OnSamples(short* samples, int count, espeak_EVENT* events) {
  std::unique_lock guard(handOver.lock);
  if (handOver.cancelling) return 1;
  bool endOfText = false;
  for (espeak_EVENT* event = events; event && event->type != espeakEVENT_LIST_TERMINATED; ++event) {
    if (event->type == espeakEVENT_MSG_TERMINATED) endOfText = true;
  }
  if (samples && count > 0) {
    if (handOver.pieces.empty() || handOver.pieces.back().endOfText) handOver.pieces.emplace_back();
    handOver.pieces.back().samples.insert(handOver.pieces.back().samples.end(), samples, samples + count);
    handOver.waitingSamples += static_cast<size_t>(count);
  }
  if (endOfText) handOver.pieces.push_back(Piece{{}, true});
  WakeMainThread();
  auto mustWait = [&] {
    return !handOver.cancelling && (endOfText ? !handOver.pieces.empty() : handOver.waitingSamples > kMostWaitingSamples);
  };
  while (mustWait()) {
    handOver.taken.wait_for(guard, kWakeInterval);
    if (mustWait()) WakeMainThread();
  }
  return handOver.cancelling ? 1 : 0;
}

// Takes up to most samples from the front of the hand-over into out; counts the ends of texts
// passed on the way. Stops at the first end that follows samples, so that a piece never joins
// two texts.
size_t TakeSamples(int16_t* out, size_t most, int& endsPassed) {
  std::lock_guard guard(handOver.lock);
  size_t taken = 0;
  while (!handOver.pieces.empty() && taken < most) {
    Piece& front = handOver.pieces.front();
    if (front.endOfText) {
      ++endsPassed;
      handOver.pieces.pop_front();
      if (taken > 0) break;
      continue;
    }
    const size_t n = std::min(most - taken, front.samples.size());
    std::memcpy(out + taken, front.samples.data(), n * sizeof(int16_t));
    taken += n;
    handOver.waitingSamples -= n;
    if (n == front.samples.size()) {
      handOver.pieces.pop_front();
    } else {
      front.samples.erase(front.samples.begin(), front.samples.begin() + static_cast<std::ptrdiff_t>(n));
    }
  }
  // A text whose samples are all taken is over even when its end was not reached yet above.
  while (!handOver.pieces.empty() && handOver.pieces.front().endOfText && taken < most) {
    ++endsPassed;
    handOver.pieces.pop_front();
  }
  handOver.taken.notify_all();
  return taken;
}

bool SamplesWaiting() {
  std::lock_guard guard(handOver.lock);
  return !handOver.pieces.empty();
}

void TextsEnded(int count) { engine.pendingTexts = std::max(0, engine.pendingTexts - count); }

void WriteFileHeader() {
  uint8_t header[kHeaderBytes];
  sound::MakeWaveHeader(header, engine.fileBytes, static_cast<uint32_t>(engine.sampleRate), 1, 16);
  std::fseek(engine.file, 0, SEEK_SET);
  std::fwrite(header, 1, sizeof header, engine.file);
  std::fseek(engine.file, 0, SEEK_END);
  std::fflush(engine.file);
}

void FeedFile() {
  auto* samples = reinterpret_cast<int16_t*>(engine.image.data() + kHeaderBytes);
  for (;;) {
    int ends = 0;
    const size_t n = TakeSamples(samples, kPieceSamples, ends);
    if (n > 0) {
      std::fwrite(samples, sizeof(int16_t), n, engine.file);
      engine.fileBytes += static_cast<uint32_t>(n * sizeof(int16_t));
    }
    if (ends > 0) {
      TextsEnded(ends);
      WriteFileHeader();
    }
    if (n == 0 && ends == 0) return;
  }
}

// Hands what eSpeak NG has made to the wave player while it has a free block; never waits.
void FeedPlayer() {
  auto* samples = reinterpret_cast<int16_t*>(engine.image.data() + kHeaderBytes);
  // Another sound (not ours) still plays: ours follows once it has ended.
  while (engine.audioRunning || sound::WavePending == 0) {
    if (sound::WavePending >= kBlocks) break;
    int ends = 0;
    const size_t n = TakeSamples(samples, kPieceSamples, ends);
    TextsEnded(ends);
    if (n == 0) {
      if (ends == 0) break;
      continue;
    }
    const auto bytes = static_cast<uint32_t>(n * sizeof(int16_t));
    sound::MakeWaveHeader(engine.image.data(), bytes, static_cast<uint32_t>(engine.sampleRate), 1, 16);
    // The engine's speed and voice are its own: the own voice's fast and cut settings stay off.
    const bool fast = sound::WaveFast, cut = sound::WaveCut;
    sound::WaveFast = sound::WaveCut = false;
    sound::WavePlayBuffer(engine.image.data(), kHeaderBytes + bytes);
    sound::WaveFast = fast;
    sound::WaveCut = cut;
    engine.audioRunning = true;
  }
  if (engine.audioRunning && sound::WavePending == 0 && !SamplesWaiting()) engine.audioRunning = false;
}

// Moves the engine's output on: runs on every wake-up message and every busy test.
void Feed() {
  if (!engine.open || engine.feeding) return;
  engine.feeding = true;
  if (engine.file) {
    FeedFile();
  } else if ((engine.pendingTexts > 0 || engine.audioRunning) && console::KeyPressed()) {
    EspeakStop();  // a waiting key silences the engine as it silences every sound
  } else {
    FeedPlayer();
  }
  engine.feeding = false;
}

void OnWake() { Feed(); }

constexpr int kEspeakVolume = 90;

class EspeakEngine final : public SpeechEngine {
 public:
  ~EspeakEngine() override { EspeakClose(); }
  void Speak(std::string_view text) override { EspeakSpeak(text); }
  void SpeakUtf8(std::string_view utf8) override { EspeakSpeakUtf8(utf8); }
  void SpeakCharacter(unsigned char c) override { EspeakSpeakCharacter(c); }
  bool Busy(int mode) override { return EspeakBusy(mode); }
  void Stop() override { EspeakStop(); }
  void SetSpeed(int speed) override {
    const int wordsPerMinute =
        std::clamp(static_cast<int>(openedRate_ * SpeedTempo(speed) + 0.5), espeakRATE_MINIMUM, espeakRATE_MAXIMUM);
    if (espeak_SetParameter(espeakRATE, wordsPerMinute, 0) == EE_OK) engine.choice.rate = wordsPerMinute;
  }

 private:
  int openedRate_ = engine.choice.rate;
};

bool IsBrazilian(const espeak_VOICE* voice) {
  return voice->identifier && std::strstr(voice->identifier, "pt-BR") != nullptr;
}

// eSpeak NG's own Portuguese voices; MBROLA voices are left out (the program does not use
// MBROLA's databases).
std::vector<const espeak_VOICE*> PortugueseVoices() {
  std::vector<const espeak_VOICE*> found;
  espeak_VOICE wanted{};
  wanted.languages = "pt";
  const espeak_VOICE** voices = espeak_ListVoices(&wanted);
  for (int i = 0; voices && voices[i]; ++i) {
    const char* id = voices[i]->identifier;
    if (id && std::strncmp(id, "mb/", 3) != 0) found.push_back(voices[i]);
  }
  std::stable_partition(found.begin(), found.end(), IsBrazilian);
  return found;
}

bool Initialize() {
  if (engine.initialized) return true;
  const int rate = espeak_Initialize(AUDIO_OUTPUT_RETRIEVAL, kCallbackMilliseconds, nullptr, espeakINITIALIZE_DONT_EXIT);
  if (rate <= 0) return false;
  espeak_SetSynthCallback(OnSamples);
  engine.sampleRate = rate;
  engine.initialized = true;
  return true;
}

}  // namespace

bool EspeakOpen(int voice, int rate, int pitch, const std::string& outputFile) {
  if (engine.open) EspeakClose();
  if (!Initialize()) return false;
  const std::vector<const espeak_VOICE*> voices = PortugueseVoices();
  if (voices.empty()) return false;
  if (voice == 0) voice = 1;
  if (voice < 1 || voice > static_cast<int>(voices.size())) {
    voice = 1;
    rate = 0;  // the default voice goes with its default rate
  }
  const espeak_VOICE* chosen = voices[static_cast<size_t>(voice - 1)];
  if (espeak_SetVoiceByName(chosen->identifier) != EE_OK) return false;
  const int wordsPerMinute = rate == 0 ? espeakRATE_NORMAL : std::clamp(rate, espeakRATE_MINIMUM, espeakRATE_MAXIMUM);
  const int pitchInUse = pitch == 0 ? kDefaultPitch : std::clamp(pitch, 0, 100);
  espeak_SetParameter(espeakRATE, wordsPerMinute, 0);
  espeak_SetParameter(espeakPITCH, pitchInUse, 0);
  // At 90 its sentences sound at about -20.5 dBFS and its letters, which sound louder, at about
  // -19.5: both at the one speech level of every voice and recording (-20 dBFS within 1.5 dB).
  espeak_SetParameter(espeakVOLUME, kEspeakVolume, 0);
  if (!outputFile.empty()) {
    engine.file = std::fopen(platform::NativePath(outputFile).c_str(), "wb");
    if (!engine.file) return false;
    engine.fileBytes = 0;
    WriteFileHeader();
  }
  engine.choice = EspeakChoice{chosen->identifier, wordsPerMinute, pitchInUse};
  engine.pendingTexts = 0;
  engine.audioRunning = false;
  engine.open = true;
  console::SetSynthWakeHandler(OnWake);
  return true;
}

std::unique_ptr<SpeechEngine> OpenEspeakEngine(int voice, int rate, int pitch, const std::string& outputFile) {
  if (!EspeakOpen(voice, rate, pitch, outputFile)) return nullptr;
  return std::make_unique<EspeakEngine>();
}

void EspeakClose() {
  if (!engine.open) return;
  EspeakStop();
  if (engine.file) {
    WriteFileHeader();
    std::fclose(engine.file);
    engine.file = nullptr;
  }
  console::SetSynthWakeHandler(nullptr);
  engine.open = false;
}

namespace {

// Hands a UTF-8 text to the library: without blanks and control characters at its ends, a lone
// digit with a period so that it is read as a number.
void HandOverUtf8(std::string_view utf8) {
  std::string handed(console::TrimBlanksAndControls(utf8));
  if (handed.empty()) return;
  if (handed.size() == 1 && console::IsAsciiDigit(handed[0])) handed += '.';  // read as a number
  if (!engine.open || console::KeyPressed()) return;
  if (engine.observer) engine.observer(handed);
  if (espeak_Synth(handed.c_str(), handed.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr) != EE_OK) {
    EspeakStop();
    return;
  }
  ++engine.pendingTexts;
}

}  // namespace

void EspeakSpeak(std::string_view text) { HandOverUtf8(platform::Cp1252ToUtf8(text)); }

void EspeakSpeakUtf8(std::string_view utf8) {
  if (platform::IsUtf8(utf8)) HandOverUtf8(utf8);
}

void EspeakSpeakCharacter(unsigned char c) {
  if (!engine.open || console::KeyPressed()) return;
  if (c == ' ') {
    EspeakSpeak("espa\xE7o");
    return;
  }
  std::string character = platform::Cp1252ToUtf8(std::string(1, static_cast<char>(c)));
  if (c == '<') character = "&lt;";
  else if (c == '>') character = "&gt;";
  else if (c == '&') character = "&amp;";
  const std::string ssml = "<speak><say-as interpret-as=\"characters\">" + character + "</say-as></speak>";
  if (engine.observer) engine.observer(platform::Cp1252ToUtf8(std::string(1, static_cast<char>(c))));
  if (espeak_Synth(ssml.c_str(), ssml.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8 | espeakSSML, nullptr,
                   nullptr) != EE_OK) {
    EspeakStop();
    return;
  }
  ++engine.pendingTexts;
}

bool EspeakBusy(int mode) {
  Feed();
  if (mode == 1) return engine.pendingTexts > 0;
  return engine.pendingTexts > 0 || engine.audioRunning || SamplesWaiting();
}

void EspeakStop() {
  if (!engine.initialized) return;
  {
    std::lock_guard guard(handOver.lock);
    handOver.cancelling = true;
  }
  handOver.taken.notify_all();
  espeak_Cancel();  // returns once eSpeak NG's thread has stopped
  {
    std::lock_guard guard(handOver.lock);
    handOver.pieces.clear();
    handOver.waitingSamples = 0;
    handOver.cancelling = false;
  }
  engine.pendingTexts = 0;
  if (engine.audioRunning) sound::WaveStop();
  engine.audioRunning = false;
  if (engine.file) WriteFileHeader();
}

std::vector<std::string> EspeakVoices() {
  std::vector<std::string> ids;
  if (!Initialize()) return ids;
  for (const espeak_VOICE* voice : PortugueseVoices()) ids.emplace_back(voice->identifier);
  return ids;
}

EspeakChoice EspeakChosen() { return engine.choice; }

void SetEspeakHandOverObserver(EspeakHandOverObserver observer) { engine.observer = observer; }

}  // namespace speech::engines
