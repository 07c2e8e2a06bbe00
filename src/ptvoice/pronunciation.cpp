// Letter-to-phone rules, exception words and stress of the Portuguese voice.
#include "ptvoice/pronunciation.h"

#include <algorithm>
#include <array>

#include "console/text.h"
#include "ptvoice/text.h"

namespace ptvoice {
namespace {

// Applies where focus stands in the word with left before it and right after it. In phones an '&'
// separates one phone from the next.
struct PhoneRule {
  std::string left, focus, right, phones;
};

// The alias is another spelling, not a list of phones: it replaces the word and then goes through
// stress and rules like any other.
struct ExceptionEntry {
  std::string word, alias;
};

// Rules are kept by the first byte of their focus, in file order, so a letter is tested against
// its own list alone. The exceptions must stay sorted by word, as FindException searches them by
// halving.
struct PronunciationState {
  std::array<std::vector<PhoneRule>, 256> rules;
  std::vector<ExceptionEntry> exceptions;
};
PronunciationState pronunciation;

bool In(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// The sets hold capitals, so the letter is raised before the search. IsLiquid, IsSonorant and
// IsFinal skip that step because the matchers hand them letters already raised by WordLetter.
bool IsVowel(char c) { return In(UpperChar(c), "AEIOU\xC0\xC1\xC2\xC3\xC9\xCA\xCC\xCD\xD3\xD4\xD5\xD9\xDA\xDC"); }
bool IsBackVowel(char c) { return In(UpperChar(c), "AO\xC1\xC2\xD3\xD4"); }
bool IsFrontVowel(char c) { return In(UpperChar(c), "EI\xC9\xCD"); }
bool IsConsonant(char c) { return In(UpperChar(c), "BCDFGHJKLMNPQRSTVWXYZ\xC7\xD1"); }
bool IsLiquid(char c) { return c == 'L' || c == 'R'; }
bool IsSonorant(char c) { return In(c, "LMNRZ"); }
bool IsFinal(char c) { return In(c, "NRS"); }

// Word letters are compared with a to z in upper case.
char WordLetter(std::string_view word, size_t index) {
  return console::UpperAscii(word[index]);
}

// Walks both the pattern and the word from right to left, starting next to the focus. With left
// "#S" at position 2 of "ASA", the S is compared first and then '#' accepts the A. An empty
// pattern matches anywhere.
bool LeftMatches(const std::string& left, std::string_view word, size_t pos) {
  // index: number of letters still to the left (the letter looked at is index - 1)
  size_t index = pos;
  for (size_t k = left.size(); k-- > 0;) {
    const char symbol = left[k];
    const bool has = index > 0;
    const char c = has ? WordLetter(word, index - 1) : '\0';
    switch (symbol) {
      case '#':
        if (!has || !IsVowel(c)) return false;
        --index;
        break;
      case '%':
        // '%' stands for the start of the word and uses up no letter.
        if (has) return false;
        break;
      case ']':
        if (!has || !IsBackVowel(c)) return false;
        --index;
        break;
      case '_':
        // '_' accepts either the start of the word or a vowel; only the vowel uses up a letter.
        if (!has) break;
        if (!IsVowel(c)) return false;
        --index;
        break;
      case '|':
        if (!has || !IsFinal(c)) return false;
        --index;
        break;
      default:
        if (!has || c != symbol) return false;
        --index;
        break;
    }
  }
  return true;
}

// The counterpart to the right, walking forward from the first letter after the focus. The symbols
// differ from those of LeftMatches, and some of them look at a letter without using it up.
bool RightMatches(const std::string& right, std::string_view word, size_t pos) {
  size_t index = pos;  // the letter looked at
  for (const char symbol : right) {
    const bool has = index < word.size();
    const char c = has ? WordLetter(word, index) : '\0';
    switch (symbol) {
      case '#':
        if (!has || !IsVowel(c)) return false;
        ++index;
        break;
      case '%':
        if (has) return false;
        break;
      case '&':
        if (!has || !IsSonorant(c)) return false;
        ++index;
        break;
      case '*':
        // Wants a consonant other than L or R but does not step past it, so the next symbol sees
        // the same letter.
        if (!has || !IsConsonant(c) || IsLiquid(c)) return false;
        break;
      case '+':
        if (!has || !IsFrontVowel(c)) return false;
        ++index;
        break;
      case '[':
        // Accepts the end of the word or a consonant other than H, again without using it up.
        if (has && (!IsConsonant(c) || c == 'H')) return false;
        break;
      case '\\':
        // An optional S: "\%" matches the end of a word both with and without a final S.
        if (has && c == 'S') ++index;
        break;
      default:
        if (!has || c != symbol) return false;
        ++index;
        break;
    }
  }
  return true;
}

bool FocusMatches(const std::string& focus, std::string_view word, size_t pos) {
  // Keeps the loop below from reading past the end of the word.
  if (pos + focus.size() > word.size()) return false;
  for (size_t k = 0; k < focus.size(); ++k) {
    if (WordLetter(word, pos + k) != focus[k]) return false;
  }
  return true;
}

// LEFT "(" FOCUS ")" RIGHT "=" PHONES ["|" comment]; a missing delimiter lets the field run
// to the end of the line.
PhoneRule ParseRule(std::string_view line) {
  // Cuts the text to limit characters but still steps past the delimiter. When the delimiter is
  // missing, from ends up one beyond line.size(); the checks after each call look for that, since
  // substr would throw from there.
  auto field = [&](size_t& from, char delimiter, size_t limit) {
    size_t end = line.find(delimiter, from);
    if (end == std::string_view::npos) end = line.size();
    std::string out(line.substr(from, std::min(end - from, limit)));
    from = std::min(end + 1, line.size() + 1);
    return out;
  };
  PhoneRule rule;
  size_t from = 0;
  rule.left = field(from, '(', 5);
  if (from > line.size()) return rule;
  rule.focus = field(from, ')', 5);
  if (from > line.size()) return rule;
  rule.right = field(from, '=', 5);
  if (from > line.size()) return rule;
  // The '|' is searched for only behind the '=', because it is also a symbol of left patterns.
  size_t end = line.find('|', from);
  if (end == std::string_view::npos) end = line.size();
  rule.phones = std::string(line.substr(from, std::min<size_t>(end - from, 20)));
  return rule;
}

}  // namespace

bool LoadPhoneRules(std::string_view path) {
  for (size_t c = 32; c < 256; ++c) pronunciation.rules[c].clear();
  const auto lines = ReadTextLines(path);
  if (!lines) return false;
  for (const std::string& line : *lines) {
    // Only a ';' in the very first column marks a comment, as the line is not trimmed.
    if (!line.empty() && line.front() == ';') continue;
    PhoneRule rule = ParseRule(line);
    // Without a focus there is no first letter to file the rule under, and a rule using up no
    // letters would keep WordToPhones from moving on.
    if (rule.focus.empty()) continue;
    // File order is kept, and WordToPhones takes the first rule that fits, so a special case has
    // to stand before the general rule for the same letter.
    pronunciation.rules[static_cast<unsigned char>(rule.focus.front())].push_back(std::move(rule));
  }
  return true;
}

void FreePhoneRules() {
  for (auto& list : pronunciation.rules) list.clear();
}

size_t PhoneRuleCount() {
  size_t count = 0;
  for (const auto& list : pronunciation.rules) count += list.size();
  return count;
}

bool LoadExceptions(std::string_view path) {
  pronunciation.exceptions.clear();
  const auto lines = ReadTextLines(path);
  if (!lines) return false;
  for (const std::string& raw : *lines) {
    if (pronunciation.exceptions.size() >= kExceptionCapacity) break;
    // Raised to upper case as a whole, so word and alias both agree with the upper-case tokens of
    // BuildPhoneList.
    const std::string line = UpperText(std::string_view(raw).substr(0, 255));
    if (line.empty()) continue;
    ExceptionEntry entry;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) {
      entry.word = line + "|";  // never matches
    } else {
      entry.word = line.substr(0, equals);
      // Whatever follows a '|' after the alias is left out as a comment.
      size_t end = line.find('|', equals + 1);
      if (end == std::string::npos) end = line.size();
      entry.alias = line.substr(equals + 1, end - equals - 1);
    }
    pronunciation.exceptions.push_back(std::move(entry));
  }
  // Equal words keep their file order, and lower_bound finds the first of them, so the earlier
  // line wins. The comparison must be the same as in FindException.
  std::stable_sort(pronunciation.exceptions.begin(), pronunciation.exceptions.end(),
                   [](const ExceptionEntry& a, const ExceptionEntry& b) { return a.word < b.word; });
  return true;
}

size_t ExceptionCount() { return pronunciation.exceptions.size(); }

bool LoadPronunciation(std::string_view ruleFile, std::string_view exceptionFile) {
  // Needed because a failed LoadPhoneRules skips LoadExceptions, which would otherwise leave the
  // old exceptions in place.
  pronunciation.exceptions.clear();
  return LoadPhoneRules(ruleFile) && LoadExceptions(exceptionFile);
}

// Looks for the whole word, then again with final S and M letters taken off one at a time, and
// puts them back behind the alias. With an entry CASA=CAZA, "CASAS" becomes "CAZAS". If nothing
// fits, word is left unchanged. Expects upper case.
void FindException(std::string& word) {
  const auto& table = pronunciation.exceptions;
  std::string stem = word;
  std::string suffix;
  while (!stem.empty()) {
    const auto found = std::lower_bound(table.begin(), table.end(), stem,
                                        [](const ExceptionEntry& e, const std::string& w) { return e.word < w; });
    if (found != table.end() && found->word == stem) {
      word = found->alias + suffix;
      return;
    }
    const char last = stem.back();
    if (last != 'S' && last != 'M') return;
    // Inserted in front, because the letters come off last first: "MS" must return as "MS".
    suffix.insert(suffix.begin(), last);
    stem.pop_back();
  }
}

// Expects upper case. A true result makes BuildPhoneList pass stress 0, so the word gets no '>'
// and ReduceAfterStress leaves it alone.
bool IsUnstressedWord(std::string_view word) {
  if (word.size() < 3) return true;
  for (const char* w : {"POR", "DAS", "DOS", "COM", "N\xC3O", "SIM"}) {
    if (word == w) return true;
  }
  return false;
}

// Returns the position of the stressed letter counted from 1, or 0 if the word has no vowel. A
// written accent decides first, the rightmost one if there are several: "café" gives 4. Otherwise
// the states below read the word from its end and judge by its last letters.
int FindStressedLetter(std::string_view input) {
  const std::string word = LowerText(input);
  const int n = static_cast<int>(word.size());
  for (int p = n; p >= 1; --p) {
    if (In(word[p - 1], "\xE0\xE1\xE2\xE3\xE9\xEA\xED\xF3\xF4\xF5\xFA")) return p;
  }
  if (word.find_first_of("aeiouwy\xFC") == std::string::npos) return 0;

  enum class State { kEnd, kAfterFinal, kSeek, kWeak, kUBeforeFinal, kUBeforeWeak, kFinalU, kFinalI,
                     kUBeforeFinalI, kFinalConsonant, kFinalM };
  State state = State::kEnd;
  // The best candidate so far, returned when the letters run out: in "que" the u belongs to the q,
  // so the final e at 3 keeps the stress.
  int r = 0;
  for (int p = n; p >= 1; --p) {
    const char c = word[p - 1];
    switch (state) {
      case State::kEnd:
        // A final a, e or o normally sends the stress one syllable back: "casa" goes through
        // kAfterFinal and kSeek to position 2. A final s changes nothing, so "casas" also gives 2.
        if (In(c, "aeo")) { r = p; state = State::kAfterFinal; }
        else if (c == 'i') { r = p; state = State::kFinalI; }
        else if (c == 'u') { r = p; state = State::kFinalU; }
        else if (c == 's') {}
        else if (c == 'm') state = State::kFinalM;
        else state = State::kFinalConsonant;
        break;
      case State::kAfterFinal:
        // A vowel directly before the final one takes the stress, as the i in "dia"; a u must
        // first be checked for a g or q before it.
        if (c == 'u') state = State::kUBeforeFinal;
        else if (In(c, "aeiowy\xFC")) return p;
        else state = State::kSeek;
        break;
      case State::kSeek:
        if (In(c, "aeo")) return p;
        // An i or u may be the second half of a diphthong, so the letter before it decides:
        // "leite" gives the e at 2, "partido" the i at 5.
        if (In(c, "iu")) { r = p; state = State::kWeak; }
        break;
      case State::kWeak:
        if (In(c, "aeo")) return p;
        if (c == 'u') { state = State::kUBeforeWeak; break; }
        return r;
      case State::kUBeforeFinal:
        // After g or q the u is not counted as a vowel of its own, so the search goes on;
        // otherwise it takes the stress, as in "lua", position 2.
        if (In(c, "gq")) { r = p + 2; state = State::kSeek; break; }
        return p + 1;
      case State::kUBeforeWeak:
        return In(c, "gq") ? p + 2 : p + 1;
      case State::kFinalU:
        // "museu" is stressed on the e at 4, "peru" on its final u.
        return In(c, "aeio") ? p : r;
      case State::kFinalI:
        // The state stays the same after moving r, so the next letter ends the search: "falei"
        // gives the e at 4.
        if (In(c, "aeo")) { r = p; break; }
        if (c == 'u') { state = State::kUBeforeFinalI; break; }
        return r;
      case State::kUBeforeFinalI:
        // In "aqui" the u follows a q and the i at 4 is stressed; in "fui" it is the u at 2.
        return In(c, "gq") ? p + 2 : p + 1;
      case State::kFinalConsonant:
        // Other final consonants draw the stress to the last vowel: "feliz" gives 4.
        if (In(c, "aeiouwy\xFC")) return p;
        break;
      case State::kFinalM:
        if (In(c, "iou")) return p;
        // A final "am" or "em" counts like a plain final vowel, so "homem" gives 2, while "jardim"
        // is stressed on its i by the line above.
        if (In(c, "ae")) { r = p; state = State::kAfterFinal; break; }
        state = State::kEnd;
        break;
    }
  }
  return r;
}

void WordToPhones(std::string_view word, int stress, PhoneList& phones) {
  // A position no ordinary word reaches, so that no stress mark is written.
  if (stress < 1) stress = 9999;
  std::string pending;
  size_t pos = 0;  // 0-based; the letter's position is pos + 1
  while (pos < word.size()) {
    const auto c = static_cast<unsigned char>(word[pos]);
    const PhoneRule* taken = nullptr;
    if (c >= 32) {
      for (const PhoneRule& rule : pronunciation.rules[c]) {
        if (FocusMatches(rule.focus, word, pos) && LeftMatches(rule.left, word, pos) &&
            RightMatches(rule.right, word, pos + rule.focus.size())) {
          taken = &rule;
          break;
        }
      }
    }
    if (!taken) {
      // A letter that no rule covers is passed over without a phone.
      ++pos;
      continue;
    }
    const std::string_view out = std::string_view(taken->phones).substr(0, 11);
    for (const char ch : out) {
      // Tested with >= because the stressed letter may lie inside a focus that began earlier, or
      // its rule may give no phones; the mark then goes to the next phone written. Setting stress
      // to 255 keeps the later letters of a shorter word from being marked again.
      if (static_cast<int>(pos + 1) >= stress) {
        pending += '>';
        stress = 255;
      }
      if (ch == '&') {
        phones.push_back(pending);
        pending.clear();
      } else {
        pending += ch;
      }
    }
    if (!taken->phones.empty()) {
      phones.push_back(pending);
      pending.clear();
    }
    pos += taken->focus.size();
  }
  // By now pending is empty, so each word ends with an empty entry. JoinWordBoundaries relies on
  // it when it looks two places back from the next ';' entry.
  phones.push_back(pending);
}

void PunctuationPhone(char mark, PhoneList& phones) {
  // A space is not in the set, so a blank token adds nothing after its ';' entry.
  if (In(mark, ",:;.()!?") && mark != '\0') phones.push_back(std::string("_") + mark);
}

namespace {

// The strong r is voiceless in Brazil: a final s stays voiceless before it.
bool IsVoicedConsonantPhone(std::string_view phone) {
  static constexpr std::array<std::string_view, 12> kVoiced = {"b", "d", "g", "v", "j", "z",
                                                               "m", "n", "nh", "l", "lh", "dj"};
  return std::find(kVoiced.begin(), kVoiced.end(), phone) != kVoiced.end();
}

// The unstressed final vowels of the rules: "@", "u2", "i2", perhaps behind the mark that ends
// the stress's lengthening.
bool IsReducedFinalVowel(std::string_view phone) {
  if (!phone.empty() && static_cast<unsigned char>(phone.front()) == 168) phone.remove_prefix(1);
  return phone == "@" || phone == "u2" || phone == "i2";
}

// Reduced vowels and the glides "w" and "y" are left out, so ReduceAfterStress does not put its
// mark on them.
bool IsFullVowel(std::string_view phone) {
  static constexpr std::array<std::string_view, 12> kVowels = {"a", "e", "eh", "i", "o", "oh", "u",
                                                               "an", "en", "in", "on", "un"};
  return std::find(kVowels.begin(), kVowels.end(), phone) != kVowels.end();
}

}  // namespace

// After the stress, as a Brazilian says it: an "i" or "u" right before the reduced final vowel
// is its glide ("horário", "série", "árdua": one syllable, not two); an open e or o is closed
// ("nível", "fácil"); and the lengthening of the stressed syllable ends at the next vowel, so
// the syllables after it are short ("ônibus", "página").
void ReduceAfterStress(PhoneList& phones, size_t wordStart) {
  bool afterStress = false, shortened = false;
  for (size_t k = wordStart; k < phones.size(); ++k) {
    std::string& phone = phones[k];
    if (!phone.empty() && phone.front() == '>') {
      // The stressed phone itself is left as it is, so an open vowel under the stress stays open.
      afterStress = true;
      continue;
    }
    if (!afterStress || phone.empty()) continue;
    if (static_cast<unsigned char>(phone.front()) == 168) {
      // The rules have already written the mark, so no second one is added later in the word.
      shortened = true;
      continue;
    }
    // Phones ">a", "r", "i", "u2" become ">a", "r", "y", "u2"; the glide gets no mark of its own.
    if (k + 1 < phones.size() && (phone == "i" || phone == "u") && IsReducedFinalVowel(phones[k + 1])) {
      phone = phone == "i" ? "y" : "w";
      continue;
    }
    if (phone == "eh") phone = "e";
    if (phone == "oh") phone = "o";
    if (!shortened && IsFullVowel(phone)) {
      // Goes on the first full vowel after the stress: in ">a", "s", "i", "l" the "i" gets byte
      // 168 in front.
      phone.insert(phone.begin(), static_cast<char>(168));
      shortened = true;
    }
  }
}

// A word-final "r2" or "s2" is voiced before a word whose first phone is a vowel or a glide,
// and a final "s2" also before a voiced consonant ("dois mil", "os dados"). The first phone
// may carry the stress mark: that is looked past too.
void JoinWordBoundaries(PhoneList& phones) {
  // The earliest place a second ';' entry can have a word's last phone two before it: entry 0 is
  // the first line, 1 its phone, 2 the empty closing entry.
  size_t i = 3;
  while (i + 1 < phones.size()) {
    if (!phones[i].empty() && phones[i].front() == ';') {
      std::string_view first = phones[i + 1];
      if (!first.empty() && first.front() == '>') first.remove_prefix(1);
      if (!first.empty() && static_cast<unsigned char>(first.front()) == 168) first.remove_prefix(1);
      std::string& last = phones[i - 2];
      // A punctuation or pause entry starts with '_' and passes neither test, so nothing is joined
      // across it.
      if (!first.empty() && In(first.front(), "aeiouwy")) {
        if (last == "r2") last = "r";
        else if (last == "s2") last = "z";
      } else if (last == "s2" && IsVoicedConsonantPhone(first)) {
        last = "z";
      }
      i += 2;
    } else {
      ++i;
    }
  }
}

// Each line yields a ';' entry holding the line itself, followed by its phones. The token starts
// at the fifth character; a line without one gives "__" and an empty entry.
PhoneList BuildPhoneList(const std::vector<std::string>& contoured) {
  PhoneList phones;
  phones.reserve(contoured.size() * 8);
  for (const std::string& line : contoured) {
    phones.push_back(";" + line);
    std::string token = line.size() > 4 ? UpperText(std::string_view(line).substr(4)) : std::string();
    if (token.empty()) {
      phones.push_back("__");
      phones.push_back("");
    } else if (In(token.front(), " !(),.:;?")) {
      PunctuationPhone(token.front(), phones);
    } else {
      // Comes before the stress is sought, so that the position refers to the spelling the rules
      // will read.
      FindException(token);
      const int stress = IsUnstressedWord(token) ? 0 : FindStressedLetter(token);
      // Limits ReduceAfterStress to the phones of this word; a stress mark in an earlier word must
      // not affect it.
      const size_t wordStart = phones.size();
      WordToPhones(token, stress, phones);
      ReduceAfterStress(phones, wordStart);
    }
  }
  phones.push_back("__");
  // Runs last because it needs the first phone of the following word, which does not exist while
  // the loop is still filling the list.
  JoinWordBoundaries(phones);
  return phones;
}

}  // namespace ptvoice
