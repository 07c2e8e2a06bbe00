// UTF-8 to the program's Windows-1252 text, saying what the code page lacks.
#include "platform/spoken_text.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <unordered_map>

#include "platform/paths.h"
#include "platform/text_encoding.h"

namespace platform {
namespace {

struct SymbolNames {
  std::string path;  // empty: DataDir() + "simbolos.txt"
  bool loaded = false;
  std::unordered_map<std::string, std::string> names;  // UTF-8 sequence -> Windows-1252 name
  size_t longestKey = 0;                               // in bytes
};
SymbolNames symbols;

const SymbolNames& Symbols() {
  if (symbols.loaded) return symbols;
  symbols.loaded = true;
  std::ifstream file(symbols.path.empty() ? DataDir() + "simbolos.txt" : symbols.path, std::ios::binary);
  std::string line;
  while (std::getline(file, line)) {
    const size_t tab = line.find('\t');
    if (tab == 0 || tab == std::string::npos || tab + 1 >= line.size()) continue;
    std::string key = line.substr(0, tab);
    symbols.longestKey = std::max(symbols.longestKey, key.size());
    symbols.names.emplace(std::move(key), Utf8ToCp1252(std::string_view(line).substr(tab + 1)));
  }
  return symbols;
}

// The Windows-1252 byte of a code point, or 0 when the code page lacks it.
char Cp1252Byte(UChar32 cp) {
  if (cp > 0 && cp < 0x80) return static_cast<char>(cp);
  if (cp >= 0xA0 && cp <= 0xFF) return static_cast<char>(cp);
  for (unsigned c = 0x80; c < 0xA0; ++c) {
    if (Cp1252ToUnicode(static_cast<unsigned char>(c)) == static_cast<char32_t>(cp) && !(cp >= 0x80 && cp < 0xA0)) {
      return static_cast<char>(c);
    }
  }
  return 0;
}

constexpr UChar32 kPresentationSelector = 0xFE0F;

bool IsForeignScript(UScriptCode script) {
  return script != USCRIPT_COMMON && script != USCRIPT_INHERITED && script != USCRIPT_LATIN &&
         script != USCRIPT_UNKNOWN && script != USCRIPT_INVALID_CODE;
}

// Scripts written together are one run: Chinese characters and kana make Japanese.
UScriptCode ScriptGroup(UScriptCode script) {
  return script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA ? USCRIPT_HAN : script;
}

const char* ScriptName(UScriptCode group, bool kana) {
  switch (group) {
    case USCRIPT_CYRILLIC: return "cir\xEDlico";
    case USCRIPT_GREEK: return "grego";
    case USCRIPT_ARABIC: return "\xE1rabe";
    case USCRIPT_HEBREW: return "hebraico";
    case USCRIPT_HAN: return kana ? "japon\xEAs" : "chin\xEAs";
    case USCRIPT_HANGUL: return "coreano";
    case USCRIPT_THAI: return "tailand\xEAs";
    case USCRIPT_DEVANAGARI: return "devan\xE1gari";
    case USCRIPT_BENGALI: return "bengali";
    case USCRIPT_TAMIL: return "t\xE2mil";
    case USCRIPT_ARMENIAN: return "arm\xEAnio";
    case USCRIPT_GEORGIAN: return "georgiano";
    case USCRIPT_ETHIOPIC: return "et\xEDope";
    default: return "outra escrita";
  }
}

UScriptCode ScriptOf(UChar32 cp) {
  UErrorCode error = U_ZERO_ERROR;
  const UScriptCode script = uscript_getScript(cp, &error);
  return U_FAILURE(error) ? USCRIPT_UNKNOWN : script;
}

// Latin letters without a decomposition, by the letter under the stroke or the dot.
char PlainLatinLetter(UChar32 cp) {
  static constexpr std::array<std::pair<UChar32, char>, 14> kLetters = {{{0x0141, 'L'}, {0x0142, 'l'},
                                                                         {0x0110, 'D'}, {0x0111, 'd'},
                                                                         {0x0126, 'H'}, {0x0127, 'h'},
                                                                         {0x0131, 'i'}, {0x0166, 'T'},
                                                                         {0x0167, 't'}, {0x014A, 'N'},
                                                                         {0x014B, 'n'}, {0x0259, 'e'},
                                                                         {0x025B, 'e'}, {0x0254, 'o'}}};
  for (const auto& [letter, plain] : kLetters) {
    if (letter == cp) return plain;
  }
  return 0;
}

// The compatibility decomposition's characters that Windows-1252 has, marks left out: "ş"
// gives "s", "ﬁ" gives "fi", a full-width "！" gives "!".
std::string DecomposedBytes(UChar32 cp) {
  UErrorCode error = U_ZERO_ERROR;
  const UNormalizer2* nfkd = unorm2_getNFKDInstance(&error);
  if (U_FAILURE(error)) return {};
  UChar buffer[32];
  const int32_t length = unorm2_getDecomposition(nfkd, cp, buffer, 32, &error);
  if (U_FAILURE(error) || length <= 0) return {};
  std::string out;
  for (int32_t i = 0; i < length;) {
    UChar32 part;
    U16_NEXT(buffer, i, length, part);
    if (u_charType(part) == U_NON_SPACING_MARK) continue;
    const char byte = Cp1252Byte(part);
    if (byte == 0) return {};
    out += byte;
  }
  return out;
}

// A mark after a letter: the letter and the mark as one Windows-1252 letter when there is one
// ("e" and U+0301 give "é"); else the mark is left out.
void JoinMark(std::string& out, UChar32 mark) {
  if (out.empty()) return;
  UErrorCode error = U_ZERO_ERROR;
  const UNormalizer2* nfc = unorm2_getNFCInstance(&error);
  if (U_FAILURE(error)) return;
  const UChar32 base = static_cast<UChar32>(Cp1252ToUnicode(static_cast<unsigned char>(out.back())));
  const UChar32 joined = unorm2_composePair(nfc, base, mark);
  const char byte = joined > 0 ? Cp1252Byte(joined) : 0;
  if (byte != 0) out.back() = byte;
}

// Words said for a character stand apart from the letters around them, but a mark after them
// follows directly ("texto em cirílico, Rússia").
void AppendWords(std::string& out, std::string_view words, std::string_view text, size_t after) {
  if (!out.empty() && out.back() != ' ') out += ' ';
  out.append(words);
  const char next = after < text.size() ? text[after] : ' ';
  if (next != ' ' && !std::ispunct(static_cast<unsigned char>(next))) out += ' ';
}

// The longest named sequence at pos (presentation selectors passed over); its name and the
// position after it, or nullptr.
const std::string* FindSymbol(std::string_view text, size_t& pos) {
  const SymbolNames& table = Symbols();
  if (table.names.empty()) return nullptr;
  std::string key;
  std::array<std::pair<size_t, size_t>, 16> ends{};  // (key size, text position) at each code point
  size_t count = 0;
  size_t i = pos;
  while (i < text.size() && count < ends.size()) {
    UChar32 cp;
    const size_t start = i;
    U8_NEXT(text.data(), i, text.size(), cp);
    if (cp < 0) break;
    if (cp != kPresentationSelector) key.append(text.substr(start, i - start));
    if (key.size() > table.longestKey) break;
    ends[count++] = {key.size(), i};
  }
  for (size_t n = count; n > 0; --n) {
    const auto found = table.names.find(key.substr(0, ends[n - 1].first));
    if (found != table.names.end()) {
      pos = ends[n - 1].second;
      return &found->second;
    }
  }
  return nullptr;
}

}  // namespace

void SetSymbolNamesFile(const std::string& path) {
  symbols = SymbolNames{};
  symbols.path = path;
}

std::string Utf8ToSpokenCp1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++pos;
      continue;
    }
    size_t next = pos;
    UChar32 cp;
    U8_NEXT(text.data(), next, text.size(), cp);
    if (cp < 0) {  // a malformed byte says nothing
      pos = next;
      continue;
    }
    if (const char byte = Cp1252Byte(cp)) {
      out += byte;
      pos = next;
      continue;
    }
    // Spaces, dashes and quotation marks of other shapes read as the code page's own.
    const int8_t type = u_charType(cp);
    const char plainMark = type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR ? ' '
                           : type == U_DASH_PUNCTUATION                                                        ? '-'
                           : type == U_INITIAL_PUNCTUATION || type == U_FINAL_PUNCTUATION                      ? '"'
                                                                                                               : '\0';
    if (plainMark != '\0') {
      out += plainMark;
      pos = next;
      continue;
    }
    size_t after = pos;
    if (const std::string* name = FindSymbol(text, after)) {
      AppendWords(out, *name, text, after);
      pos = after;
      continue;
    }
    const UScriptCode script = ScriptOf(cp);
    if (IsForeignScript(script) && u_isalpha(cp)) {
      // The run goes on over spaces and marks while the same script follows.
      const UScriptCode group = ScriptGroup(script);
      bool kana = script != USCRIPT_HAN && group == USCRIPT_HAN;
      size_t runEnd = next;
      size_t scan = next;
      while (scan < text.size()) {
        UChar32 d;
        size_t step = scan;
        U8_NEXT(text.data(), step, text.size(), d);
        if (d < 0) break;
        const UScriptCode s = ScriptOf(d);
        if (ScriptGroup(s) == group) {
          kana = kana || s != USCRIPT_HAN;
          runEnd = step;
        } else if (!((s == USCRIPT_COMMON || s == USCRIPT_INHERITED) && !u_isalnum(d))) {
          break;
        }
        scan = step;
      }
      AppendWords(out, std::string("texto em ") + ScriptName(group, kana), text, runEnd);
      pos = runEnd;
      continue;
    }
    pos = next;
    if (type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK) {
      JoinMark(out, cp);
    } else if (type == U_FORMAT_CHAR || type == U_CONTROL_CHAR || cp == kPresentationSelector ||
               (cp >= 0xFE00 && cp <= 0xFE0F)) {
      // joiners, direction marks and selectors say nothing
    } else if (const std::string plain = DecomposedBytes(cp); !plain.empty()) {
      out += plain;
    } else if (const char letter = PlainLatinLetter(cp)) {
      out += letter;
    } else if (u_isalpha(cp)) {
      AppendWords(out, "letra", text, pos);
    } else if (type != U_UNASSIGNED && type != U_PRIVATE_USE_CHAR && type != U_SURROGATE) {
      AppendWords(out, "s\xEDmbolo", text, pos);
    }
  }
  return out;
}

}  // namespace platform
