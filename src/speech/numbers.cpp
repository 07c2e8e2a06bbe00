// Numbers as Brazilian-Portuguese words, and the time and the date, spoken from recordings.
#include "speech/numbers.h"

#include <array>
#include <cstdio>

#include "console/console.h"
#include "platform/paths.h"
#include "sound/wave_header.h"
#include "speech/speak.h"
#include "speech/state.h"

namespace speech {
namespace {

constexpr std::array<std::string_view, 10> kUnits = {"zero",   "um",   "dois", "tres", "quatro",
                                                     "cinco",  "seis", "sete", "oito", "nove"};
constexpr std::array<std::string_view, 10> kTeens = {"dez",       "onze",      "doze",    "treze",   "quatorze",
                                                     "quinze",    "dezesseis", "dezessete", "dezoito", "dezenove"};
constexpr std::array<std::string_view, 10> kTens = {"",          "",         "vinte",   "trinta",  "quarenta",
                                                    "cinquenta", "sessenta", "setenta", "oitenta", "noventa"};
constexpr std::array<std::string_view, 10> kHundreds = {"",           "cento",        "duzentos",
                                                        "trezentos",  "quatrocentos", "quinhentos",
                                                        "seiscentos", "setecentos",   "oitocentos",
                                                        "novecentos"};
// Scale words of groups 0 ... 3 (trillions ... thousands); the units group has none.
constexpr std::array<std::string_view, 4> kScaleOne = {"trilh\xE3o ", "bilh\xE3o ", "milh\xE3o ", "mil "};
constexpr std::array<std::string_view, 4> kScaleMany = {"trilh\xF5" "es ", "bilh\xF5" "es ", "milh\xF5" "es ", "mil "};

constexpr std::array<std::string_view, 7> kWeekdays = {"_Domingo", "_Segunda", "_Terca", "_Quarta",
                                                       "_Quinta",  "_Sexta",   "_Sabado"};
constexpr std::array<std::string_view, 12> kMonths = {"_Janeiro", "_Feverei", "_Marco",   "_Abril",
                                                      "_Maio",    "_Junho",   "_Julho",   "_Agosto",
                                                      "_Setembr", "_Outubro", "_Novembr", "_Dezembr"};

constexpr int kGroups = 5;
constexpr size_t kHeaderBytes = 44;
constexpr size_t kJoinBytes = 30000;  // samples of one joined sound, about 2.7 s
constexpr uint32_t kSampleRate = 11025;
constexpr size_t kMaxRecordingName = 8;

struct NumbersState {
  // The joined sound: header room, then the samples of the words gathered so far. The wave
  // player copies what it is given, so one buffer serves every call.
  std::array<uint8_t, kHeaderBytes + kJoinBytes> joined{};
};
NumbersState numbers;

// Three digits h t u as words.
void AppendHundreds(std::string& out, int h, int t, int u) {
  if (h == 0 && t == 0 && u == 0) return;
  if (h == 1 && t == 0 && u == 0) {
    out += "cem";
    return;
  }
  if (h != 0) {
    out += kHundreds[h];
    if (t == 0 && u == 0) return;
    out += " e ";
  }
  if (t == 1) {
    out += kTeens[u];
    return;
  }
  if (t != 0) {
    out += kTens[t];
    if (u == 0) return;
    out += " e ";
  }
  if (u != 0) out += kUnits[u];
}

// Group i (0 trillions ... 4 units) of value 0 ... 999, with its scale word.
void AppendGroup(std::string& out, int value, int i) {
  AppendHundreds(out, value / 100, value / 10 % 10, value % 10);
  if (i < kGroups - 1 && value != 0) {
    out += ' ';
    out += value == 1 ? kScaleOne[i] : kScaleMany[i];
  }
}

bool AllDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

int DigitsValue(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

void PlayJoined(size_t used) {
  sound::MakeWaveHeader(numbers.joined.data(), static_cast<uint32_t>(used), kSampleRate, 1, 8);
  PlayBufferWait(numbers.joined.data());
  WaitWhileSpeechBusy();
}

// Adds the samples of one recording (everything after its 44-byte header, at most a whole
// buffer) after the used bytes, playing the buffer first when they would not fit.
void JoinRecording(const std::string& name, size_t& used) {
  std::FILE* file = std::fopen(platform::NativePath(LettersDir + name + ".wav").c_str(), "rb");
  if (!file) return;
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  if (size > static_cast<long>(kHeaderBytes) && std::fseek(file, static_cast<long>(kHeaderBytes), SEEK_SET) == 0) {
    size_t count = static_cast<size_t>(size) - kHeaderBytes;
    if (count > kJoinBytes) count = kJoinBytes;
    if (used + count > kJoinBytes) {
      PlayJoined(used);
      used = 0;
    }
    used += std::fread(numbers.joined.data() + kHeaderBytes + used, 1, count, file);
  }
  std::fclose(file);
}

// Days since 1 January 1970 of a Gregorian date (any year, also before the calendar began).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

}  // namespace

std::string SpokenHundreds(std::string_view digits) {
  std::string out;
  if (digits.size() != 3 || !AllDigits(digits)) return out;
  AppendHundreds(out, digits[0] - '0', digits[1] - '0', digits[2] - '0');
  return out;
}

std::string SpokenGroup(std::string_view digits, int i) {
  std::string out;
  if (digits.size() != 3 * kGroups || !AllDigits(digits) || i < 0 || i >= kGroups) return out;
  AppendGroup(out, DigitsValue(digits.substr(static_cast<size_t>(3 * i), 3)), i);
  return out;
}

std::string SpokenNumber(int64_t n) {
  if (n < 0 || n > kLargestSpokenNumber) return {};
  if (n == 0) return "zero";
  std::array<int, kGroups> groups{};
  int last = 0;
  for (int i = kGroups - 1; i >= 0; --i) {
    groups[static_cast<size_t>(i)] = static_cast<int>(n % 1000);
    n /= 1000;
  }
  for (int i = 0; i < kGroups; ++i) {
    if (groups[static_cast<size_t>(i)] != 0) last = i;
  }
  std::string text;
  text.reserve(160);
  bool joint = false;  // "e " goes before the last group once a group has been said
  for (int i = 0; i <= last; ++i) {
    const int value = groups[static_cast<size_t>(i)];
    if (value == 0) continue;
    if (i == last && joint) text += "e ";
    AppendGroup(text, value, i);
    joint = true;
  }
  // 1000 is "mil", not "um mil" (but a million stays "um milhão").
  if (text.starts_with("um mil") && !text.starts_with("um milh")) text.erase(0, 3);
  return text;
}

std::string NumberWordRecording(std::string_view word, bool feminineLast) {
  std::string name = "_";
  if (word == "dezessete") {
    name += "dezeset";
  } else {
    for (char c : word) {
      const auto b = static_cast<unsigned char>(c);
      name += b == 227 ? 'a' : b == 245 ? 'o' : c;
    }
  }
  if (name.size() > kMaxRecordingName) name.resize(kMaxRecordingName);
  if (feminineLast) {
    if (name == "_um") name = "_uma";
    else if (name == "_dois") name = "_duas";
  }
  return name;
}

namespace {

// "um" and "dois" at the end become "uma" and "duas".
std::string WithFeminineLast(std::string words) {
  while (!words.empty() && words.back() == ' ') words.pop_back();
  if (words == "um" || words.ends_with(" um")) words += 'a';
  else if (words == "dois" || words.ends_with(" dois")) words.replace(words.size() - 4, 4, "duas");
  return words;
}

// The chosen engine's voice says the words; the own voice joins its recordings.
bool SpokenByEngine(const std::string& text) {
  if (!SynthActive) return false;
  Speak(text);
  return true;
}

const std::array<const char*, 7> kWeekdayWords = {"domingo", "segunda-feira", "ter\xE7" "a-feira", "quarta-feira",
                                                  "quinta-feira", "sexta-feira", "s\xE1" "bado"};
const std::array<const char*, 12> kMonthWords = {"janeiro", "fevereiro", "mar\xE7o", "abril", "maio", "junho",
                                                 "julho", "agosto", "setembro", "outubro", "novembro", "dezembro"};

}  // namespace

void PlayNumberWords(std::string_view words, bool feminine) {
  if (SpokenByEngine(feminine ? WithFeminineLast(std::string(words)) : std::string(words))) return;
  size_t used = 0;
  size_t pos = 0;
  while (pos < words.size()) {
    while (pos < words.size() && words[pos] == ' ') ++pos;
    if (pos >= words.size()) break;
    size_t end = words.find(' ', pos);
    if (end == std::string_view::npos) end = words.size();
    const std::string_view word = words.substr(pos, end - pos);
    pos = end;
    const bool lastWord = words.find_first_not_of(' ', pos) == std::string_view::npos;
    JoinRecording(NumberWordRecording(word, feminine && lastWord), used);
  }
  if (used > 0) PlayJoined(used);
}

void SayTimeOf(int hour, int minute) {
  std::string text = WithFeminineLast(SpokenNumber(hour)) + (hour < 2 ? " hora" : " horas");
  if (minute != 0) text += " e " + SpokenNumber(minute) + (minute < 2 ? " minuto" : " minutos");
  if (SpokenByEngine(text)) return;
  PlayNumberWords(SpokenNumber(hour), true);
  PlayRecorded(hour < 2 ? "_hora" : "_horas");
  if (minute != 0) {
    PlayNumberWords(SpokenNumber(minute), false);
    PlayRecorded(minute < 2 ? "_minuto" : "_minutos");
  }
}

int DayOfWeek(int day, int month, int year) {
  const int64_t weekday = (DaysFromCivil(year, month, day) + 4) % 7;  // 1 January 1970 was a Thursday
  return static_cast<int>(weekday < 0 ? weekday + 7 : weekday);
}

void SayDateOf(int day, int month, int year) {
  const bool monthKnown = month >= 1 && month <= 12;
  if (SynthActive) {
    std::string text;
    if (monthKnown) text = std::string(kWeekdayWords[static_cast<size_t>(DayOfWeek(day, month, year))]) + ", ";
    text += (day == 1 ? std::string("primeiro") : SpokenNumber(day)) + " de ";
    if (monthKnown) text += std::string(kMonthWords[static_cast<size_t>(month - 1)]) + " de ";
    text += SpokenNumber(year);
    SpokenByEngine(text);
    return;
  }
  if (monthKnown) PlayRecorded(kWeekdays[static_cast<size_t>(DayOfWeek(day, month, year))]);
  if (day == 1) {
    PlayRecorded("_primeir");
  } else {
    PlayNumberWords(SpokenNumber(day), false);
  }
  PlayRecorded("_de");
  if (monthKnown) PlayRecorded(kMonths[static_cast<size_t>(month - 1)]);
  PlayRecorded("_de");
  // Years from 2000 on are read "dois mil e" and their last two digits; earlier years by
  // their last two digits only.
  if (year >= 2000) PlayNumberWords(SpokenNumber(2000), false);
  if (year > 2000) PlayRecorded("_e");
  if (year % 100 != 0) PlayNumberWords(SpokenNumber(year % 100), false);
}

void SayTime() {
  const console::TimeParts now = console::GetTimeParts();
  SayTimeOf(now.hour, now.minute);
}

void SayDate() {
  const console::DateParts today = console::GetDateParts();
  SayDateOf(today.day, today.month, today.year);
}

}  // namespace speech
