// Latency of the Portuguese voice as a user hears it: from PtVoiceSpeak of a sentence to the
// first block of its sound handed to the wave player (the capture device, which plays
// nothing). The voice is opened as the program opens it: our renderer from beside the program,
// the database and the resource files the build made. Goal: under 10 ms, for a sentence and
// for a typed letter's echo, which the chosen voice says live.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "platform/audio.h"
#include "platform/audio_capture.h"
#include "platform/headless_backend.h"
#include "platform/messages.h"
#include "ptvoice/voice.h"
#include "sound/wave.h"

namespace {

using Clock = std::chrono::steady_clock;

// A search result of about 100 characters, Windows-1252.
const std::string kSentence =
    "Previs\xE3o do tempo para S\xE3o Paulo: sol com algumas nuvens e m\xE1xima de 28 graus no fim de semana.";

// A letter as the field editor echoes it.
const std::string kLetter = "c";

Clock::time_point firstBlock;
bool blockSeen = false;

void NoteFirstBlock(size_t) {
  if (!blockSeen) firstBlock = Clock::now();
  blockSeen = true;
}

void BM_SpeakToFirstBlock(benchmark::State& state, const std::string* text) {
  platform::UseHeadlessBackend();  // the voice wakes the console's wait after a text
  platform::UseCaptureAudio();
  platform::CaptureClear();
  if (!ptvoice::PtVoiceOpen(0, 0, 0, "")) {
    state.SkipWithError("the Portuguese voice did not open (built data and our renderer needed)");
    return;
  }
  for (auto _ : state) {
    sound::WaveStop();
    platform::CaptureClear();
    platform::ClearMessages();
    platform::CaptureOnQueue(NoteFirstBlock);  // the clear forgot it
    blockSeen = false;
    const Clock::time_point start = Clock::now();
    ptvoice::PtVoiceSpeak(*text);
    if (!blockSeen) {
      state.SkipWithError("no sound was handed to the wave player");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(firstBlock - start).count());
  }
  platform::CaptureOnQueue(nullptr);
  sound::WaveStop();
  ptvoice::PtVoiceClose();
  platform::CaptureClear();
}
BENCHMARK_CAPTURE(BM_SpeakToFirstBlock, sentence, &kSentence)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpeakToFirstBlock, letter, &kLetter)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
