/*
 * Turns one line of text into a phone with a duration and sorted pitch targets, or reports a
 * flush, nothing or an error. The line is cut into views, its shape is checked by token count, and
 * only then are the numbers of the targets read.
 */
#include "mbrola/phone_input.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace mbrola {
namespace {

std::vector<std::string_view> Tokens(std::string_view line) {
  std::vector<std::string_view> tokens;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == '\n')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '\n') ++i;
    // Blanks at the end of the line leave an empty run here, which must not count as a token.
    if (i > start) tokens.push_back(line.substr(start, i - start));
  }
  return tokens;
}

// The whole token must be used, so "50ms" fails; from_chars also reads "inf" and "nan", hence the
// finite check.
bool Number(std::string_view token, double& value) {
  const char* end = token.data() + token.size();
  auto [ptr, ec] = std::from_chars(token.data(), end, value);
  return ec == std::errc() && ptr == end && std::isfinite(value);
}

}  // namespace

LineKind ParsePhoneLine(std::string_view line, PhoneLine& phone, std::string& error) {
  const size_t comment = line.find(';');
  if (comment != std::string_view::npos) line = line.substr(0, comment);
  const std::vector<std::string_view> tokens = Tokens(line);
  if (tokens.empty()) return LineKind::kNothing;
  if (tokens[0] == "#") return LineKind::kFlush;
  const std::string text(line);
  if (tokens.size() < 2) {
    error = "Phone without a duration: " + text;
    return LineKind::kError;
  }
  if (tokens[0].size() > 32) {
    error = "Phone name too long: " + text;
    return LineKind::kError;
  }
  double ms = 0;
  if (!Number(tokens[1], ms) || ms < 0 || ms > kLongestPhoneMs) {
    error = "Bad duration: " + text;
    return LineKind::kError;
  }
  // Name, duration and whole pairs make an even count; five tokens mean one pair and a lone
  // position.
  if (tokens.size() % 2 != 0) {
    error = "Pitch position without a frequency: " + text;
    return LineKind::kError;
  }
  if ((tokens.size() - 2) / 2 > kMostPitchTargets) {
    error = "Too many pitch targets: " + text;
    return LineKind::kError;
  }
  // From here phone is overwritten, so after a bad target it holds only part of the line.
  phone.name.assign(tokens[0]);
  phone.milliseconds = ms;
  phone.targets.clear();
  for (size_t i = 2; i + 1 < tokens.size(); i += 2) {
    PitchTarget target;
    if (!Number(tokens[i], target.percent) || !Number(tokens[i + 1], target.hertz) || target.hertz <= 0) {
      error = "Bad pitch target: " + text;
      return LineKind::kError;
    }
    target.percent = std::clamp(target.percent, 0.0, 100.0);
    phone.targets.push_back(target);
  }
  // SynthAddPhone skips a target earlier than the last one kept, so unsorted targets would be
  // lost; equal positions stay as written.
  std::stable_sort(phone.targets.begin(), phone.targets.end(),
                   [](const PitchTarget& a, const PitchTarget& b) { return a.percent < b.percent; });
  return LineKind::kPhone;
}

}  // namespace mbrola
