// The diphone concatenation synthesizer: the own voice. It reads no settings: the speech layer
// hands it its directories, database name and parameters, and the sink that plays its sound.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace diphone {

extern std::string DiphoneDbName;  // base name of the unit database files, at most 8 characters

// Opens the voice with the letter recordings in lettersDir and the unit database (DiphoneDbName),
// the rules and the exception words in unitDir. 0 ready; 1 a directory, the index or the data
// file is missing; 2 rules or exceptions missing.
int DiphoneInit(std::string_view lettersDir, std::string_view unitDir);
void DiphoneSpeak(std::string_view phones, bool keepPunctuation);
void DiphoneSetParams(int cut, int minimum, int wordPause);
int DiphoneDone();

// Where finished sound buffers are played: the whole RIFF/WAVE image (44-byte header, then the
// samples) of each full buffer, handed over when it is full and at the end of a text. The
// speech layer hands its player over at start; without a sink the buffers are dropped.
using SoundSink = void (*)(const uint8_t* image, size_t size);
void SetSoundSink(SoundSink sink);

// Takes the sink's place for tools that write sound files and benchmarks that leave out the
// device. nullptr gives the buffers back to the sink.
using BufferHook = SoundSink;
void SetBufferHook(BufferHook hook);

// Told about every unit name DiphoneSpeak tries, for the voice check tool. depth 0 is a name
// built from the phone string, deeper ones are its fallbacks. nullptr stops the reports.
enum class LookupOutcome { kFound, kFallback, kNoise, kSilent };
using LookupObserver = void (*)(std::string_view name, int depth, LookupOutcome outcome);
void SetLookupObserver(LookupObserver observer);

}  // namespace diphone
