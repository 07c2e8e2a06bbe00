// Diphone concatenation: phone strings cut into units, units looked up in the index and
// joined into one sound buffer, with fallbacks for missing units and pauses between words.
#include "diphone/diphone.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "console/text.h"
#include "diphone/translator.h"
#include "platform/paths.h"
#include "sound/wave_header.h"

namespace diphone {

std::string DiphoneDbName = "DIFONES2";

namespace {

constexpr size_t kBufferSize = 64000;
constexpr size_t kHeaderSize = 44;
// One length byte, eight name bytes, a two-byte sample count and a four-byte offset make 15.
constexpr size_t kRecordSize = 15;
constexpr size_t kMaxRecordName = 8;
constexpr size_t kMaxUnit = 40;
constexpr size_t kMaxPairName = 12;
constexpr uint32_t kSampleRate = 11025;
constexpr int kSilenceBlock = 100;
constexpr int kNoiseSamples = 300;
constexpr int kCommaPause = 4000;
constexpr int kFullStopPause = 8000;
constexpr int kColonPause = 8000;
constexpr int kSemicolonPause = 6000;

// One shared state serves the whole module. DiphoneInit fills it, the Speak functions pass mode
// and depth along through it, and samples collect in buffer until Flush hands them on.
struct SynthState {
  std::string lettersDir;  // program text, ends with a separator
  std::string unitDir;
  std::vector<uint8_t> index;  // the index file as read: 15-byte records
  std::FILE* data = nullptr;
  std::vector<uint8_t> buffer;  // header and samples; empty until DiphoneInit
  // Counts from the start of the buffer, header included, so a value of kHeaderSize means that no
  // samples are waiting.
  size_t fill = kHeaderSize;
  int cut = 400;
  int minimum = 0;
  int wordPause = 100;
  int mode = 1;  // 1 before the stressed unit of a word, 2 while it sounds, 0 after it
  // The fixed seed makes the noise sequence repeat from one run to the next.
  std::minstd_rand noise{20240611};
  SoundSink sink = nullptr;       // where full buffers are played; set by the speech layer
  BufferHook bufferHook = nullptr;
  LookupObserver observer = nullptr;
  int depth = 0;  // fallback depth of the name being spoken, for the observer
};

SynthState& State() {
  static SynthState state;
  return state;
}

// strchr also finds the terminating zero of its list, so '\0' must be ruled out first.
bool InC(char c) { return c != '\0' && std::strchr("bcdfgjklmnpqrstvxz", c) != nullptr; }
// The glides w and y count as vowels here, so SpeakUnit tests for them separately with InG.
bool InV(char c) { return c != '\0' && std::strchr("AEIOUaeiouwy", c) != nullptr; }
bool InG(char c) { return c == 'w' || c == 'y'; }
// An upper-case vowel in a phone string carries the stress.
bool IsStressedVowel(char c) { return c != '\0' && std::strchr("AEIOU", c) != nullptr; }


std::string WithBackslash(std::string dir) {
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
  return dir;
}

// Can be called with nothing open. DiphoneInit starts with it, so a second initialisation does not
// leave the earlier data file open.
void CloseDatabase() {
  auto& state = State();
  if (state.data) std::fclose(state.data);
  state.data = nullptr;
  state.index.clear();
  state.index.shrink_to_fit();
}

// ---- Output buffer ----

void Flush() {
  auto& state = State();
  if (state.fill <= kHeaderSize) return;
  // The header is written last because it needs the final sample count.
  sound::MakeWaveHeader(state.buffer.data(), static_cast<uint32_t>(state.fill - kHeaderSize), kSampleRate, 1, 8);
  // A hook takes the sink's place, so with one installed the sink receives nothing.
  if (state.bufferHook) {
    state.bufferHook(state.buffer.data(), state.fill);
  } else if (state.sink) {
    state.sink(state.buffer.data(), state.fill);
  }
  state.fill = kHeaderSize;
}

// Appends samples, playing the buffer first whenever they would fill it. A piece larger than
// an empty buffer goes out in several buffers.
void AppendSamples(const uint8_t* samples, size_t n) {
  auto& state = State();
  if (state.buffer.empty()) return;
  // The largest piece is 64000 - 44 - 1 = 63955 samples. After a flush it fills the buffer up to
  // 63999, so the copy below fits.
  constexpr size_t kLargestPiece = kBufferSize - kHeaderSize - 1;
  while (n > 0) {
    const size_t piece = std::min(n, kLargestPiece);
    if (piece + state.fill >= kBufferSize) Flush();  // the sink returns once the buffer has played
    std::memcpy(state.buffer.data() + state.fill, samples, piece);
    state.fill += piece;
    samples += piece;
    n -= piece;
  }
}

// Works in whole blocks of 100: a request for 250 gives 200 samples and one for 99 gives none. The
// value 128 is the middle of unsigned 8-bit sound.
void AddSilence(int samples) {
  static const std::vector<uint8_t> kSilence(kSilenceBlock, 128);
  for (int block = 0; block < samples / kSilenceBlock; ++block) AppendSamples(kSilence.data(), kSilence.size());
}

// Stands in for a short unit that the index lacks: 300 samples, about 27 milliseconds at 11025 per
// second.
void AddNoise() {
  auto& state = State();
  std::uniform_int_distribution<int> value(88, 167);
  uint8_t samples[kNoiseSamples];
  for (uint8_t& sample : samples) sample = static_cast<uint8_t>(value(state.noise));
  AppendSamples(samples, sizeof samples);
}

// ---- Unit sources ----

struct IndexRecord {
  uint16_t length = 0;
  int32_t offset = 0;
};

std::string_view RecordName(const uint8_t* record) {
  // A length byte above 8 is taken as 8, which keeps the name within its field.
  const size_t length = std::min<size_t>(record[0], kMaxRecordName);
  return std::string_view(reinterpret_cast<const char*>(record + 1), length);
}

// A binary search, so the index must be sorted by upper-case name in byte order; a record out of
// order may not be found. An incomplete record at the end of the file is left out by the division.
bool FindRecord(const std::string& upperName, IndexRecord& out) {
  const auto& index = State().index;
  size_t low = 0;
  size_t high = index.size() / kRecordSize;
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    const uint8_t* record = index.data() + middle * kRecordSize;
    const int order = RecordName(record).compare(upperName);
    if (order == 0) {
      // Numbers are stored low byte first: 0x90, 0x01 means 400.
      out.length = static_cast<uint16_t>(record[9] | (record[10] << 8));
      out.offset = static_cast<int32_t>(static_cast<uint32_t>(record[11]) | (static_cast<uint32_t>(record[12]) << 8) |
                                        (static_cast<uint32_t>(record[13]) << 16) |
                                        (static_cast<uint32_t>(record[14]) << 24));
      return true;
    }
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return false;
}

// The result tells whether the name is in the index, not whether anything sounded. False sends
// SpeakDiphone to its fallbacks, so a unit that is found but shortened to nothing must still
// return true.
bool PlayFromIndex(const std::string& name, int mode, double factor) {
  auto& state = State();
  const std::string upper = console::UpperAscii(name);
  IndexRecord record;
  if (!FindRecord(upper, record)) return false;
  int length = record.length;
  // Units outside the stressed position lose samples at their end; names of at most two
  // characters, "$" included, are not cut. With cut 400, a record of 1000 samples gives 600. With
  // minimum 200 as well, a record of 300 would drop to -100 and is raised to 200.
  if (mode < 2 && name.size() > 2) {
    length -= state.cut;
    if (length < state.minimum) length = std::min<int>(record.length, state.minimum);
  }
  // Never beyond the unit itself, whatever the settings say.
  length = std::clamp(length, 0, static_cast<int>(record.length));
  // The factor shortens a unit by leaving off its end, so the pitch stays the same: 600 samples at
  // 0.9 give the first 540.
  const int count = static_cast<int>(length * factor);
  if (count <= 0 || !state.data || record.offset < 0) return true;
  std::vector<uint8_t> samples(static_cast<size_t>(count));
  size_t got = 0;
  if (std::fseek(state.data, record.offset, SEEK_SET) == 0) got = std::fread(samples.data(), 1, samples.size(), state.data);
  // If the data file ends early, the samples that were read are still used.
  AppendSamples(samples.data(), got);
  return true;
}

uint32_t ReadLittle32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// The identifier is compared without regard to case, so the name passed in must be lower case.
bool ChunkNamed(const uint8_t* id, const char* name) {
  for (int i = 0; i < 4; ++i) {
    if (console::LowerAscii(static_cast<char>(id[i])) != name[i]) return false;
  }
  return true;
}

// Plays a whole recording, without cut or factor. The format chunk is skipped unread and the data
// goes straight into the shared buffer, so a recording must already be 11025 samples per second, 8
// bits, one channel to sound right.
bool PlayLetterFile(const std::string& name) {
  std::ifstream file(platform::NativePath(State().lettersDir + name + ".wav"), std::ios::binary);
  if (!file) return false;
  uint8_t header[12];
  if (!file.read(reinterpret_cast<char*>(header), sizeof header) || std::memcmp(header, "RIFF", 4) != 0) return false;
  // Chunks one after the other; everything before "data" (the format first) is skipped.
  uint8_t chunk[8];
  while (file.read(reinterpret_cast<char*>(chunk), sizeof chunk)) {
    const uint32_t size = ReadLittle32(chunk + 4);
    if (!ChunkNamed(chunk, "data")) {
      file.seekg(size, std::ios::cur);
      continue;
    }
    if (size == 0) return false;
    std::vector<uint8_t> samples(size);
    file.read(reinterpret_cast<char*>(samples.data()), size);
    // The count actually read is used, so a recording shorter than its header claims adds no
    // filler.
    AppendSamples(samples.data(), static_cast<size_t>(file.gcount()));
    return true;
  }
  return false;
}

// ---- Units ----

void Report(const std::string& name, LookupOutcome outcome) {
  if (State().observer) State().observer(name, State().depth, outcome);
}

// Plays a unit or builds it from smaller ones. Names starting with "_" are recordings, the others
// index entries. If "$pra" is missing, "$pr" is spoken at 0.9 of the factor, followed by "$a". A
// missing name of at most two characters becomes noise, and one that fits no fallback is left
// silent.
void SpeakDiphone(const std::string& name, int mode, double factor) {
  auto& state = State();
  const bool played = !name.empty() && name.front() == '_' ? PlayLetterFile(name) : PlayFromIndex(name, mode, factor);
  if (played) {
    Report(name, LookupOutcome::kFound);
    return;
  }
  const size_t n = name.size();
  if (n <= 2) {
    Report(name, LookupOutcome::kNoise);
    AddNoise();
    return;
  }
  // The length test on CIRC stops endless recursion: "$aCIRC" has 6 characters and would split
  // into "$" and itself. "$paCIRC" has 7 and splits into "$p" and "$aCIRC".
  const bool fallsBack = InV(name.back()) || (name.ends_with("CIRC") && n > 6) || name.ends_with("TIL");
  Report(name, fallsBack ? LookupOutcome::kFallback : LookupOutcome::kSilent);
  if (!fallsBack) return;
  ++state.depth;
  if (InV(name.back())) {
    SpeakDiphone(name.substr(0, n - 1), mode, factor * 0.9);
    SpeakDiphone(std::string("$") + name.back(), mode, factor);
  } else if (name.ends_with("CIRC") && n > 6) {
    SpeakDiphone(name.substr(0, n - 5), mode, factor * 0.9);
    SpeakDiphone("$" + name.substr(n - 5), mode, factor);
  } else {
    // Without its own unit, a nasal vowel is spoken as the vowel followed by "$nn": "$paTIL"
    // becomes "$paCIRC" and "$nn". After i or u the plain base is used instead of a CIRC form.
    const std::string base = name.substr(0, n - 3);
    const char last = base.empty() ? '\0' : base.back();
    if (last == 'i' || last == 'u' || last == 'I' || last == 'U') {
      SpeakDiphone(base, mode, factor * 0.9);
    } else {
      // Mode 2 keeps the index from cutting the end of this vowel, whatever its stress.
      SpeakDiphone(base + "CIRC", 2, factor * 0.9);
    }
    SpeakDiphone("$nn", 1, 0.9);
  }
  --state.depth;
}

// Turns a pair into a unit name: "$" in front, with the marks ^ and ~ written as CIRC and TIL, so
// "pa~" becomes "$paTIL". A pair starting with "_" names a recording by character code: "_," asks
// for "_44".
void SpeakPair(const std::string& pair, double factor) {
  auto& state = State();
  if (!pair.empty() && pair.front() == '_') {
    if (pair.size() >= 2) SpeakDiphone("_" + std::to_string(static_cast<uint8_t>(pair[1])), state.mode, factor);
    return;
  }
  bool stressed = false;
  std::string name = "$";
  for (char c : pair) {
    if (c == '^') {
      SpeakDiphone(name + "CIRC", state.mode, factor);
      name = "$";
    } else if (c == '~') {
      SpeakDiphone(name + "TIL", state.mode, factor);
      name = "$";
    } else {
      if (IsStressedVowel(c)) {
        // Set before the unit is spoken, so that the stressed unit keeps its full length.
        state.mode = 2;
        stressed = true;
      }
      if (name.size() < kMaxPairName) name += c;
    }
  }
  if (name != "$") SpeakDiphone(name, state.mode, factor);
  // From here to the next "[" or the next DiphoneSpeak, units count as following the stress and
  // are cut.
  if (stressed) state.mode = 0;
}

// Splits a unit until SpeakPair can take the pieces. The rules are tried in order, and the fixed
// factors replace the caller's, shortening a vowel that runs on into the next piece.
void SpeakUnit(const std::string& unit, double factor) {
  const size_t n = unit.size();
  if (n == 0) return;
  if (n == 1) {
    SpeakPair(unit, factor);
    return;
  }
  // Separates a leading cluster: "pra" becomes "p" and "ra". The listed combinations are single
  // sounds and stay together.
  if (n > 2 && InC(unit[0]) && InC(unit[1]) && !unit.starts_with("dj") && !unit.starts_with("nh") &&
      !unit.starts_with("rr") && !unit.starts_with("ks") && !unit.starts_with("tch")) {
    SpeakPair(unit.substr(0, 1), 1.0);
    SpeakUnit(unit.substr(1), factor);
    return;
  }
  // Must come before the rule for a final consonant, which would break "rr" into two single r
  // sounds.
  if (n > 2 && unit.ends_with("rr")) {
    SpeakUnit(unit.substr(0, n - 2), factor);
    SpeakPair("rr", factor);
    return;
  }
  if (n > 2 && InC(unit.back())) {
    SpeakUnit(unit.substr(0, n - 1), factor);
    SpeakUnit(unit.substr(n - 1), factor);
    return;
  }
  if (InG(unit.back())) {
    const char before = unit[n - 2];
    if (InV(before) && n > 2) {
      // The vowel is spoken twice, shortened alone and then joined to its glide: "pay" becomes
      // "pa" at 0.6 and "ay".
      SpeakUnit(unit.substr(0, n - 1), 0.6);
      SpeakPair(unit.substr(n - 2), factor);
      return;
    }
    if ((before == '^' || before == '~') && n > 3) {
      // The mark moves behind the glide so that SpeakPair names the two sounds together: "pa~w"
      // becomes "pa^" at 0.6 and "aw~", which is looked up as "$awTIL".
      SpeakUnit(before == '~' ? unit.substr(0, n - 2) + "^" : unit.substr(0, n - 1), 0.6);
      SpeakPair(std::string{unit[n - 3], unit[n - 1], before}, factor);
      return;
    }
    if ((before == '^' || before == '~') && n == 3) {
      SpeakPair(std::string{unit[0], unit[2], unit[1]}, factor);
      return;
    }
    // A mark and a glide alone: spoken as written below.
  }
  // Longer units ending in s were split by the final-consonant rule, so this one handles
  // two-character units such as "as". The exception keeps "_s" whole, as it names a recording.
  if (unit != "_s" && unit.back() == 's') {
    SpeakUnit(unit.substr(0, n - 1), 0.7);
    SpeakPair("s", factor);
    return;
  }
  SpeakPair(unit, factor);
}

// Takes the next unit of the phone string from position k (0-based).
std::string TakeUnit(std::string_view phones, size_t& k, bool keepPunctuation) {
  auto& state = State();
  std::string unit;
  if (k < phones.size() && phones[k] == '[') {
    // An opening bracket starts a word, so the units up to its stressed vowel count as unstressed
    // again.
    state.mode = 1;
    ++k;
  }
  auto append = [&](char c) {
    if (unit.size() < kMaxUnit) unit += c;
  };
  bool slashEnded = false;
  while (k < phones.size() && phones[k] != ' ' && phones[k] != ']') {
    const char c = phones[k];
    if (c == '/') {
      ++k;
      // A slash is dropped from the unit and ends it only once more than 8 characters have been
      // collected.
      if (unit.size() > 8) {
        slashEnded = true;
        break;
      }
    } else if (c == '_') {
      append('_');
      ++k;
      // The character after "_" is taken as it stands, so even a space or a bracket there does not
      // end the unit.
      if (k < phones.size()) append(phones[k++]);
    } else {
      append(c);
      ++k;
    }
  }
  // Steps over the space or bracket that ended the unit; a slash that ended it has been passed
  // already. DiphoneSpeak looks back at this character to decide on a pause.
  if (!slashEnded && k < phones.size()) ++k;
  // The four marks below become silence, and the unit is returned empty so that nothing is spoken
  // for it. Other marks, and all of them when keepPunctuation is set, stay in the unit and are
  // played as recordings.
  if (!keepPunctuation && unit.size() == 2 && unit[0] == '_') {
    int pause = 0;
    switch (unit[1]) {
      case ',': pause = kCommaPause; break;
      case '.': pause = kFullStopPause; break;
      case ':': pause = kColonPause; break;
      case ';': pause = kSemicolonPause; break;
      default: break;
    }
    if (pause > 0) {
      unit.clear();
      AddSilence(pause);
    }
  }
  return unit;
}

}  // namespace

// Returns 0 on success, 1 when a directory or a database file is missing, and 2 when the rules or
// exception words do not load. The buffer comes last, so after a failed first call DiphoneSpeak
// does nothing.
int DiphoneInit(std::string_view lettersDir, std::string_view unitDir) {
  auto& state = State();
  CloseDatabase();
  if (!platform::DirectoryExists(lettersDir)) return 1;
  state.lettersDir = WithBackslash(std::string(lettersDir));
  if (!platform::DirectoryExists(unitDir)) return 1;
  state.unitDir = WithBackslash(std::string(unitDir));

  std::ifstream indexFile(platform::NativePath(state.unitDir + DiphoneDbName + ".IND"), std::ios::binary);
  if (!indexFile) return 1;
  state.index.assign(std::istreambuf_iterator<char>(indexFile), std::istreambuf_iterator<char>());
  state.data = std::fopen(platform::NativePath(state.unitDir + DiphoneDbName + ".DIF").c_str(), "rb");
  if (!state.data) {
    CloseDatabase();
    return 1;
  }

  if (!LoadTranslationRules(state.unitDir + "regras.rgr") || !LoadExceptionWords(state.unitDir + "portug.exc")) {
    return 2;
  }
  state.buffer.assign(kBufferSize, 0);
  state.fill = kHeaderSize;
  return 0;
}

void DiphoneSpeak(std::string_view phones, bool keepPunctuation) {
  auto& state = State();
  if (state.buffer.empty()) return;
  // Samples left from an earlier call are discarded, and the stress state starts afresh.
  state.fill = kHeaderSize;
  state.mode = 1;
  state.depth = 0;
  size_t k = 0;
  while (k < phones.size()) {
    const std::string unit = TakeUnit(phones, k, keepPunctuation);
    SpeakUnit(unit, 1.0);
    // The character before k is the one that ended the unit. A closing bracket brings the word
    // pause, a space does not, and nothing is added after the last unit.
    if (k < phones.size() && k >= 1 && phones[k - 1] != ' ') AddSilence(state.wordPause);
  }
  Flush();
}

// All three values are in samples and apply from the next unit on. AddSilence rounds the pause
// down to whole hundreds, so a wordPause below 100 gives none.
void DiphoneSetParams(int cut, int minimum, int wordPause) {
  auto& state = State();
  state.cut = cut;
  state.minimum = minimum;
  state.wordPause = wordPause;
}

// Releases the buffer, rules and database; speaking does nothing until DiphoneInit succeeds again.
// The sink, hook, observer and parameters are kept.
int DiphoneDone() {
  auto& state = State();
  state.buffer.clear();
  state.buffer.shrink_to_fit();
  state.fill = kHeaderSize;
  FreeTranslationRules();
  CloseDatabase();
  return 0;
}

void SetSoundSink(SoundSink sink) { State().sink = sink; }
void SetBufferHook(BufferHook hook) { State().bufferHook = hook; }

void SetLookupObserver(LookupObserver observer) { State().observer = observer; }

}  // namespace diphone
