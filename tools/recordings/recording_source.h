// The text sources of the recordings: one line per recording, its file name (without ".wav")
// and what it says. Lines:
//   # comment, or an empty line
//   _97       a                     spoken (UTF-8 text)
//   _65       ^a                    spoken a little higher: a capital letter
//   dtmf_1    @tone 697 1209 0.12   generated two-frequency tone: Hz, Hz, seconds
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace recordings {

struct RecordingSource {
  enum class Kind { Speech, Tone };
  std::string name;
  Kind kind = Kind::Speech;
  std::string text;           // Speech: UTF-8 text for the voice
  bool raised_pitch = false;  // Speech: capital letters are said higher, as screen readers do
  double low_hz = 0;          // Tone
  double high_hz = 0;
  double seconds = 0;
  int line = 0;
};

struct ParsedSources {
  std::vector<RecordingSource> entries;
  std::vector<std::string> errors;  // "line N: what is wrong"; empty when the source is sound
};

// Names are checked because they become file names: letters, digits, "_" and "#" only, and no
// two alike when case is ignored (the program finds recordings case-insensitively).
ParsedSources ParseRecordingSources(std::string_view content);

}  // namespace recordings
