/*
 * Reads a diphone file into one process-wide state and answers phone-pair lookups from it.
 * LoadDatabase parses and checks everything in a local state, moves it into the shared one after
 * the last check, and then builds the lookup table, whose entries point into the shared samples
 * and marks. Names pass through Resolve, which applies the renames and clones of ApplyPhoneNames;
 * loading clears those, so they have to be applied after it. A pointer from FindDiphone is good
 * only until the next load or unload.
 */
#include "mbrola/database.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <unordered_map>
#include <vector>

namespace mbrola {
namespace {

// The diphones hold bare pointers into samples and marks, so neither vector may change once the
// table is filled.
struct DatabaseState {
  bool loaded = false;
  uint32_t sampleRate = 16000;
  uint16_t defaultPitch = 120;
  std::string info;
  std::vector<int16_t> samples;
  std::vector<PitchMark> marks;
  std::unordered_map<std::string, Diphone> diphones;  // "left-right", lower case
  std::map<std::string, std::string> inputNames;      // name the input uses -> name in the database
  std::map<std::string, bool> hiddenNames;            // renamed away
};

DatabaseState db;

// Changes ASCII letters only; other bytes stay as they are, so accented letters in names must
// match byte for byte.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A bounds-checked reader over the file's bytes.
struct Reader {
  const std::string& bytes;
  size_t at = 0;
  bool ok = true;
  // Lowest byte first: 80 3E 00 00 gives 16000. A read past the end returns 0, leaves the position
  // alone and clears ok for good, so callers can read several fields and test ok once.
  uint32_t Take(int count) {
    if (at + static_cast<size_t>(count) > bytes.size()) {
      ok = false;
      return 0;
    }
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    at += static_cast<size_t>(count);
    return value;
  }
  std::string Text(size_t count) {
    if (at + count > bytes.size()) {
      ok = false;
      return {};
    }
    std::string text = bytes.substr(at, count);
    at += count;
    return text;
  }
};

// Empty means the name was renamed away. The input names are asked first, so after the renames "a
// b b a" both names still work, swapped. The result is not resolved a second time.
std::string Resolve(std::string_view name) {
  std::string key = Lower(name);
  auto it = db.inputNames.find(key);
  if (it != db.inputNames.end()) return it->second;
  if (db.hiddenNames.count(key)) return std::string();
  return key;
}

std::vector<std::string> Words(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(Lower(word));
  return words;
}

}  // namespace

bool LoadDatabase(const std::string& path, std::string& error) {
  // Done before the file is opened, so a failed load also leaves the previous database unloaded.
  UnloadDatabase();
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "Cannot open the database " + path;
    return false;
  }
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  Reader in{bytes};
  // The magic ends in a zero byte, so the comparison string needs its explicit length.
  if (in.Text(sizeof(kDatabaseMagic)) != std::string(kDatabaseMagic, sizeof(kDatabaseMagic))) {
    error = "Not a diphone database: " + path;
    return false;
  }
  DatabaseState loaded;
  loaded.sampleRate = in.Take(4);
  const uint32_t diphoneCount = in.Take(4);
  const uint32_t markCount = in.Take(4);
  const uint32_t sampleCount = in.Take(4);
  loaded.defaultPitch = static_cast<uint16_t>(in.Take(2));
  loaded.info = in.Text(in.Take(2));
  // Every count must fit in the file before anything is reserved for it.
  const size_t room = bytes.size();
  // The divisors are the smallest sizes of one entry: 22 bytes for a diphone with empty names, 8
  // for a mark, 2 for a sample. A file of 1000 bytes can thus claim at most 45 diphones.
  if (!in.ok || loaded.sampleRate < 8000 || loaded.sampleRate > 48000 || loaded.defaultPitch < 40 ||
      loaded.defaultPitch > 600 || diphoneCount > room / 22 || markCount > room / 8 || sampleCount > room / 2) {
    error = "Damaged database header: " + path;
    return false;
  }
  struct Record {
    std::string left, right;
    uint32_t firstSample, length, boundary, firstMark, markCount;
  };
  std::vector<Record> records;
  records.reserve(diphoneCount);
  for (uint32_t i = 0; i < diphoneCount && in.ok; ++i) {
    Record r;
    r.left = Lower(in.Text(in.Take(1)));
    r.right = Lower(in.Text(in.Take(1)));
    r.firstSample = in.Take(4);
    r.length = in.Take(4);
    r.boundary = in.Take(4);
    r.firstMark = in.Take(4);
    r.markCount = in.Take(4);
    records.push_back(r);
  }
  loaded.marks.resize(markCount);
  for (PitchMark& m : loaded.marks) {
    m.position = in.Take(4);
    m.period = static_cast<uint16_t>(in.Take(2));
    m.voiced = in.Take(1) != 0;
    in.Take(1);
  }
  // Also catches a diphone or mark that ran out above. The subtraction cannot wrap, because the
  // reader never moves past the end.
  if (!in.ok || bytes.size() - in.at < static_cast<size_t>(sampleCount) * 2) {
    error = "Database cut short: " + path;
    return false;
  }
  loaded.samples.resize(sampleCount);
  std::memcpy(loaded.samples.data(), bytes.data() + in.at, static_cast<size_t>(sampleCount) * 2);
  // The copied bytes are little-endian; putting each value together from its two bytes gives the
  // right number on a machine of either byte order.
  for (int16_t& s : loaded.samples) {
    const auto u = static_cast<uint16_t>(s);
    const auto* b = reinterpret_cast<const uint8_t*>(&u);
    s = static_cast<int16_t>(b[0] | (b[1] << 8));
  }
  for (const Record& r : records) {
    // Each start is checked before it is subtracted, so nothing wraps: with 100 samples and a
    // start of 90, the length may be at most 10.
    const bool fits = r.left.size() && r.right.size() && r.firstSample <= sampleCount &&
                      r.length <= sampleCount - r.firstSample && r.boundary <= r.length && r.firstMark <= markCount &&
                      r.markCount <= markCount - r.firstMark;
    if (!fits) {
      error = "Damaged diphone " + r.left + "-" + r.right + " in " + path;
      return false;
    }
    for (uint32_t k = 0; k < r.markCount; ++k) {
      const PitchMark& m = loaded.marks[r.firstMark + k];
      // Positions count from the diphone's start and must rise strictly.
      if (m.position >= r.length || m.period == 0 || (k > 0 && m.position <= loaded.marks[r.firstMark + k - 1].position)) {
        error = "Damaged pitch marks of " + r.left + "-" + r.right + " in " + path;
        return false;
      }
    }
  }
  // Moved before the table is built, so that the pointers are taken from the vectors that stay. Of
  // two records for the same pair, the later one wins.
  db = std::move(loaded);
  for (const Record& r : records) {
    db.diphones[r.left + "-" + r.right] =
        Diphone{db.samples.data() + r.firstSample, r.length, r.boundary, db.marks.data() + r.firstMark, r.markCount};
  }
  db.loaded = true;
  return true;
}

void UnloadDatabase() { db = DatabaseState{}; }

bool DatabaseLoaded() { return db.loaded; }

bool ApplyPhoneNames(std::string_view renames, std::string_view clones) {
  const std::vector<std::string> renamed = Words(renames);
  const std::vector<std::string> cloned = Words(clones);
  // Both texts are checked before either is applied, so a refusal changes no names.
  if (renamed.size() % 2 || cloned.size() % 2) return false;
  for (size_t i = 0; i < renamed.size(); i += 2) {
    db.hiddenNames[renamed[i]] = true;
    db.inputNames[renamed[i + 1]] = renamed[i];
  }
  // Clones name the database's phone directly: renames "a b" with clones "a c" make b and c both
  // reach a, while a itself is hidden. A clone replaces a rename that gave the same new name.
  for (size_t i = 0; i < cloned.size(); i += 2) db.inputNames[cloned[i + 1]] = cloned[i];
  return true;
}

const Diphone* FindDiphone(std::string_view left, std::string_view right) {
  if (!db.loaded) return nullptr;
  const std::string l = Resolve(left), r = Resolve(right);
  if (l.empty() || r.empty()) return nullptr;
  auto it = db.diphones.find(l + "-" + r);
  return it == db.diphones.end() ? nullptr : &it->second;
}

// A phone is known when some diphone has it on the left. The hyphen in the prefix keeps "a" from
// matching "ab-c". This walks the table, unlike the hashed lookup of FindDiphone.
bool KnowsPhone(std::string_view name) {
  const std::string key = Resolve(name);
  if (key.empty()) return false;
  for (const auto& [pair, diphone] : db.diphones) {
    if (pair.starts_with(key + "-")) return true;
  }
  return false;
}

uint32_t DatabaseSampleRate() { return db.sampleRate; }
uint16_t DatabaseDefaultPitch() { return db.defaultPitch; }
const std::string& DatabaseInfo() { return db.info; }

}  // namespace mbrola
