// Pitch-synchronous overlap-add of diphones: phones with durations and pitch targets in,
// 16-bit samples out. A diphone is rendered as soon as the pitch over it is known (a target
// at or after its end, or the end of the utterance); each output period takes the two-period
// window around the nearest pitch mark of the diphone, so durations and pitch are imposed
// independently and neighbouring windows overlap across every join.
#pragma once
#include <cstdint>
#include <string>

#include "mbrola/phone_input.h"

namespace mbrola {

// Forgets the utterance and every sample not yet read.
void SynthReset();
// False (with the reason) only when a diphone is missing and missing diphones are errors;
// the utterance is then dropped. Otherwise a missing diphone is heard as silence and its name
// is left in warning.
bool SynthAddPhone(const PhoneLine& phone, std::string& error, std::string& warning);
// Ends the utterance: everything is rendered and the next phone starts a new one.
bool SynthFlush(std::string& error, std::string& warning);
// Takes up to count rendered samples; how many were taken.
int SynthRead(int16_t* samples, int count);

void SynthSetMissingDiphonesAreErrors(bool errors);
void SynthSetVolume(float ratio);
float SynthVolume();
// Output rate (the database's samples are read at this rate); applies from the next utterance.
void SynthSetRate(uint32_t samplesPerSecond);
uint32_t SynthRate();

}  // namespace mbrola
