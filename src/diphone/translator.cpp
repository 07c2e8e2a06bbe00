// Letter-to-sound translation: prepared text, words, exception words, stress, rewrite rules.
#include "diphone/translator.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <utility>
#include <vector>

#include "console/text.h"
#include "platform/paths.h"

namespace diphone {
namespace {

constexpr size_t kMaxExceptions = 15000;
constexpr size_t kMaxWordLength = 256;
constexpr size_t kMaxExceptionLine = 255;
constexpr size_t kContextLength = 5;
constexpr size_t kResultLength = 11;
constexpr int kFirstListCode = 32;
constexpr int kListCount = 64;  // codes 32 ... 95
constexpr char kUnconvertible = '\x01';

struct TranslationRule {
  std::string left;
  std::string centre;
  std::string right;
  std::string result;
};

struct ExceptionWord {
  std::string word;
  std::string replacement;
};

struct TranslatorState {
  std::array<std::vector<TranslationRule>, kListCount> ruleLists;
  std::vector<ExceptionWord> exceptions;
  // The word in progress.
  std::string word;
  int vowelCount = 0;
  bool accentFlag = false;
};

TranslatorState& State() {
  static TranslatorState state;
  return state;
}

bool IsVowel(char c) {
  switch (c) {
    case 'a': case 'e': case 'i': case 'o': case 'u':
    case 'A': case 'E': case 'I': case 'O': case 'U':
      return true;
    default:
      return false;
  }
}

bool IsConsonant(char c) {
  return ((c >= 'B' && c <= 'Z') || (c >= 'b' && c <= 'z')) && !IsVowel(c);
}

bool IsLetter(char c) { return IsVowel(c) || IsConsonant(c); }

bool IsAccentMark(char c) { return c == '"' || c == '\'' || c == '^' || c == '`' || c == '~'; }

bool IsVowelOrMark(char c) { return IsVowel(c) || IsAccentMark(c); }

bool IsAO(char c) { return c == 'a' || c == 'o' || c == 'A' || c == 'O'; }

// Replacement of the input codes 128 ... 255 in the prepared text; nullptr gives nothing.
const char* HighCharacterPiece(uint8_t code) {
  switch (code) {
    case 128: case 135: case 199: case 231: return "ss";
    case 129: case 154: return "u\"";
    case 130: case 144: case 201: case 233: return "e'";
    case 131: case 194: case 226: return "a^";
    case 132: case 142: case 195: case 196: case 227: case 228: return "a~";
    case 133: case 192: case 224: return "a`";
    case 134: case 143: case 160: case 193: case 225: return "a'";
    case 136: case 202: case 234: return "e^";
    case 137: case 203: case 235: return "e\"";
    case 138: case 200: case 232: return "e`";
    case 139: case 207: case 239: return "i\"";
    case 140: case 206: case 238: return "i^";
    case 141: case 204: case 236: return "i`";
    case 145: case 198: case 230: return "ae";
    case 146: return "-";
    case 147: case 212: case 244: return "o^";
    case 148: case 153: case 213: case 245: return "o~";
    case 149: case 210: case 214: case 242: case 246: return "o`";
    case 150: case 219: case 251: return "u^";
    case 151: case 217: case 249: return "u`";
    case 152: return "y-";
    case 161: case 205: case 237: return "i'";
    case 162: case 211: case 243: return "o'";
    case 163: case 218: case 250: return "u'";
    case 164: case 165: case 209: case 241: return "nh";
    case 167: return "\xA7";
    case 168: case 191: return "?";
    case 171: return "\xAA";
    case 173: return "!";
    case 174: case 175: return "\"";
    case 187: return "\xBA";
    case 197: case 229: return "a";
    case 215: case 247: return "x";
    case 216: case 248: return "0";
    case 220: case 252: return "u";
    default: return nullptr;
  }
}

std::string StripLineEnd(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Splits LEFT(CENTRE)RIGHT=RESULT| into its fields, each cut to its length.
TranslationRule ParseRule(const std::string& line) {
  TranslationRule rule;
  size_t open = line.find('(');
  rule.left = line.substr(0, std::min(open, line.size())).substr(0, kContextLength);
  if (open == std::string::npos) return rule;
  size_t close = line.find(')', open + 1);
  rule.centre = line.substr(open + 1, (close == std::string::npos ? line.size() : close) - open - 1)
                    .substr(0, kContextLength);
  if (close == std::string::npos) return rule;
  size_t equals = line.find('=', close + 1);
  rule.right = line.substr(close + 1, (equals == std::string::npos ? line.size() : equals) - close - 1)
                   .substr(0, kContextLength);
  if (equals == std::string::npos) return rule;
  size_t bar = line.find('|', equals + 1);
  rule.result = line.substr(equals + 1, (bar == std::string::npos ? line.size() : bar) - equals - 1)
                    .substr(0, kResultLength);
  return rule;
}

const ExceptionWord* FindException(const std::string& word) {
  const auto& list = State().exceptions;
  auto found = std::lower_bound(list.begin(), list.end(), word,
                                [](const ExceptionWord& entry, const std::string& key) { return entry.word < key; });
  if (found != list.end() && found->word == word) return &*found;
  return nullptr;
}

// Takes the next word of the prepared text from position k (0-based) into the word buffer.
bool TakeWord(const std::string& prepared, size_t& k) {
  auto& state = State();
  while (k < prepared.size() && prepared[k] == ' ') ++k;
  if (k >= prepared.size()) return false;
  state.word.clear();
  state.vowelCount = 0;
  state.accentFlag = false;
  char c = console::LowerAscii(prepared[k]);
  if (!IsLetter(c)) {
    state.word.assign(1, c);
    ++k;
    return true;
  }
  for (;;) {
    state.word += c;
    if (IsVowel(c)) ++state.vowelCount;
    ++k;
    if (k >= prepared.size()) break;
    c = console::LowerAscii(prepared[k]);
    if (IsAccentMark(c) && c != '"') state.accentFlag = true;
    if (!IsLetter(c) && !IsAccentMark(c)) break;
    // Longer runs go on as the next word.
    if (state.word.size() >= kMaxWordLength) break;
  }
  return true;
}

// Replaces the word by its exception entry, found as written or after taking final s and m off.
void ApplyException(std::string& word) {
  std::string suffix;
  std::string w = word;
  for (;;) {
    if (const ExceptionWord* entry = FindException(w)) {
      w = entry->replacement;
      break;
    }
    if (!w.empty() && (w.back() == 's' || w.back() == 'm')) {
      suffix.insert(suffix.begin(), w.back());
      w.pop_back();
      if (!w.empty()) continue;
    }
    break;
  }
  word = w + suffix;
}

// Upper-cases the stressed vowel by the Portuguese stress rules, scanning from the end.
void MarkStress(std::string& word, int vowelCount, bool accentFlag) {
  if (accentFlag || vowelCount == 0) return;
  if (vowelCount == 1 && (word.empty() || word.back() != 'l')) return;
  const int length = static_cast<int>(word.size());
  // Positions are 1-based as in the state table; outside the word there is no character.
  auto at = [&](int p) -> char { return (p >= 1 && p <= length) ? word[static_cast<size_t>(p - 1)] : '\0'; };
  auto stress = [&](int p) {
    if (p >= 1 && p <= length) word[static_cast<size_t>(p - 1)] = console::UpperAscii(word[static_cast<size_t>(p - 1)]);
  };
  int s = 0;
  for (int p = length; p >= 1; --p) {
    const char c = at(p);
    switch (s) {
      case 6: stress(p + 1); return;
      case 7: stress(p + 2); return;
      case 0:
        if (c == 'a' || c == 'e' || c == 'o') s = 5;
        else if (c == 'i' || c == 'u') s = 3;
        else if (c == 'l' || c == 'n' || c == 'r' || c == 'x' || c == 'z') s = 1;
        else if (c == 'm') s = 2;
        else if (c == 's') s = 4;
        break;
      case 1:
        if (IsVowel(c)) s = 6;
        break;
      case 2:
        if (c == 'a' || c == 'e') s = 5;
        else if (c == 'i' || c == 'u') s = 3;
        else if (c == 'o') s = 6;
        break;
      case 3:
        if (IsConsonant(c) || (at(p - 1) == 'u' && (at(p - 2) == 'g' || at(p - 2) == 'q'))) s = 7;
        else s = 6;
        break;
      case 4:
        if (c == 'a' || c == 'e' || c == 'o') s = 5;
        else if (c == 'i' || c == 'u') s = 3;
        break;
      case 5:
        if (c == 'a' || c == 'e' || c == 'o') s = 6;
        else if (c == 'i' || c == 'u') s = 8;
        break;
      case 8: {
        const char d = at(p + 2);
        const char e = at(p + 3);
        if (IsConsonant(c) || (c == 'u' && (at(p - 1) == 'g' || at(p - 1) == 'q'))) {
          s = 7;
        } else if ((d == 'l' || d == 'm' || d == 'n' || d == 'r' || d == 'z') &&
                   ((d == 'n' && e == 'h') || (d == 'r' && e == 'r') || (IsConsonant(e) && e != 'h'))) {
          s = 7;
        } else {
          s = 6;
        }
        break;
      }
      default:
        break;
    }
  }
}

bool IsSpellingCharacter(char c) {
  return IsConsonant(c) || c == ' ' || c == '!' || c == ',' || c == '.' || c == ':' || c == ';' || c == '?';
}

bool MustSpell(const std::string& word) {
  if (word.empty()) return false;
  if (word.front() == kUnconvertible) return true;
  return std::all_of(word.begin(), word.end(), IsSpellingCharacter);
}

void SpellWord(const std::string& word, std::string& out) {
  for (char c : word) {
    out += "[ /_";
    out += c;
    out += ']';
  }
}

// Left context, read right to left from the cursor (1-based position just before the centre).
bool LeftMatches(const std::string& context, const std::string& word, int cursor) {
  auto at = [&](int p) { return word[static_cast<size_t>(p - 1)]; };
  for (int j = static_cast<int>(context.size()) - 1; j >= 0; --j) {
    const char symbol = context[static_cast<size_t>(j)];
    switch (symbol) {
      case '#':
        if (cursor < 1 || !IsVowelOrMark(at(cursor))) return false;
        while (cursor >= 1 && IsVowelOrMark(at(cursor))) --cursor;
        break;
      case '%':
        if (cursor >= 1) return false;
        break;
      case ']':
        if (cursor < 1) return false;
        if (IsAO(at(cursor))) {
          --cursor;
        } else if (IsAccentMark(at(cursor)) && cursor >= 2 && IsAO(at(cursor - 1))) {
          cursor -= 2;
        } else {
          return false;
        }
        break;
      case '_':
        if (cursor < 1) break;
        if (IsVowel(at(cursor))) {
          --cursor;
        } else if (IsAccentMark(at(cursor)) && cursor >= 2 && IsVowel(at(cursor - 1))) {
          cursor -= 2;
        } else {
          return false;
        }
        break;
      case '|':
        if (cursor < 1) return false;
        if (at(cursor) != 'n' && at(cursor) != 'r' && at(cursor) != 's') return false;
        --cursor;
        break;
      default:
        if (cursor < 1 || console::UpperAscii(at(cursor)) != symbol) return false;
        --cursor;
        break;
    }
  }
  return true;
}

// Right context, read left to right from the cursor (1-based position just after the centre).
bool RightMatches(const std::string& context, const std::string& word, int cursor) {
  const int length = static_cast<int>(word.size());
  auto at = [&](int p) { return word[static_cast<size_t>(p - 1)]; };
  for (char symbol : context) {
    switch (symbol) {
      case '#':
        if (cursor > length || !IsVowelOrMark(at(cursor))) return false;
        while (cursor <= length && IsVowelOrMark(at(cursor))) ++cursor;
        break;
      case '%':
        if (cursor <= length) return false;
        break;
      case '&': {
        if (cursor > length) return false;
        const char c = at(cursor);
        if (c != 'l' && c != 'm' && c != 'n' && c != 'r' && c != 'z') return false;
        ++cursor;
        break;
      }
      case '*':
        if (cursor > length) return false;
        if (!IsConsonant(at(cursor)) || at(cursor) == 'r' || at(cursor) == 'l') return false;
        break;
      case '+': {
        if (cursor > length) return false;
        const char c = at(cursor);
        if (c != 'e' && c != 'i' && c != 'E' && c != 'I') return false;
        ++cursor;
        if (cursor <= length && IsAccentMark(at(cursor))) ++cursor;
        break;
      }
      case '[':
        if (cursor <= length && (!IsConsonant(at(cursor)) || at(cursor) == 'h')) return false;
        break;
      case '\\':
        if (cursor <= length && at(cursor) == 's') ++cursor;
        break;
      default:
        if (cursor > length || console::UpperAscii(at(cursor)) != symbol) return false;
        ++cursor;
        break;
    }
  }
  return true;
}

bool CentreMatches(const std::string& centre, const std::string& word, size_t q) {
  if (q + centre.size() > word.size()) return false;
  for (size_t j = 0; j < centre.size(); ++j) {
    if (console::UpperAscii(word[q + j]) != centre[j]) return false;
  }
  return true;
}

void ApplyRules(const std::string& word, std::string& out) {
  const auto& lists = State().ruleLists;
  out += '[';
  size_t q = 0;  // 0-based here; contexts take 1-based cursors
  while (q < word.size()) {
    const char x = console::UpperAscii(word[q]);
    std::string piece = " /_";
    piece += x;
    size_t step = 1;
    const int code = static_cast<uint8_t>(x);
    if (code >= kFirstListCode && code < kFirstListCode + kListCount) {
      for (const TranslationRule& rule : lists[static_cast<size_t>(code - kFirstListCode)]) {
        if (!CentreMatches(rule.centre, word, q)) continue;
        if (!LeftMatches(rule.left, word, static_cast<int>(q))) continue;
        if (!RightMatches(rule.right, word, static_cast<int>(q + rule.centre.size()) + 1)) continue;
        piece = rule.result;
        step = rule.centre.size();
        break;
      }
    }
    const char here = word[q];
    if (here >= 'A' && here <= 'Z' && IsVowel(here)) {
      auto vowel = std::find_if(piece.begin(), piece.end(), IsVowel);
      if (vowel != piece.end()) *vowel = console::UpperAscii(*vowel);
    }
    out += piece;
    q += step;
    if (q < word.size()) out += '/';
  }
  out += ']';
}

}  // namespace

std::string PrepareText(std::string_view text) {
  std::string t(text);
  std::string prepared;
  prepared.reserve(t.size() + t.size() / 4);
  const size_t n = t.size();
  auto letterAt = [&](size_t i) { return i < n && IsLetter(t[i]); };
  for (size_t i = 0; i < n; ++i) {
    const char c = t[i];
    const bool letterBefore = i > 0 && letterAt(i - 1);
    const bool letterAfter = letterAt(i + 1);
    if (c == 'W' || c == 'w') {
      if (letterBefore || letterAfter) t[i] = 'u';
    } else if (c == 'Y' || c == 'y') {
      const bool alone = (i == 0 || t[i - 1] == ' ') && (i + 1 >= n || t[i + 1] == ' ');
      if (letterBefore || letterAfter || alone) t[i] = 'i';
    } else if (c == '\'' && i > 0 && (t[i - 1] == 'D' || t[i - 1] == 'd')) {
      continue;
    }
    const uint8_t code = static_cast<uint8_t>(t[i]);
    const char* piece = nullptr;
    char single[2] = {t[i], '\0'};
    if (code >= 128) {
      piece = HighCharacterPiece(code);
    } else if (code >= 32) {
      piece = single;
    }
    if (piece && *piece) {
      prepared += piece;
    } else {
      prepared += ' ';
      prepared += kUnconvertible;
      prepared += ' ';
    }
  }
  return prepared;
}

bool LoadTranslationRules(std::string_view path) {
  auto& lists = State().ruleLists;
  for (auto& list : lists) list.clear();
  std::ifstream file(platform::NativePath(path), std::ios::binary);
  if (!file) return false;
  std::string line;
  while (std::getline(file, line)) {
    TranslationRule rule = ParseRule(StripLineEnd(line));
    // A rule that consumes nothing would never let the translation move on, and one whose
    // centre starts outside the listed codes could never be tried: both are left out.
    if (rule.centre.empty()) continue;
    const int code = static_cast<uint8_t>(rule.centre.front());
    if (code < kFirstListCode || code >= kFirstListCode + kListCount) continue;
    lists[static_cast<size_t>(code - kFirstListCode)].push_back(std::move(rule));
  }
  return true;
}

bool LoadExceptionWords(std::string_view path) {
  auto& list = State().exceptions;
  list.clear();
  std::ifstream file(platform::NativePath(path), std::ios::binary);
  if (!file) return false;
  std::string line;
  while (list.size() < kMaxExceptions && std::getline(file, line)) {
    line = StripLineEnd(line);
    if (line.empty()) continue;
    line.resize(std::min(line.size(), kMaxExceptionLine));
    ExceptionWord entry;
    size_t equals = line.find('=');
    if (equals == std::string::npos) {
      entry.word = line + "|";
    } else {
      entry.word = line.substr(0, equals);
      size_t bar = line.find('|', equals + 1);
      entry.replacement = line.substr(equals + 1, (bar == std::string::npos ? line.size() : bar) - equals - 1);
    }
    list.push_back(std::move(entry));
  }
  std::stable_sort(list.begin(), list.end(),
                   [](const ExceptionWord& a, const ExceptionWord& b) { return a.word < b.word; });
  return true;
}

std::string TranslateToPhones(std::string_view text) {
  auto& state = State();
  const std::string prepared = PrepareText(text);
  std::string out;
  out.reserve(prepared.size() * 3);
  size_t k = 0;
  while (TakeWord(prepared, k)) {
    ApplyException(state.word);
    MarkStress(state.word, state.vowelCount, state.accentFlag);
    if (MustSpell(state.word)) {
      SpellWord(state.word, out);
    } else {
      ApplyRules(state.word, out);
    }
  }
  return out;
}

void FreeTranslationRules() {
  for (auto& list : State().ruleLists) {
    list.clear();
    list.shrink_to_fit();
  }
}

}  // namespace diphone
