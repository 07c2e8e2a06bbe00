/*
 * Turns the text of a recordings source into entries and error messages in one pass over its
 * lines. Each line is cut up as views into the caller's buffer: the first word is the name, and
 * the rest is either a tone to generate or text to speak. A line that fails adds one message and
 * is dropped while the pass goes on, so one run reports all the bad lines. Names and texts are
 * copied into the entries, so the result outlives the buffer.
 */
#include "recording_source.h"

#include <cctype>
#include <charconv>
#include <set>

namespace recordings {
namespace {

// The carriage return counts as blank, so lines ending in CR LF read the same as lines ending in
// LF.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The cast is needed because isalnum is undefined for negative char values, which UTF-8 bytes can
// be.
bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '#';
}

std::string Lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Splits off the first blank-separated word.
std::string_view TakeWord(std::string_view& rest) {
  rest = Trimmed(rest);
  size_t end = 0;
  while (end < rest.size() && !IsBlank(rest[end])) ++end;
  std::string_view word = rest.substr(0, end);
  // Trimmed again so that an empty rest means nothing follows, and rest.front() is the first
  // character of what does.
  rest = Trimmed(rest.substr(end));
  return word;
}

// The whole word must be a number: "697" passes, while "697Hz" stops at the H and is refused.
bool ParseNumber(std::string_view word, double& value) {
  if (word.empty()) return false;
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  return error == std::errc() && end == word.data() + word.size();
}

// "@tone LOW HIGH SECONDS"; returns an error text or "".
std::string ParseTone(std::string_view rest, RecordingSource& entry) {
  std::string_view keyword = TakeWord(rest);
  if (keyword != "@tone") return "unknown generator \"" + std::string(keyword) + "\"";
  double values[3];
  // A missing number comes back from TakeWord as an empty word, which ParseNumber refuses.
  for (double& value : values) {
    if (!ParseNumber(TakeWord(rest), value)) return "@tone needs LOW HIGH SECONDS";
  }
  if (!rest.empty()) return "text after @tone LOW HIGH SECONDS";
  entry.kind = RecordingSource::Kind::Tone;
  entry.low_hz = values[0];
  entry.high_hz = values[1];
  entry.seconds = values[2];
  // The recordings are 11025 samples per second: a frequency must stay below half of that.
  if (entry.low_hz <= 0 || entry.high_hz <= 0 || entry.low_hz >= 5000 || entry.high_hz >= 5000)
    return "tone frequencies must lie between 0 and 5000 Hz";
  if (entry.seconds <= 0 || entry.seconds > 5) return "tone length must lie between 0 and 5 s";
  return "";
}

}  // namespace

ParsedSources ParseRecordingSources(std::string_view content) {
  ParsedSources result;
  std::set<std::string> seen;
  int line_number = 0;
  while (!content.empty()) {
    ++line_number;
    size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    // A last line without a newline leaves the content empty, which ends the loop.
    content = end == std::string_view::npos ? std::string_view() : content.substr(end + 1);

    std::string_view rest = Trimmed(line);
    if (rest.empty() || rest.front() == '#') continue;

    auto fail = [&](const std::string& what) {
      result.errors.push_back("line " + std::to_string(line_number) + ": " + what);
    };
    RecordingSource entry;
    entry.line = line_number;
    entry.name = std::string(TakeWord(rest));
    bool name_ok = true;
    for (char c : entry.name) name_ok = name_ok && IsNameChar(c);
    if (!name_ok) {
      fail("bad recording name \"" + entry.name + "\"");
      continue;
    }
    if (rest.empty()) {
      fail("recording " + entry.name + " has no text");
      continue;
    }
    // The name is taken before the rest is parsed, so a line with a faulty tone still blocks a
    // later line of that name.
    if (!seen.insert(Lowered(entry.name)).second) {
      fail("recording " + entry.name + " is listed twice (names are matched without case)");
      continue;
    }
    if (rest.front() == '@') {
      std::string error = ParseTone(rest, entry);
      if (!error.empty()) {
        fail(entry.name + ": " + error);
        continue;
      }
    } else {
      // "^a" gives the text "a" with raised pitch. The "@" test came first, so "^@x" is spoken
      // text and not a tone.
      if (rest.front() == '^') {
        entry.raised_pitch = true;
        rest = Trimmed(rest.substr(1));
        if (rest.empty()) {
          fail("recording " + entry.name + " has no text");
          continue;
        }
      }
      entry.text = std::string(rest);
    }
    result.entries.push_back(std::move(entry));
  }
  return result;
}

}  // namespace recordings
