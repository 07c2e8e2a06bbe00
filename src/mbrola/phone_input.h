// The phone-line input: "NAME DURATION [POSITION FREQUENCY]...", where DURATION is in
// milliseconds, POSITION in percent of the phone and FREQUENCY in Hz. Text from ";" on is a
// comment; a line "#" ends the utterance as a flush does.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace mbrola {

struct PitchTarget {
  double percent = 0;
  double hertz = 0;
};

struct PhoneLine {
  std::string name;
  double milliseconds = 0;
  std::vector<PitchTarget> targets;  // in order of position
};

enum class LineKind { kNothing, kPhone, kFlush, kError };

constexpr double kLongestPhoneMs = 60000;
constexpr size_t kMostPitchTargets = 256;

// Reads one line (without its end). kError leaves the reason in error.
LineKind ParsePhoneLine(std::string_view line, PhoneLine& phone, std::string& error);

}  // namespace mbrola
