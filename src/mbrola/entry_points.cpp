// The 23 C entry points of the renderer library, the only names it exports.
//
// Codes returned and kept for lastError_MBR: 0 none, -1 the database cannot be opened or is
// damaged, -2 a line cannot be read, -3 a diphone is missing (when missing diphones are
// errors), -4 an argument is wrong (no database, unknown sample type). In no-error mode a
// missing diphone is heard as silence and only its text is kept for lastErrorStr_MBR: the
// code stays 0, so a caller that resets on an error does not lose the rest of its text.
//
// readtype_MBR sample types: 0 signed 16-bit, 1 unsigned 8-bit, 2 mu-law, 3 A-law.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "mbrola/database.h"
#include "mbrola/mbrola_api.h"
#include "mbrola/phone_input.h"
#include "mbrola/synthesis.h"

namespace mbrola {
namespace {

constexpr int kNoError = 0;
constexpr int kDatabaseError = -1;
constexpr int kLineError = -2;
constexpr int kMissingDiphone = -3;
constexpr int kArgumentError = -4;
constexpr const char* kVersion = "kalimo-mbrola 1.0";

// State shared by all entry points. init_MBR and close_MBR replace it whole, no-error mode and
// parser included; reset_MBR clears only the pending text and the error.
struct EntryState {
  std::string pendingText;  // text written after the last complete line
  int errorCode = kNoError;
  std::string errorText;
  bool noError = false;
  void* parser = nullptr;
  PhoneLine line;
};

EntryState entry;

void SetError(int code, const std::string& text) {
  entry.errorCode = code;
  entry.errorText = text;
}

// A warning of the synthesis (a missing diphone in no-error mode) only leaves its text.
void Note(const std::string& warning) {
  // The code is left alone, and an empty warning does not wipe an earlier text.
  if (!warning.empty()) entry.errorText = warning;
}

// Parses one line into entry.line and passes it to the synthesis. Each false return has set the
// error first, which write_MBR and flush_MBR rely on when they return entry.errorCode.
bool HandleLine(std::string_view text) {
  std::string error, warning;
  bool ok = true;
  switch (ParsePhoneLine(text, entry.line, error)) {
    case LineKind::kNothing:
      break;
    case LineKind::kFlush:
      ok = SynthFlush(error, warning);
      break;
    case LineKind::kPhone:
      // In no-error mode an unknown phone goes on to the synthesis instead of ending here.
      if (!KnowsPhone(entry.line.name) && !entry.noError) {
        SetError(kMissingDiphone, "Unknown phone " + entry.line.name);
        return false;
      }
      ok = SynthAddPhone(entry.line, error, warning);
      break;
    case LineKind::kError:
      SetError(kLineError, error);
      return false;
  }
  // Noted before the error is set, so that an error's text replaces the warning's.
  Note(warning);
  if (!ok) SetError(kMissingDiphone, error);
  return ok;
}

// Copies at most size - 1 bytes and ends them with a zero byte that the result does not count:
// "kalimo" into a buffer of 4 gives "kal" and 3.
int CopyText(const std::string& text, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  const int n = std::min(static_cast<int>(text.size()), size - 1);
  std::memcpy(buffer, text.data(), static_cast<size_t>(n));
  buffer[n] = '\0';
  return n;
}

// The clip plus the bias is 32767, so the sum stays within 15 bits. The exponent is the place of
// the highest set bit, the mantissa the four bits below it, and the whole byte is inverted. 1000
// becomes 1132, exponent 3, mantissa 1, byte 0xCE; 0 gives 0xFF.
uint8_t MuLaw(int16_t sample) {
  constexpr int kBias = 0x84, kClip = 32635;
  int value = sample;
  const int sign = value < 0 ? 0x80 : 0;
  if (sign) value = -value;
  value = std::min(value, kClip) + kBias;
  int exponent = 7;
  for (int mask = 0x4000; exponent > 0 && !(value & mask); mask >>= 1) --exponent;
  const int mantissa = (value >> (exponent + 3)) & 0x0F;
  return static_cast<uint8_t>(~(sign | (exponent << 4) | mantissa));
}

// Negative samples are mapped by -value - 1, so -1 becomes 0 and -32768 becomes 32767. Exponents 0
// and 1 share the same step, hence the shift by one for exponent 0. 1000 becomes 125, exponent 2,
// mantissa 15, and 0xAF with its alternate bits flipped is 0xFA.
uint8_t ALaw(int16_t sample) {
  int value = sample;
  const int sign = value >= 0 ? 0x80 : 0;
  if (!sign) value = -value - 1;
  value = std::min(value, 32767) >> 3;  // 13-bit magnitude
  int exponent = 0;
  for (int v = value >> 5; v && exponent < 7; v >>= 1) ++exponent;
  const int mantissa = exponent ? (value >> exponent) & 0x0F : (value >> 1) & 0x0F;
  return static_cast<uint8_t>((sign | (exponent << 4) | mantissa) ^ 0x55);
}

// What a parser built with the init_Phone family holds.
struct BuiltPhone {
  PhoneLine line;
};

}  // namespace
}  // namespace mbrola

using namespace mbrola;

// C linkage keeps the names unmangled, and default visibility exports them even when the library
// is built with hidden symbols.
#define MBROLA_EXPORT extern "C" __attribute__((visibility("default")))

// Pending speech, text, errors and no-error mode are dropped first, so setNoError_MBR has to be
// called after this. A null name returns before LoadDatabase, and a database loaded earlier then
// stays loaded.
MBROLA_EXPORT int init_MBR(char* database) {
  SynthReset();
  entry = EntryState{};
  if (!database) {
    SetError(kArgumentError, "No database named");
    return kArgumentError;
  }
  std::string error;
  if (!LoadDatabase(database, error)) {
    SetError(kDatabaseError, error);
    return kDatabaseError;
  }
  SynthSetRate(DatabaseSampleRate());
  SynthSetVolume(1.0f);
  SynthSetMissingDiphonesAreErrors(true);
  return 0;
}

MBROLA_EXPORT int init_rename_MBR(char* database, char* renames, char* clones) {
  const int result = init_MBR(database);
  if (result < 0) return result;
  // Has to follow the load, which clears all names. When the pairs are refused the database stays
  // loaded under its own names.
  if (!ApplyPhoneNames(renames ? renames : "", clones ? clones : "")) {
    SetError(kArgumentError, "Phone renames and clones come in pairs");
    return kArgumentError;
  }
  return 0;
}

// Text may arrive in pieces: "_ 5" and then "0\n" make the single line "_ 50". A failing line does
// not stop those after it; the result is 1, or the code of the last line that failed.
MBROLA_EXPORT int write_MBR(char* text) {
  if (!DatabaseLoaded()) {
    SetError(kArgumentError, "No database loaded");
    return kArgumentError;
  }
  if (!text) return 0;
  entry.pendingText += text;
  bool ok = true;
  size_t start = 0;
  for (size_t end; (end = entry.pendingText.find('\n', start)) != std::string::npos; start = end + 1) {
    if (!HandleLine(std::string_view(entry.pendingText).substr(start, end - start))) ok = false;
  }
  // Erased only after the loop, since the lines handed on are views into this text. What remains
  // is the unfinished last line.
  entry.pendingText.erase(0, start);
  return ok ? 1 : entry.errorCode;
}

MBROLA_EXPORT int flush_MBR() {
  if (!DatabaseLoaded()) return kArgumentError;
  bool ok = true;
  // A last line without a line end is handled here, before the synthesis is flushed, so that its
  // phone is part of the flushed speech.
  if (!entry.pendingText.empty()) {
    ok = HandleLine(entry.pendingText);
    entry.pendingText.clear();
  }
  std::string error, warning;
  if (!SynthFlush(error, warning)) {
    SetError(kMissingDiphone, error);
    ok = false;
  }
  Note(warning);
  return ok ? 1 : entry.errorCode;
}

MBROLA_EXPORT int read_MBR(short* buffer, int wanted) { return SynthRead(buffer, wanted); }

// Counts are in samples for each type, and fewer than wanted come back when the synthesis runs
// out. An unknown type is refused before anything is read, so no sound is lost by it.
MBROLA_EXPORT int readtype_MBR(void* buffer, int wanted, int type) {
  if (!buffer || wanted <= 0) return 0;
  if (type == 0) return SynthRead(static_cast<int16_t*>(buffer), wanted);
  if (type < 0 || type > 3) {
    SetError(kArgumentError, "Unknown sample type " + std::to_string(type));
    return kArgumentError;
  }
  auto* bytes = static_cast<uint8_t*>(buffer);
  int16_t chunk[512];
  int done = 0;
  while (done < wanted) {
    const int n = SynthRead(chunk, std::min(wanted - done, 512));
    if (n == 0) break;
    for (int i = 0; i < n; ++i) {
      const int16_t s = chunk[i];
      // The high byte moved to an unsigned range: -32768 gives 0, 0 gives 128 and 32767 gives 255.
      bytes[done + i] = type == 1   ? static_cast<uint8_t>((s >> 8) + 128)
                        : type == 2 ? MuLaw(s)
                                    : ALaw(s);
    }
    done += n;
  }
  return done;
}

MBROLA_EXPORT void close_MBR() {
  // The synthesis is emptied before the database goes, because diphones are bare pointers into its
  // samples.
  SynthReset();
  UnloadDatabase();
  entry = EntryState{};
}

// The database, its renames and clones, no-error mode and the parser stay.
MBROLA_EXPORT void reset_MBR() {
  SynthReset();
  entry.pendingText.clear();
  entry.errorCode = kNoError;
  entry.errorText.clear();
}

MBROLA_EXPORT int lastError_MBR() { return entry.errorCode; }

MBROLA_EXPORT int lastErrorStr_MBR(char* buffer, int size) { return CopyText(entry.errorText, buffer, size); }

// The mode is kept twice, with opposite sense: entry.noError decides about unknown phones in
// HandleLine, the synthesis flag about missing diphones. Both have to change together.
MBROLA_EXPORT void setNoError_MBR(int flag) {
  entry.noError = flag != 0;
  SynthSetMissingDiphonesAreErrors(!entry.noError);
}

MBROLA_EXPORT int getNoError_MBR() { return entry.noError ? 1 : 0; }

// A rate out of range is ignored and the current one stays. init_MBR sets the database's own rate
// again, so a chosen rate has to be set after it.
MBROLA_EXPORT void setFreq_MBR(int frequency) {
  if (frequency >= 1000 && frequency <= 96000) SynthSetRate(static_cast<uint32_t>(frequency));
}

MBROLA_EXPORT int getFreq_MBR() { return static_cast<int>(SynthRate()); }

MBROLA_EXPORT void setVolumeRatio_MBR(float ratio) { SynthSetVolume(ratio); }

MBROLA_EXPORT float getVolumeRatio_MBR() { return SynthVolume(); }

MBROLA_EXPORT int getVersion_MBR(char* buffer, int size) { return CopyText(kVersion, buffer, size); }

// Only index 0 has a text; any other index, or no database, gives an empty string and 0.
MBROLA_EXPORT int getDatabaseInfo_MBR(char* buffer, int size, int index) {
  if (index != 0 || !DatabaseLoaded()) return CopyText("", buffer, size);
  return CopyText(DatabaseInfo(), buffer, size);
}

// Only the phone-line reader is built in: another parser is remembered, not used.
MBROLA_EXPORT void setParser_MBR(void* parser) { entry.parser = parser; }

// The caller owns the result and releases it with close_Phone. A null name becomes "_", and a
// duration that is not finite becomes 0.
MBROLA_EXPORT void* init_Phone(char* name, float milliseconds) {
  auto* phone = new BuiltPhone;
  phone->line.name = name ? name : "_";
  phone->line.milliseconds = std::isfinite(milliseconds) ? std::clamp<double>(milliseconds, 0, kLongestPhoneMs) : 0;
  return phone;
}

// Clears the pitch targets only; name and duration stay.
MBROLA_EXPORT void reset_Phone(void* phone) {
  if (phone) static_cast<BuiltPhone*>(phone)->line.targets.clear();
}

MBROLA_EXPORT void close_Phone(void* phone) { delete static_cast<BuiltPhone*>(phone); }

// Targets are kept in the order of the calls, unsorted. A percent out of range is moved to the
// nearest end, 120 to 100, but a pitch that is not positive drops the target, as does a full list.
MBROLA_EXPORT void appendf0_Phone(void* phone, float percent, float hertz) {
  if (!phone || !std::isfinite(percent) || !std::isfinite(hertz) || hertz <= 0) return;
  auto& targets = static_cast<BuiltPhone*>(phone)->line.targets;
  if (targets.size() < kMostPitchTargets) targets.push_back({std::clamp<double>(percent, 0, 100), hertz});
}
