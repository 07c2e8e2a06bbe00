// Everyday text of the Portuguese voice.
#include "ptvoice/everyday.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "console/text.h"
#include "ptvoice/normalize.h"
#include "ptvoice/text.h"

namespace ptvoice {
namespace {

using console::IsAsciiDigit;

struct Currency {
  std::string symbol;
  std::string singular, plural, centSingular, centPlural;
  bool feminine = false;
};

struct Scale {
  std::string word;  // lower case
  std::string said;
  bool withDe = false;
};

struct Unit {
  std::string key;
  std::string singular, plural;
  bool feminine = false;
};

struct Entry {
  std::string key;
  std::string value;
};

struct EverydayRules {
  std::vector<Currency> currencies;  // longest symbol first
  std::vector<Scale> scales;
  std::vector<Unit> units;  // longest key first
  std::array<std::string, 13> months;
  std::vector<Entry> sentenceEndAbbreviations;  // key in lower case
  std::vector<Entry> monthAbbreviations;        // key in lower case
  std::vector<Entry> romanWords;                // key in lower case, value "m" or "f"
  std::vector<Entry> acronyms;                  // exact key
};
EverydayRules rules;

constexpr char kOrdinalMark = '\xBA';  // º
constexpr char kDegree = '\xB0';       // °
constexpr char kNoBreakSpace = '\xA0';

char At(std::string_view text, size_t pos) { return pos < text.size() ? text[pos] : '\0'; }

bool IsWordChar(char c) { return IsVoiceLetter(c) || IsAsciiDigit(c); }
bool IsUpperAscii(char c) { return c >= 'A' && c <= 'Z'; }
bool IsBlank(char c) { return c == ' ' || c == kNoBreakSpace; }

// Nothing of a word or a number goes on at pos.
bool EndsHere(std::string_view text, size_t pos) { return !IsWordChar(At(text, pos)); }

std::vector<std::string> SplitFields(std::string_view text) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    const size_t bar = text.find('|', start);
    fields.push_back(TrimText(text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start)));
    if (bar == std::string_view::npos) return fields;
    start = bar + 1;
  }
}

std::string Field(const std::vector<std::string>& fields, size_t i) { return i < fields.size() ? fields[i] : std::string(); }

const Entry* FindEntry(const std::vector<Entry>& entries, std::string_view key) {
  for (const Entry& entry : entries) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

// ---- numbers ----

struct Numeral {
  size_t end = 0;
  uint64_t value = 0;
  std::string decimals;  // the figures after the comma
};

constexpr size_t kMaxFigures = 15;

// A number at pos: figures, thousands points between groups of three, and a decimal comma.
std::optional<Numeral> ReadNumeral(std::string_view text, size_t pos) {
  Numeral n;
  size_t p = pos;
  size_t figures = 0;
  size_t firstRun = 0;
  while (IsAsciiDigit(At(text, p))) {
    n.value = n.value * 10 + static_cast<uint64_t>(text[p] - '0');
    ++p;
    ++firstRun;
  }
  if (firstRun == 0) return std::nullopt;
  figures = firstRun;
  if (firstRun <= 3) {
    while (At(text, p) == '.' && IsAsciiDigit(At(text, p + 1)) && IsAsciiDigit(At(text, p + 2)) &&
           IsAsciiDigit(At(text, p + 3)) && !IsAsciiDigit(At(text, p + 4))) {
      for (size_t i = 1; i <= 3; ++i) n.value = n.value * 10 + static_cast<uint64_t>(text[p + i] - '0');
      figures += 3;
      p += 4;
    }
  }
  if (figures > kMaxFigures) return std::nullopt;
  if (At(text, p) == ',' && IsAsciiDigit(At(text, p + 1))) {
    size_t q = p + 1;
    while (IsAsciiDigit(At(text, q))) ++q;
    if (q - p - 1 > kMaxFigures) return std::nullopt;
    n.decimals = std::string(text.substr(p + 1, q - p - 1));
    p = q;
  }
  n.end = p;
  return n;
}

std::string Feminine(std::string words) {
  std::string out;
  size_t start = 0;
  while (start < words.size()) {
    size_t end = words.find(' ', start);
    if (end == std::string::npos) end = words.size();
    std::string word = words.substr(start, end - start);
    if (word == "um") word = "uma";
    else if (word == "dois") word = "duas";
    else if (word.size() > 5 && word.ends_with("entos")) word.replace(word.size() - 5, 5, "entas");
    out += word;
    if (end < words.size()) out += ' ';
    start = end + 1;
  }
  return out;
}

std::string DecimalWords(std::string_view figures) {
  std::string out;
  size_t i = 0;
  while (i + 1 < figures.size() && figures[i] == '0') {
    out += "zero ";
    ++i;
  }
  uint64_t value = 0;
  for (; i < figures.size(); ++i) value = value * 10 + static_cast<uint64_t>(figures[i] - '0');
  return out + CardinalToWords(value);
}

std::string NumeralWords(const Numeral& n, bool feminine) {
  std::string out = CountWords(n.value, feminine && n.decimals.empty());
  if (!n.decimals.empty()) out += " v\xEDrgula " + DecimalWords(n.decimals);
  return out;
}

// Exactly one: the singular of what is counted.
bool IsOne(const Numeral& n) { return n.value == 1 && n.decimals.empty(); }

int SmallNumber(std::string_view text, size_t pos, size_t figures) {
  int value = 0;
  for (size_t i = 0; i < figures; ++i) {
    if (!IsAsciiDigit(At(text, pos + i))) return -1;
    value = value * 10 + (text[pos + i] - '0');
  }
  return value;
}

size_t FigureRun(std::string_view text, size_t pos) {
  size_t end = pos;
  while (IsAsciiDigit(At(text, end))) ++end;
  return end - pos;
}

// ---- the readings ----

std::string DateWords(int day, int month, std::string_view year) {
  std::string out = (day == 1 ? std::string("primeiro") : CardinalToWords(static_cast<uint64_t>(day))) + " de " +
                    rules.months[static_cast<size_t>(month)];
  if (!year.empty()) out += " de " + CardinalToWords(static_cast<uint64_t>(SmallNumber(year, 0, year.size())));
  return out;
}

bool ValidDate(int day, int month) { return day >= 1 && day <= 31 && month >= 1 && month <= 12; }

std::string TimeWords(int hours, int minutes, int seconds) {
  std::string out = CountWords(static_cast<uint64_t>(hours), true) + (hours == 1 ? " hora" : " horas");
  if (minutes > 0) out += " e " + CardinalToWords(static_cast<uint64_t>(minutes)) + (minutes == 1 ? " minuto" : " minutos");
  if (seconds > 0) out += " e " + CardinalToWords(static_cast<uint64_t>(seconds)) + (seconds == 1 ? " segundo" : " segundos");
  return out;
}

const char* const kFractionSingular[] = {"", "", "meio", "ter\xE7o", "quarto", "quinto", "sexto", "s\xE9timo",
                                         "oitavo", "nono", ("d\xE9" "cimo")};

std::optional<std::string> FractionWords(int numerator, int denominator) {
  if (numerator < 1 || numerator >= denominator) return std::nullopt;
  std::string name;
  if (denominator <= 10) name = kFractionSingular[denominator];
  else if (denominator == 100) name = "cent\xE9simo";
  else if (denominator == 1000) name = "mil\xE9simo";
  else return std::nullopt;
  return CardinalToWords(static_cast<uint64_t>(numerator)) + " " + name + (numerator > 1 ? "s" : "");
}

// Dates "18/12/2026", "1º/5/2024", "31/01/99", "25/12" and "2026-12-18"; fractions "1/4".
bool ReadDateOrFraction(std::string_view text, size_t& pos, std::string& out) {
  const size_t lead = FigureRun(text, pos);
  if (lead == 4 && At(text, pos + 4) == '-' && FigureRun(text, pos + 5) == 2 && At(text, pos + 7) == '-' &&
      FigureRun(text, pos + 8) == 2 && At(text, pos + 10) != '-' && EndsHere(text, pos + 10)) {
    const int month = SmallNumber(text, pos + 5, 2);
    const int day = SmallNumber(text, pos + 8, 2);
    if (!ValidDate(day, month)) return false;
    out += DateWords(day, month, text.substr(pos, 4));
    pos += 10;
    return true;
  }
  if (lead < 1 || lead > 2) return false;
  const int day = SmallNumber(text, pos, lead);
  size_t p = pos + lead;
  const bool ordinalDay = At(text, p) == kOrdinalMark;
  if (ordinalDay) ++p;
  if (At(text, p) != '/') return false;
  ++p;
  const size_t monthFigures = FigureRun(text, p);
  if (monthFigures < 1 || monthFigures > 4) return false;
  const int month = SmallNumber(text, p, monthFigures);
  p += monthFigures;
  if (At(text, p) == '/') {
    const size_t yearFigures = FigureRun(text, p + 1);
    if ((yearFigures != 2 && yearFigures != 4) || At(text, p + 1 + yearFigures) == '/' ||
        !EndsHere(text, p + 1 + yearFigures) || monthFigures > 2 || !ValidDate(day, month)) {
      return false;
    }
    out += DateWords(day, month, text.substr(p + 1, yearFigures));
    pos = p + 1 + yearFigures;
    return true;
  }
  if (!EndsHere(text, p)) return false;
  if (!ordinalDay) {
    if (auto fraction = FractionWords(day, month)) {
      out += *fraction;
      pos = p;
      return true;
    }
  }
  if (monthFigures > 2 || !ValidDate(day, month)) return false;
  out += DateWords(day, month, {});
  pos = p;
  return true;
}

// "8h", "20h15", "20h15min", "7:05", "7:05:30".
bool ReadTime(std::string_view text, size_t& pos, std::string& out) {
  const size_t lead = FigureRun(text, pos);
  if (lead < 1 || lead > 2) return false;
  const int hours = SmallNumber(text, pos, lead);
  size_t p = pos + lead;
  if (At(text, p) == 'h') {
    ++p;
    int minutes = 0;
    if (FigureRun(text, p) == 2) {
      minutes = SmallNumber(text, p, 2);
      p += 2;
      if (text.substr(p, 3) == "min") p += 3;
    }
    if (hours > 24 || minutes > 59 || !EndsHere(text, p)) return false;
    out += TimeWords(hours, minutes, 0);
    pos = p;
    return true;
  }
  if (At(text, p) == ':' && FigureRun(text, p + 1) == 2) {
    const int minutes = SmallNumber(text, p + 1, 2);
    p += 3;
    int seconds = 0;
    if (At(text, p) == ':' && FigureRun(text, p + 1) == 2) {
      seconds = SmallNumber(text, p + 1, 2);
      p += 3;
    }
    if (hours > 23 || minutes > 59 || seconds > 59 || At(text, p) == ':' || !EndsHere(text, p)) return false;
    out += TimeWords(hours, minutes, seconds);
    pos = p;
    return true;
  }
  return false;
}

bool PointGoesOn(std::string_view text, size_t point);

// A number followed by "%" or a unit, with or without a space between.
bool ReadMeasure(std::string_view text, size_t& pos, std::string& out) {
  const auto n = ReadNumeral(text, pos);
  if (!n) return false;
  size_t p = n->end;
  if (IsBlank(At(text, p))) ++p;
  if (At(text, p) == '%') {
    out += NumeralWords(*n, false) + " por cento";
    pos = p + 1;
    return true;
  }
  for (const Unit& unit : rules.units) {
    if (text.substr(p, unit.key.size()) != unit.key || !EndsHere(text, p + unit.key.size())) continue;
    out += NumeralWords(*n, unit.feminine) + " " + (IsOne(*n) ? unit.singular : unit.plural);
    pos = p + unit.key.size();
    if (At(text, pos) == '.' && !IsAsciiDigit(At(text, pos + 1)) && PointGoesOn(text, pos)) ++pos;  // "20 km. de lá"
    return true;
  }
  return false;
}

// "R$ 5,50", "R$ 2 mil", "US$ 10", "€ 3".
bool ReadMoney(std::string_view text, size_t& pos, std::string& out) {
  for (const Currency& currency : rules.currencies) {
    if (text.substr(pos, currency.symbol.size()) != currency.symbol) continue;
    size_t p = pos + currency.symbol.size();
    if (IsBlank(At(text, p))) ++p;
    const auto n = ReadNumeral(text, p);
    if (!n) return false;
    p = n->end;
    const Scale* scale = nullptr;
    if (IsBlank(At(text, p))) {
      size_t wordEnd = p + 1;
      while (IsVoiceLetter(At(text, wordEnd))) ++wordEnd;
      const std::string word = LowerText(text.substr(p + 1, wordEnd - p - 1));
      for (const Scale& s : rules.scales) {
        if (s.word == word && EndsHere(text, wordEnd)) scale = &s;
      }
      if (scale) p = wordEnd;
    }
    if (scale) {
      out += NumeralWords(*n, currency.feminine && !scale->withDe) + " " + scale->said + " " +
             (scale->withDe ? "de " : "") + currency.plural;
    } else if (n->decimals.size() <= 2) {
      uint64_t cents = 0;
      if (!n->decimals.empty()) cents = static_cast<uint64_t>(std::stoi(n->decimals) * (n->decimals.size() == 1 ? 10 : 1));
      std::string said;
      if (n->value > 0 || cents == 0) {
        const bool wholeMillions = n->value >= 1000000 && n->value % 1000000 == 0;
        said = CountWords(n->value, currency.feminine) + " " + (wholeMillions ? "de " : "") +
               (n->value == 1 ? currency.singular : currency.plural);
      }
      if (cents > 0) {
        if (!said.empty()) said += " e ";
        said += CardinalToWords(cents) + " " + (cents == 1 ? currency.centSingular : currency.centPlural);
      }
      out += said;
    } else {
      out += NumeralWords(*n, false) + " " + currency.plural;
    }
    pos = p;
    return true;
  }
  return false;
}

// ---- words ----

int RomanValue(char c) {
  switch (c) {
    case 'I': return 1;
    case 'V': return 5;
    case 'X': return 10;
    case 'L': return 50;
    case 'C': return 100;
    case 'D': return 500;
    case 'M': return 1000;
    default: return 0;
  }
}

std::string RomanText(int value) {
  static const std::array<std::pair<int, const char*>, 13> kSteps = {{{1000, "M"}, {900, "CM"}, {500, "D"},
                                                                      {400, "CD"}, {100, "C"}, {90, "XC"},
                                                                      {50, "L"}, {40, "XL"}, {10, "X"},
                                                                      {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"}}};
  std::string out;
  for (const auto& [step, letters] : kSteps) {
    while (value >= step) {
      out += letters;
      value -= step;
    }
  }
  return out;
}

// The value of a roman numeral written the usual way, or 0.
int RomanNumber(std::string_view word) {
  if (word.empty() || word.size() > 12) return 0;
  int value = 0;
  for (size_t i = 0; i < word.size(); ++i) {
    const int v = RomanValue(word[i]);
    if (v == 0) return 0;
    const int next = i + 1 < word.size() ? RomanValue(word[i + 1]) : 0;
    value += v < next ? -v : v;
  }
  return value > 0 && RomanText(value) == word ? value : 0;
}

// The word before pos (letters only), or empty.
std::string_view WordBefore(std::string_view text, size_t pos) {
  size_t end = pos;
  while (end > 0 && IsBlank(text[end - 1])) --end;
  size_t start = end;
  while (start > 0 && IsVoiceLetter(text[start - 1])) --start;
  return text.substr(start, end - start);
}

bool IsName(std::string_view word) {
  return word.size() >= 2 && UpperChar(word[0]) == word[0] && LowerChar(word[1]) == word[1] &&
         IsVoiceLetter(word[1]);
}

std::optional<std::string> RomanWords(std::string_view text, size_t start, std::string_view word) {
  const int value = RomanNumber(word);
  if (value == 0) return std::nullopt;
  const std::string_view before = WordBefore(text, start);
  bool feminine = false;
  if (const Entry* trigger = FindEntry(rules.romanWords, LowerText(before))) {
    feminine = trigger->value == "f";
  } else if (!IsName(before) || word.find_first_not_of("IVX") != std::string_view::npos) {
    return std::nullopt;
  }
  if (value <= 10) return OrdinalToWords(static_cast<uint64_t>(value), feminine);
  return CountWords(static_cast<uint64_t>(value), feminine);
}

bool IsVowelLetter(char c) { return c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U'; }

bool IsOnset(std::string_view pair) {
  static constexpr std::array<std::string_view, 17> kOnsets = {"BR", "CR", "DR", "FR", "GR", "PR", "TR", "VR", "BL",
                                                               "CL", "FL", "GL", "PL", "CH", "LH", "NH", "QU"};
  return std::find(kOnsets.begin(), kOnsets.end(), pair) != kOnsets.end();
}

bool IsCoda(char c) { return c == 'S' || c == 'R' || c == 'L' || c == 'M' || c == 'N' || c == 'Z' || c == 'X'; }

// Whether Portuguese syllables can say the capitals as a word: its consonant runs are an
// onset (one consonant or a cluster such as "BR"), a coda (S R L M N Z X) or a coda and an
// onset.
bool IsSayable(std::string_view word) {
  size_t i = 0;
  bool first = true;
  while (i < word.size()) {
    size_t runEnd = i;
    while (runEnd < word.size() && !IsVowelLetter(word[runEnd])) ++runEnd;
    const std::string_view run = word.substr(i, runEnd - i);
    const bool last = runEnd == word.size();
    bool fits;
    if (first && last) fits = false;  // no vowel at all
    else if (first) fits = run.size() <= 1 || (run.size() == 2 && IsOnset(run));
    else if (last) fits = run.empty() || (run.size() == 1 && IsCoda(run[0]));
    else fits = run.size() <= 1 || (run.size() == 2 && (IsOnset(run) || IsCoda(run[0]))) ||
                (run.size() == 3 && IsCoda(run[0]) && IsOnset(run.substr(1)));
    if (!fits) return false;
    first = false;
    i = runEnd;
    while (i < word.size() && IsVowelLetter(word[i])) ++i;
  }
  return true;
}

std::string Spelled(std::string_view word) {
  std::string out;
  for (char c : word) {
    std::string name;
    switch (c) {
      case 'A': name = "\xE1"; break;  // the open vowels, said as letters
      case 'I': name = "\xED"; break;
      case 'U': name = "\xFA"; break;
      default: name = TrimText(CharacterName(static_cast<unsigned char>(c))); break;
    }
    if (!out.empty()) out += ' ';
    out += name;
  }
  return out;
}

std::optional<std::string> AcronymWords(std::string_view word, bool shouting) {
  if (const Entry* entry = FindEntry(rules.acronyms, word)) {
    return entry->value.empty() ? Spelled(word) : entry->value;
  }
  if (shouting || word.size() < 2 || word.size() > 5) return std::nullopt;
  if (!std::all_of(word.begin(), word.end(), IsUpperAscii)) return std::nullopt;
  if (std::none_of(word.begin(), word.end(), IsVowelLetter)) return std::nullopt;  // spelled later on
  if (word.size() <= 3 || !IsSayable(word)) return Spelled(word);
  return std::nullopt;
}

// A point after a word that may end a sentence is a full stop unless a small letter or a
// figure follows it.
bool PointGoesOn(std::string_view text, size_t point) {
  size_t p = point + 1;
  if (!IsBlank(At(text, p))) return IsAsciiDigit(At(text, p));
  while (IsBlank(At(text, p))) ++p;
  const char next = At(text, p);
  return IsAsciiDigit(next) || (IsVoiceLetter(next) && LowerChar(next) == next);
}

bool NearDay(std::string_view text, size_t start, size_t end) {
  // before: "5 de", "5", "1º de"
  size_t p = start;
  while (p > 0 && IsBlank(text[p - 1])) --p;
  if (p >= 2 && LowerText(text.substr(p - 2, 2)) == "de" && (p == 2 || !IsVoiceLetter(text[p - 3]))) {
    p -= 2;
    while (p > 0 && IsBlank(text[p - 1])) --p;
  }
  if (p > 0 && (IsAsciiDigit(text[p - 1]) || text[p - 1] == kOrdinalMark)) return true;
  // after: "jan/2024", "jan. de 2024", "jan 2024"
  size_t q = end;
  if (At(text, q) == '.') ++q;
  if (At(text, q) == '/') return IsAsciiDigit(At(text, q + 1));
  while (IsBlank(At(text, q))) ++q;
  if (LowerText(text.substr(q, 3)) == "de ") q += 3;
  return FigureRun(text, q) == 4;
}

bool ReadWordForm(std::string_view text, size_t& pos, std::string& out, bool shouting) {
  size_t end = pos;
  while (IsVoiceLetter(At(text, end))) ++end;
  const std::string_view word = text.substr(pos, end - pos);
  if ((word == "n" || word == "N") && (At(text, end) == kOrdinalMark || At(text, end) == kDegree)) {
    out += "n\xFAmero";
    pos = end + 1;
    if (At(text, pos) == '.') ++pos;
    return true;
  }
  if (IsAsciiDigit(At(text, end))) return false;
  if (auto roman = RomanWords(text, pos, word)) {
    out += *roman;
    pos = end;
    return true;
  }
  const std::string lower = LowerText(word);
  const Entry* month = FindEntry(rules.monthAbbreviations, lower);
  if (month && NearDay(text, pos, end)) {
    out += month->value;
    pos = end;
    if (At(text, pos) == '.' && PointGoesOn(text, pos)) ++pos;
    return true;
  }
  if (At(text, end) == '.') {
    if (const Entry* entry = FindEntry(rules.sentenceEndAbbreviations, lower)) {
      out += entry->value;
      pos = end;
      if (PointGoesOn(text, pos)) ++pos;
      return true;
    }
  }
  if (auto acronym = AcronymWords(word, shouting)) {
    out += *acronym;
    pos = end;
    return true;
  }
  return false;
}

// Web and e-mail addresses keep the reading they had: the chunk of text without blanks is
// passed over whole.
bool IsAddress(std::string_view chunk) {
  if (chunk.find("://") != std::string_view::npos || chunk.find('@') != std::string_view::npos) return true;
  const std::string lower = LowerText(chunk);
  if (lower.starts_with("www.")) return true;
  for (std::string_view domain : {".com", ".br", ".org", ".net", ".gov", ".edu"}) {
    const size_t at = lower.find(domain);
    if (at != std::string::npos && at > 0 && IsVoiceLetter(lower[at - 1]) &&
        !IsVoiceLetter(At(lower, at + domain.size()))) {
      return true;
    }
  }
  return false;
}

// Text mostly in capitals ("NOTÍCIAS DE HOJE") is not a row of acronyms.
bool IsShouting(std::string_view text) {
  size_t upper = 0, lower = 0, blanks = 0;
  for (char c : text) {
    if (IsBlank(c)) ++blanks;
    if (!IsVoiceLetter(c)) continue;
    if (UpperChar(c) == c) ++upper;
    else ++lower;
  }
  return upper > lower && blanks >= 2;
}

// The run that is copied when no reading applies at a number: figures and the marks that
// join them, so a telephone number is never read in pieces.
size_t FigureChunkEnd(std::string_view text, size_t pos) {
  size_t p = pos;
  while (IsAsciiDigit(At(text, p)) ||
         ((At(text, p) == '.' || At(text, p) == ',' || At(text, p) == '-' || At(text, p) == '/' || At(text, p) == ':') &&
          IsAsciiDigit(At(text, p + 1)))) {
    ++p;
  }
  return p;
}

}  // namespace

std::string CountWords(uint64_t value, bool feminine) {
  const std::string words = CardinalToWords(value);
  return feminine && value < 1000000 ? Feminine(words) : words;
}

void FreeEverydayRules() { rules = EverydayRules{}; }

bool LoadEverydayRules(std::string_view path) {
  FreeEverydayRules();
  const auto lines = ReadTextLines(path);
  if (!lines) return false;
  std::string section;
  for (const std::string& raw : *lines) {
    const std::string line = TrimText(raw);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = LowerText(std::string_view(line).substr(1, line.size() - 2));
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = TrimText(std::string_view(line).substr(0, equals));
    const std::vector<std::string> fields = SplitFields(std::string_view(line).substr(equals + 1));
    if (key.empty()) continue;
    if (section == "moedas") {
      rules.currencies.push_back({key, Field(fields, 0), Field(fields, 1), Field(fields, 2), Field(fields, 3),
                                  Field(fields, 4) == "f"});
    } else if (section == "escalas") {
      rules.scales.push_back({LowerText(key), Field(fields, 0), Field(fields, 1) == "de"});
    } else if (section == "unidades") {
      rules.units.push_back({key, Field(fields, 0), Field(fields, 1), Field(fields, 2) == "f"});
    } else if (section == "meses") {
      const auto month = WholeNumber(key);
      if (month && *month >= 1 && *month <= 12) rules.months[static_cast<size_t>(*month)] = Field(fields, 0);
    } else if (section == "fim de frase") {
      rules.sentenceEndAbbreviations.push_back({LowerText(key), Field(fields, 0)});
    } else if (section == "meses abreviados") {
      rules.monthAbbreviations.push_back({LowerText(key), Field(fields, 0)});
    } else if (section == "romanos") {
      rules.romanWords.push_back({LowerText(key), Field(fields, 0)});
    } else if (section == "siglas") {
      rules.acronyms.push_back({key, Field(fields, 0)});
    }
  }
  auto longestFirst = [](const auto& a, const auto& b) { return a.size() > b.size(); };
  std::stable_sort(rules.currencies.begin(), rules.currencies.end(),
                   [&](const Currency& a, const Currency& b) { return longestFirst(a.symbol, b.symbol); });
  std::stable_sort(rules.units.begin(), rules.units.end(),
                   [&](const Unit& a, const Unit& b) { return longestFirst(a.key, b.key); });
  // Dates need every month named; without them figures with slashes stay as they are.
  if (std::any_of(rules.months.begin() + 1, rules.months.end(), [](const std::string& m) { return m.empty(); })) {
    rules.months = {};
  }
  return true;
}

std::string ReadEverydayText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2 + 16);
  const bool shouting = IsShouting(text);
  const bool haveMonths = !rules.months[1].empty();
  size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    const bool chunkStart = pos == 0 || IsBlank(text[pos - 1]) || text[pos - 1] == '\n' || text[pos - 1] == '\t';
    if (chunkStart && !IsBlank(c)) {
      size_t chunkEnd = pos;
      while (chunkEnd < text.size() && !IsBlank(text[chunkEnd]) && text[chunkEnd] != '\n' && text[chunkEnd] != '\t') {
        ++chunkEnd;
      }
      if (IsAddress(text.substr(pos, chunkEnd - pos))) {
        out.append(text.substr(pos, chunkEnd - pos));
        pos = chunkEnd;
        continue;
      }
    }
    const bool boundary = pos == 0 || !IsWordChar(text[pos - 1]);
    if (!boundary) {
      out += c;
      ++pos;
      continue;
    }
    const size_t before = out.size();
    if (ReadMoney(text, pos, out)) {
      out += ' ';
      continue;
    }
    if (c == '-' && IsAsciiDigit(At(text, pos + 1))) {
      // A minus sign: the number after it may still take a unit ("-5 °C").
      size_t p = pos + 1;
      std::string said;
      if (ReadMeasure(text, p, said)) {
        out += "menos " + said + " ";
        pos = p;
        continue;
      }
    }
    if (IsAsciiDigit(c)) {
      if ((haveMonths && ReadDateOrFraction(text, pos, out)) || ReadTime(text, pos, out) ||
          ReadMeasure(text, pos, out)) {
        out += ' ';
        continue;
      }
      out.resize(before);
      const size_t end = FigureChunkEnd(text, pos);
      out.append(text.substr(pos, end - pos));
      pos = end;
      continue;
    }
    if (IsVoiceLetter(c)) {
      if (ReadWordForm(text, pos, out, shouting)) continue;
      out.resize(before);
      while (pos < text.size() && IsWordChar(text[pos])) out += text[pos++];
      continue;
    }
    out += c;
    ++pos;
  }
  return out;
}

}  // namespace ptvoice
