// Pitch marks of recorded speech: one per period at the period's highest sample where the
// sound is voiced, evenly spaced where it is not.
#pragma once
#include <cstdint>
#include <vector>

#include "mbrola/database_format.h"

namespace ptdiphones {

// The period (in samples) of the strongest voicing of the samples, by autocorrelation
// between the shortest and longest period; 0 when nothing is voiced.
int MeasurePeriod(const std::vector<float>& samples, int shortest, int longest);

// Marks of samples [begin, end) of a signal, positions counted from begin. nominalPeriod is
// the voice's period: voicing is looked for near it, and unvoiced marks are that far apart.
std::vector<mbrola::PitchMark> FindPitchMarks(const std::vector<float>& signal, int begin, int end, int nominalPeriod);

}  // namespace ptdiphones
