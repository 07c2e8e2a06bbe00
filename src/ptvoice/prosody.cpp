// Table-driven prosody of the Portuguese voice.
#include "ptvoice/prosody.h"

#include <algorithm>
#include <functional>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>

#include "console/text.h"
#include "ptvoice/notice.h"
#include "ptvoice/text.h"

namespace ptvoice {
namespace {

struct PhoneDurationEntry {
  std::string phone;  // at most two characters
  int milliseconds = 100;
};

struct WordKey {
  std::string word;   // upper case
  std::string klass;  // at most two characters, upper case
};

// Each part is compared with the two-character class of a tagged line. AssignContours takes the
// first rule that fits in file order, so a rule with empty parts hides the narrower ones it covers
// further down.
struct ContourRule {
  std::string previous, current, next;  // empty: any
  std::string contour;
};

struct ProsodyState {
  std::vector<PhoneDurationEntry> durations;
  std::vector<WordKey> keys;
  std::vector<ContourRule> contours;
  int baseHertz = 230;
  std::array<int, 10> hertzLevels{};
  std::vector<std::string> diphones;       // as written, in lookup order
  // Entry i is the lower-case form of diphones[i]. HasDiphone searches this list in halves, so it
  // must be rebuilt and stay sorted whenever the diphones change.
  std::vector<std::string> diphoneKeys;    // lower case, sorted
  std::string currentPhone;                // kept from one text to the next
};
ProsodyState prosody;

const char* const kDurationTitle = "[DURA\xC7\xC3O]";
const char* const kKeysTitle = "[CHAVES]";
// The literal is split because D is a hex digit: in one piece the escape would take in the D.
const char* const kContourTitle = "[PROS\xD3" "DIA]";

bool Skipped(const std::string& line) { return line.empty() || line.front() == '*' || line.front() == ';'; }

// Index of the line after the section title, or nullopt when the file has no such title.
std::optional<size_t> FindSection(const std::vector<std::string>& lines, const char* title) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (TrimText(lines[i]) == title) return i + 1;
  }
  return std::nullopt;
}

// The key lines of one section, from its title to the next section (comments skipped), each
// handed to `entry` with the position of its "="; with upper, in upper case. False, with the
// notice told, when the section is missing or a line has no "=".
bool ReadSection(const std::vector<std::string>& lines, const char* title, std::string_view missing,
                 std::string_view wrongLine, bool upper,
                 const std::function<void(const std::string& line, size_t equals)>& entry) {
  const std::optional<size_t> section = FindSection(lines, title);
  if (!section) {
    ShowVoiceNotice(std::string(missing));
    return false;
  }
  for (size_t i = *section; i < lines.size(); ++i) {
    if (Skipped(lines[i])) continue;
    const std::string line = upper ? UpperText(lines[i]) : lines[i];
    if (line.front() == '[') break;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) {
      ShowVoiceNotice("Configura\xE7\xE3o da pros\xF3" "dia: " + std::string(wrongLine) + ": " + line);
      return false;
    }
    entry(line, equals);
  }
  return true;
}

bool IsPhoneChar(char c) {
  return c == '2' || c == '@' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Whole part of a product of table values and factors, kept within 64 bits.
int64_t Truncated(double value) {
  // Written as a negated test so that NaN, for which the comparison is false, also lands here and
  // becomes 0. Both bounds lie inside the int64_t range, because casting a double beyond it is
  // undefined.
  if (!(value > -9.0e18)) return value != value ? 0 : INT64_MIN / 2;
  if (value > 9.0e18) return INT64_MAX / 2;
  return static_cast<int64_t>(std::trunc(value));
}

// A contour is three level characters: longer ones are cut, shorter ones filled with "5".
std::string ThreeLevels(std::string contour) {
  contour.resize(3, '5');
  return contour;
}

// The token at pos: a run of points, one mark, or a run of letters (empty at the end).
std::string NextToken(std::string_view text, size_t& pos, bool& punctuation) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
  punctuation = true;
  // Two or more points become one token of class ".-"; a single point falls to the next branch and
  // gets "..", so contour rules can tell them apart.
  if (pos + 1 < text.size() && text[pos] == '.' && text[pos + 1] == '.') {
    while (pos < text.size() && text[pos] == '.') ++pos;
    return ".-";
  }
  if (pos < text.size() && !IsVoiceLetter(text[pos])) {
    const char mark = text[pos++];
    return std::string(2, mark);
  }
  punctuation = false;
  const size_t start = pos;
  while (pos < text.size() && IsVoiceLetter(text[pos])) ++pos;
  return std::string(text.substr(start, pos - start));
}

}  // namespace

void ResetProsody() { prosody = ProsodyState{}; }

// Reads durations, word classes and contours in that order and stops at the first section that
// fails, leaving what was read so far in place. The tables and the base pitch start afresh, but
// hertzLevels carry over from an earlier load.
bool LoadProsody(std::string_view path) {
  prosody.durations.clear();
  prosody.keys.clear();
  prosody.contours.clear();
  prosody.baseHertz = 230;
  const auto read = ReadTextLines(path);
  if (!read) {
    ShowVoiceNotice("Configura\xE7\xE3o da pros\xF3" "dia n\xE3o foi achada");
    return false;
  }
  const std::vector<std::string>& lines = *read;

  const bool durationsRead = ReadSection(
      lines, kDurationTitle, "Dura\xE7\xE3o dos difones errada ou ausente", "fonema errado", false,
      [](const std::string& line, size_t equals) {
        PhoneDurationEntry entry;
        entry.phone = TrimText(std::string_view(line).substr(0, equals)).substr(0, 2);
        const auto value = WholeNumber(TrimText(std::string_view(line).substr(equals + 1, 999)));
        if (value) {
          entry.milliseconds = *value;
        } else {
          ShowVoiceNotice("Configura\xE7\xE3o da pros\xF3" "dia: fonema errado: " + line);
        }
        if (prosody.durations.size() < kDurationCapacity) prosody.durations.push_back(std::move(entry));
      });
  if (!durationsRead) return false;

  const bool keysRead = ReadSection(lines, kKeysTitle, "Pros\xF3" "dia: palavras chaves ausentes", "chave errada", false,
                                    [](const std::string& line, size_t equals) {
                                      WordKey key;
                                      key.word = UpperText(TrimText(std::string_view(line).substr(0, equals)));
                                      key.klass = UpperText(TrimText(std::string_view(line).substr(equals + 1))).substr(0, 2);
                                      if (prosody.keys.size() < kKeyCapacity) prosody.keys.push_back(std::move(key));
                                    });
  if (!keysRead) return false;
  // Sorted for the binary search in FindWordClass. Being stable, the sort keeps equal words in
  // file order, so the first of two entries for a word is the one found.
  std::stable_sort(prosody.keys.begin(), prosody.keys.end(),
                   [](const WordKey& a, const WordKey& b) { return a.word < b.word; });

  // Read in upper case, so HERTZ and TABHERTZ match however they are written and the classes in
  // the rules compare equal to the upper-case classes of the keys.
  return ReadSection(lines, kContourTitle, "Pros\xF3" "dia: especifica\xE7\xF5" "es ausentes", "chave errada", true,
                     [](const std::string& line, size_t equals) {
    const std::string value = TrimText(std::string_view(line).substr(equals + 1, 999));
    if (line.starts_with("HERTZ=")) {
      // A value that is not a whole number leaves the base as it was.
      if (const auto hertz = WholeNumber(value)) prosody.baseHertz = *hertz;
    } else if (line.starts_with("TABHERTZ=")) {
      // Levels not given, or not whole numbers, keep their values.
      size_t start = 0;
      // Position in the list decides the level: "90,,110" sets level 0 to 90, leaves level 1 and
      // sets level 2 to 110.
      for (size_t level = 0; level < 10 && start <= value.size(); ++level) {
        size_t comma = value.find(',', start);
        if (comma == std::string::npos) comma = value.size();
        if (const auto n = WholeNumber(TrimText(std::string_view(value).substr(start, comma - start)))) {
          prosody.hertzLevels[level] = *n;
        }
        start = comma + 1;
      }
    } else {
      ContourRule rule;
      const std::string classes = TrimText(std::string_view(line).substr(0, equals));
      std::array<std::string*, 3> parts = {&rule.previous, &rule.current, &rule.next};
      size_t start = 0;
      for (std::string* part : parts) {
        // Parts not given stay empty and match any class. For "..|XX" the bar at 2 ends the
        // previous class, the current one runs from 3 to the end, and start becomes 6, past the
        // text.
        if (start > classes.size()) break;
        size_t bar = classes.find('|', start);
        if (bar == std::string::npos) bar = classes.size();
        *part = classes.substr(start, std::min<size_t>(bar - start, 3));
        start = bar + 1;
      }
      rule.contour = value;
      if (prosody.contours.size() < kContourRuleCapacity) prosody.contours.push_back(std::move(rule));
    }
  });
}

bool LoadDiphoneList(std::string_view path) {
  prosody.diphones.clear();
  prosody.diphoneKeys.clear();
  const auto lines = ReadTextLines(path);
  if (!lines) return false;
  for (const std::string& raw : *lines) {
    const std::string line = TrimText(raw);
    if (line.empty() || line.front() == '!' || line.front() == '*' || line.front() == ';') continue;
    size_t pos = 0;
    while (pos < line.size() && IsPhoneChar(line[pos])) ++pos;
    const std::string first = line.substr(0, pos);
    // This may step past the end when the line holds one phone, which is why the second phone is
    // cut out only when start lies inside the line; "a" alone gives "a-".
    ++pos;  // the character after the first phone
    while (pos < line.size() && !IsPhoneChar(line[pos])) ++pos;
    const size_t start = pos;
    if (pos < line.size()) ++pos;
    while (pos < line.size() && IsPhoneChar(line[pos])) ++pos;
    const std::string second = start < line.size() ? line.substr(start, pos - start) : std::string();
    prosody.diphones.push_back(first + "-" + second);
  }
  // Ordered by the lower-case form, so that the keys built from it below come out sorted and in
  // step with this list.
  std::sort(prosody.diphones.begin(), prosody.diphones.end(),
            [](const std::string& a, const std::string& b) { return console::LowerAscii(a) < console::LowerAscii(b); });
  prosody.diphoneKeys.reserve(prosody.diphones.size());
  for (const std::string& d : prosody.diphones) prosody.diphoneKeys.push_back(console::LowerAscii(d));
  return true;
}

void FreeDiphoneList() {
  prosody.diphones.clear();
  prosody.diphones.shrink_to_fit();
  prosody.diphoneKeys.clear();
  prosody.diphoneKeys.shrink_to_fit();
}

const std::vector<std::string>& DiphoneEntries() { return prosody.diphones; }

// With no list loaded the answer is false for any pair, and BuildMbrolaLines then puts a filler
// before each phone.
bool HasDiphone(std::string_view first, std::string_view second) {
  std::string key = console::LowerAscii(first);
  key += '-';
  key += console::LowerAscii(second);
  return std::binary_search(prosody.diphoneKeys.begin(), prosody.diphoneKeys.end(), key);
}

std::string FindWordClass(std::string_view word) {
  const std::string upper = UpperText(word);
  const auto found = std::lower_bound(prosody.keys.begin(), prosody.keys.end(), upper,
                                      [](const WordKey& k, const std::string& w) { return k.word < w; });
  if (found != prosody.keys.end() && found->word == upper) return found->klass;
  return {};
}

int PhoneDuration(std::string_view phone) {
  for (const PhoneDurationEntry& entry : prosody.durations) {
    if (entry.phone == phone) return entry.milliseconds;
  }
  return 100;
}

int BaseHertz() { return prosody.baseHertz; }
int HertzLevel(int digit) { return digit >= 0 && digit <= 9 ? prosody.hertzLevels[static_cast<size_t>(digit)] : 0; }

// With neither word in the key table, "Oi, mundo." becomes "[--]", "[XX]Oi", "[,,],", "[XX]mundo",
// "[..]." and "[--]". The sentence marks give the words at the edges a neighbour that contour
// rules can name.
std::vector<std::string> ClassifyWords(std::string_view text) {
  std::vector<std::string> tagged;
  tagged.reserve(text.size() / 3 + 2);
  tagged.emplace_back("[--]");
  size_t pos = 0;
  while (pos < text.size()) {
    bool punctuation = false;
    std::string token = NextToken(text, pos, punctuation);
    if (token.empty()) break;
    std::string klass;
    if (punctuation) {
      klass = token.substr(0, 2);
      token.resize(1);
    } else {
      klass = FindWordClass(token);
      if (klass.empty()) klass = "XX";
    }
    tagged.push_back("[" + klass + "]" + token);
    if (token.front() == '!' || token.front() == '.' || token.front() == '?') tagged.push_back("[--]");
  }
  return tagged;
}

// Slides a window of previous, current and next line over the tagged list, skipping empty lines,
// and writes one contour for each line that reaches the middle.
std::vector<std::string> AssignContours(const std::vector<std::string>& tagged, bool rulesOn) {
  std::vector<std::string> out;
  out.reserve(tagged.size());
  char carry = '5';
  std::string previous, current, next;
  auto classOf = [](const std::string& line) { return line.size() > 1 ? line.substr(1, 2) : std::string(); };
  // One round past the end moves the last line from next into current; its next class is then
  // empty.
  for (size_t i = 0; i <= tagged.size(); ++i) {
    if (i < tagged.size() && tagged[i].empty()) continue;
    previous = std::move(current);
    current = std::move(next);
    next = i < tagged.size() ? tagged[i] : std::string();
    if (current.empty()) continue;
    const std::string p = classOf(previous), c = classOf(current), n = classOf(next);
    std::string contour;
    bool found = false;
    if (rulesOn) {
      for (const ContourRule& rule : prosody.contours) {
        if ((rule.previous.empty() || rule.previous == p) && (rule.current.empty() || rule.current == c) &&
            (rule.next.empty() || rule.next == n)) {
          contour = rule.contour;
          found = true;
          break;
        }
      }
    }
    if (!found) contour = "555";
    contour = ThreeLevels(std::move(contour));
    // A leading "?" takes over the last level of the line before: after "543", the rule "?64"
    // gives "364". The first line takes 5. Padding has to come first so that characters 0 and 2
    // exist.
    if (contour.front() == '?') contour.front() = carry;
    carry = contour[2];
    out.push_back(contour + "|" + (current.size() > 4 ? current.substr(4) : std::string()));
  }
  return out;
}

std::vector<std::string> BuildMbrolaLines(const std::vector<std::string>& phones, double pitchFactor,
                                          double durationFactor) {
  std::vector<std::string> out;
  out.reserve(phones.size() + phones.size() / 4);
  // Percent of the table duration: 145 from the stressed phone until byte 168 or the end of the
  // word, else 100.
  int factor = 100;
  std::string levels = "555";
  // Place within a token: 0 no target yet, 1 first level used, 2 at the stressed phone, 3 after
  // it. pitchPoint moves it on, so it must be called exactly once for each phone.
  int stressState = 0;
  size_t wordLength = 0;
  std::string previous = "_";
  std::string& current = prosody.currentPhone;

  auto pitchPoint = [&](bool wordFinal) -> std::string {
    char digit = 0;
    const char* position = "";
    switch (stressState) {
      case 0:
        stressState = 1;
        digit = levels[0];
        position = "50 ";
        break;
      case 2:
        stressState = 3;
        digit = levels[1];
        position = "80 ";
        break;
      case 3:
        // The last level goes to the final phone after the stress; if the stressed phone itself
        // ends the word, it gets the second level and the last one is not used.
        if (!wordFinal) return {};
        digit = levels[2];
        position = "50 ";
        break;
      default:
        return {};
    }
    // A level that is not a digit, or is 0, gives no target, though the state has already moved
    // on. With level 110, factor 1 and base 230 the result is 25300 / 100 = 253.
    if (digit < '0' || digit > '9') return {};
    const int percent = prosody.hertzLevels[static_cast<size_t>(digit - '0')];
    if (percent == 0) return {};
    return position + std::to_string(Truncated(percent * pitchFactor * prosody.baseHertz) / 100);
  };
  auto append = [&](std::string line) {
    if (!current.empty()) {
      // Where the list lacks the pair, a 50 ms filler goes in front of the line: silence after
      // "r2" when "r2-_" exists, else "y" when the previous phone joins to it, else silence.
      if (!HasDiphone(previous, current)) {
        if (previous == "r2" && HasDiphone("r2", "_")) out.emplace_back("_ 50");
        else if (HasDiphone(previous, "y")) out.emplace_back("y 50");
        else out.emplace_back("_ 50");
      }
      // At a word's end current has been cleared, so previous keeps the word's last phone and the
      // pair across the boundary is tested at the next word's first phone.
      if (!line.empty()) previous = current;
    }
    out.push_back(std::move(line));
  };

  for (size_t i = 0; i < phones.size(); ++i) {
    std::string line = phones[i];
    const bool wordFinal = i + 1 == phones.size() || phones[i + 1].empty();
    if (line.empty()) {
      factor = 100;
      current.clear();
      append(std::move(line));
      continue;
    }
    // ";555|casa" sets the levels to 555 and becomes ";casa". The length counts the semicolon, so
    // the tests > 9 and > 13 below begin at words of 9 and 13 letters.
    if (line.front() == ';' && line.size() >= 5 && line[4] == '|') {
      levels = line.substr(1, 3);
      line = ";" + line.substr(5);
      wordLength = line.size();
      stressState = 0;
      append(std::move(line));
      continue;
    }
    if (line.front() == '>') {
      factor = 145;
      line.erase(0, 1);
      if (!line.empty() && static_cast<unsigned char>(line.front()) == 168) line.erase(0, 1);
      stressState = 2;
    } else if (static_cast<unsigned char>(line.front()) == 168) {
      line.erase(0, 1);
      factor = 100;
    }
    int64_t d = 0;
    if (!line.empty() && line.front() == '_') {
      // A pause may carry its own length: "_ 300" lasts 300, a bare "_" or an unreadable number
      // 100, before the factors are applied.
      if (line == "_") line = "_ 100";
      if (line.size() > 1 && line[1] == ' ') {
        d = WholeNumber(TrimText(std::string_view(line).substr(2))).value_or(100);
      } else {
        d = PhoneDuration(line);
      }
      line = "_";
    } else {
      d = PhoneDuration(line);
      // Long words are shortened only up to the stress, which has already set state 2 when its
      // phone gets here: 70 becomes 56 in the longest group.
      if (stressState < 2) {
        if (wordLength > 13) d = d * 80 / 100;
        else if (wordLength > 9) d = d * 90 / 100;
      }
    }
    current = line;
    // For d 80, factor 145 and durationFactor 0.8 this gives 9280 / 100 = 92; both steps drop the
    // fraction.
    const int64_t milliseconds = Truncated(static_cast<double>(d) * factor * durationFactor) / 100;
    line += " " + std::to_string(milliseconds);
    const std::string target = pitchPoint(wordFinal);
    if (!target.empty()) line += " " + target;
    append(std::move(line));
  }
  return out;
}

}  // namespace ptvoice
