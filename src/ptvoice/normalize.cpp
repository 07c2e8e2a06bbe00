// Text normalisation of the Portuguese voice.
#include "ptvoice/normalize.h"

#include <array>
#include <vector>

#include "console/text.h"
#include "ptvoice/everyday.h"
#include "ptvoice/text.h"

namespace ptvoice {
namespace {

// LoadAbbreviations fills key in upper case, and FindAbbreviation raises the word it looks up in
// the same way, so "Dr" and "DR" find the same entry.
struct Abbreviation {
  std::string key;  // upper case
  std::string expansion;
};

struct NormalizerState {
  std::vector<Abbreviation> abbreviations;
};
NormalizerState normalizer;

// Indexed by code minus 32, so '%' (37) takes entry 5, "porcento". Some literals are split, as in
// "\xE9" "fe", because a hex escape would swallow the hex digits that follow it.
const std::array<const char*, 95> kAsciiNames = {
    "espa\xE7o", "exclama\xE7\xE3o", "aspas", "sustenido", "cifr\xE3o", "porcento", "\xE9 comercial", "ap\xF3strofo",
    "abre par\xEAnteses", "fecha par\xEAnteses", "asterisco", "mais", "v\xEDrgula", "tra\xE7o", "ponto", "barra",
    "z\xE9ro", "um", "dois", "tr\xEAs", "quatro", "cinco", "seis", "s\xE9te", "oito", "n\xF3ve",
    "dois pontos", "ponto e v\xEDrgula", "menor que", "igual", "maior que", "interroga\xE7\xE3o", "arr\xF4" "ba",
    "a", "b\xEA", " s\xEA", " d\xEA", "\xE9", "\xE9" "fe", "j\xEA", "ag\xE1", "i", "j\xF3ta", "c\xE1", "\xE9le", "\xEAme", "\xEAne", "\xF3", "p\xEA",
    "qu\xEA", "\xE9rre", "\xE9sse", "t\xEA", "u", "v\xEA", "d\xE1" "bliu", "xis", "\xEDpsilon", "z\xEA",
    "abre colchete", "barra invertida", "fecha colchete", "circunflexo", "sublinhado", "crase",
    "a", "b\xEA", " s\xEA", " d\xEA", "\xE9", "\xE9" "fe", "j\xEA", "ag\xE1", "i", "jota", "c\xE1", "\xE9le", "\xEAme", "ene", "\xF3", "p\xEA",
    "qu\xEA", "\xE9rre", "\xE9sse", "t\xEA", "u", "v\xEA", "d\xE1" "bliu", "xis", "\xEDpsilon", "z\xEA",
    "abre chave", "barra vertical", "fecha chave", "til"};

// Indexed by code minus 161: the degree sign, 176, takes entry 15, "grau". Order and length must
// stay in step with the range test in CharacterName.
const std::array<const char*, 31> kSignNames = {
    "exclama\xE7\xE3o reversa", "centavos de d\xF3lar", "libras", "s\xEDmbolo de moeda", "iene", "barra interrompida",
    "par\xE1grafo", "trema", "copyright", "ordinal feminino", "Aspas esquerdas", "nega\xE7\xE3o", "h\xED" "fen",
    "Marca registrada", "m\xE1" "cron", "grau", "mais ou menos", "elevado ao quadrado", "elevado ao cubo",
    "acento agudo", "mi", "pi", "ponto no meio", "cedilha", "expoente um", "ordinal masculino",
    "aspas direitas", "um quarto", "um meio", "tr\xEAs quartos", "interroga\xE7\xE3o reversa"};

// Serves two ranges, 192 to 220 and 224 to 252, because in this character set a lower-case
// accented letter lies 32 above its capital.
const std::array<const char*, 29> kLetterNames = {
    "A grave", "A agudo", "A circunflexo", "A com til", "A com trema", "A bola", "A \xC9", "C\xEA cedilha",
    "\xC9 grave", "\xC9 agudo", "\xC9 circunflexo", "\xC9 com trema", "I grave", "I agudo", "I circunflexo",
    "I com trema", "D\xEA cortado", "N com til", "\xD3 grave", "\xD3 agudo", "\xD3 circunflexo", "\xD3 com til",
    "\xD3 tremado", "vezes", "\xD3 cortado", "U grave", "U agudo", "U circunflexo", "U com trema"};

const std::array<const char*, 10> kDigitWords = {"zero", "um", "dois", "tr\xEAs", "quatro",
                                                 "cinco", "seis", "sete", "oito", "nove"};
// Indexed by the units digit of a number from ten to nineteen: 15 takes entry 5, "quinze".
const std::array<const char*, 10> kTeenWords = {"dez", "onze", "doze", "treze", "quatorze",
                                                "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
// Entries 0 and 1 stay empty because GroupToWords skips a zero and sends a tens digit of one to
// kTeenWords.
const std::array<const char*, 10> kTensWords = {"", "", "vinte", "trinta", "quarenta",
                                                "cinq\xFC" "enta", "sessenta", "setenta", "oitenta", "noventa"};
// "cento" serves 101 to 199; exactly 100 is "cem", which GroupToWords answers before it reaches
// this table.
const std::array<const char*, 10> kHundredsWords = {"", "cento", "duzentos", "trezentos", "quatrocentos",
                                                    "quinhentos", "seiscentos", "setecentos", "oitocentos",
                                                    "novecentos"};
// Indexed by the group's place from the left, trillions first. The trailing space matters:
// CardinalToWords joins its groups without adding one.
const std::array<const char*, 4> kScaleSingular = {"trilh\xE3o ", "bilh\xE3o ", "milh\xE3o ", "mil "};
const std::array<const char*, 4> kScalePlural = {"trilh\xF5" "es ", "bilh\xF5" "es ", "milh\xF5" "es ", "mil "};

// In the three ordinal tables and kOrdinalThousand each word ends in "o", which lets Feminine make
// its form by changing just the last letter.
const std::array<const char*, 10> kOrdinalUnits = {"", "primeiro", "segundo", "terceiro", "quarto",
                                                   "quinto", "sexto", "s\xE9timo", "oitavo", "nono"};
const std::array<const char*, 10> kOrdinalTens = {"", "d\xE9" "cimo", "vig\xE9simo", "trig\xE9simo", "quadrag\xE9simo",
                                                  "quinquag\xE9simo", "sexag\xE9simo", "septuag\xE9simo",
                                                  "octag\xE9simo", "nonag\xE9simo"};
const std::array<const char*, 10> kOrdinalHundreds = {"", "cent\xE9simo", "ducent\xE9simo", "tricent\xE9simo",
                                                      "quadrigent\xE9simo", "quingent\xE9simo", "seiscent\xE9simo",
                                                      "septigent\xE9simo", "octigent\xE9simo", "nongent\xE9simo"};
const char* const kOrdinalThousand = "mil\xE9simo";

// The largest value that still takes a digit is 99999999999999, which gives at most fifteen
// digits, just what the five groups of CardinalToWords hold. Digits beyond that stay in the text
// and are read as a number of their own.
constexpr uint64_t kDigitLimit = 100000000000000ULL;  // a digit is taken only below this

bool IsConsonant(char ch) {
  static const std::string consonants = "BCDFGHJKLMNPQRSTVWXYZbcdfghjklmnpqrstvwxyz\xC7\xD1\xE7\xF1";
  return consonants.find(ch) != std::string::npos;
}

bool IsKeptMark(char c) {
  switch (c) {
    case ' ': case '!': case '(': case ')': case ',': case '.': case ':': case ';': case '?':
      return true;
    default:
      return false;
  }
}

// Gives '\0' past the end, so the look-ahead tests below need no bounds check of their own.
char At(std::string_view text, size_t pos) { return pos < text.size() ? text[pos] : '\0'; }

std::string Feminine(std::string word) {
  if (!word.empty()) word.back() = 'a';
  return word;
}

// Reads the letters of a word at pos (a dash right after a letter belongs to the word); a word
// of consonants only becomes the names of its characters, unless it is an abbreviation
// followed by a point.
std::string ReadWord(std::string_view text, size_t& pos) {
  const size_t start = pos;
  bool vowelSeen = false;
  while (pos < text.size() && IsVoiceLetter(text[pos])) {
    if (!IsConsonant(text[pos])) vowelSeen = true;
    ++pos;
    // The dash is taken without looking at what follows, so a compound such as "guarda-chuva"
    // comes back as one word.
    if (At(text, pos) == '-') ++pos;
  }
  std::string word(text.substr(start, pos - start));
  // The abbreviation is left spelled as it is because NormalizeText looks it up again, using the
  // returned word as the key.
  if (!vowelSeen && !(At(text, pos) == '.' && !FindAbbreviation(word).empty())) {
    std::string names;
    for (char c : word) names += CharacterName(static_cast<unsigned char>(c));
    return names;
  }
  return word;
}

// Expects a digit at pos and leaves pos behind whatever was read, including an ordinal ending. The
// dashed form is tried first, then leading zeros, then the value, and last the ending that decides
// between cardinal and ordinal.
std::string ReadNumber(std::string_view text, size_t& pos) {
  // A run of digits holding a dash (telephone numbers, codes) is read digit by digit.
  size_t runEnd = pos;
  bool dash = false;
  while (runEnd < text.size() && (console::IsAsciiDigit(text[runEnd]) || text[runEnd] == '-')) {
    dash = dash || text[runEnd] == '-';
    ++runEnd;
  }
  if (dash) {
    std::string out;
    // Each word brings its own space in front: "12-3" gives " um dois traço três".
    for (; pos < runEnd; ++pos) {
      out += text[pos] == '-' ? std::string(" tra\xE7o") : std::string(" ") + kDigitWords[text[pos] - '0'];
    }
    return out;
  }

  std::string zeros;
  // Stops at the last digit even when it is a zero, so "007" gives "zero zero sete" and a plain
  // "0" is still read once, by CardinalToWords.
  while (At(text, pos) == '0' && pos + 1 < text.size() && console::IsAsciiDigit(text[pos + 1])) {
    zeros += "zero ";
    ++pos;
  }

  uint64_t value = 0;
  // Can lag behind p: when the size limit refuses the digit after a thousands point, that point
  // must stay in the text too.
  size_t end = pos;  // after the last digit taken
  size_t p = pos;
  while (p < text.size()) {
    const char c = text[p];
    if (console::IsAsciiDigit(c)) {
      if (value >= kDigitLimit) break;
      value = value * 10 + static_cast<uint64_t>(c - '0');
      end = ++p;
    } else if (c == '.' && console::IsAsciiDigit(At(text, p + 1)) && console::IsAsciiDigit(At(text, p + 2)) &&
               console::IsAsciiDigit(At(text, p + 3)) && !console::IsAsciiDigit(At(text, p + 4))) {
      // The point counts only when exactly three digits follow: "1.500" is 1500, but in "1.50" the
      // value stops at 1 and NormalizeText reads the point aloud.
      ++p;  // a thousands point
    } else {
      break;
    }
  }
  pos = end;

  const std::string_view rest = text.substr(pos);
  // The test for an empty rest must come before rest.front() is used below.
  if (rest.empty() || rest.front() == ' ') return zeros + CardinalToWords(value);
  const auto suffix = static_cast<unsigned char>(rest.front());
  // 186 is the raised "o" and 170 the raised "a" of the character set, the usual masculine and
  // feminine ordinal signs.
  if (suffix == 186) {
    ++pos;
    return OrdinalToWords(value, false);
  }
  if (suffix == 170) {
    ++pos;
    return OrdinalToWords(value, true);
  }
  // The written endings need their point, which is used up with them: "1o." becomes "primeiro" and
  // "2as." becomes "segundas". Without the point the letters are left for NormalizeText to read as
  // a word.
  if (rest.starts_with("o.")) {
    pos += 2;
    return OrdinalToWords(value, false);
  }
  if (rest.starts_with("a.")) {
    pos += 2;
    return OrdinalToWords(value, true);
  }
  if (rest.starts_with("os.")) {
    pos += 3;
    return OrdinalToWords(value, false) + "s";
  }
  if (rest.starts_with("as.")) {
    pos += 3;
    return OrdinalToWords(value, true) + "s";
  }
  return zeros + CardinalToWords(value);
}

}  // namespace

// Codes outside the four ranges, such as control characters and 127 to 160, have no name and give
// an empty string.
std::string CharacterName(unsigned char c) {
  if (c >= 32 && c <= 126) return kAsciiNames[c - 32];
  if (c >= 161 && c <= 191) return kSignNames[c - 161];
  if (c >= 192 && c <= 220) return kLetterNames[c - 192];
  if (c >= 224 && c <= 252) return kLetterNames[c - 224];
  return {};
}

bool LoadAbbreviations(std::string_view path) {
  // Cleared before reading, so a failed load leaves an empty table and not the previous one.
  normalizer.abbreviations.clear();
  const auto lines = ReadTextLines(path);
  if (!lines) return false;
  // The everyday rules live beside the abbreviations, in the file of the same name ending in
  // ".nor"; a voice without one reads figures and symbols one by one, as it always did.
  const size_t dot = path.rfind('.');
  // A dot counts as the start of an ending only after the last slash: "voz.abr" leads to
  // "voz.nor", while "v1.2/voz" has no ending and leads to "v1.2/voz.nor".
  const size_t slash = path.find_last_of("/\\");
  const std::string stem(path.substr(0, dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash) ? dot : path.size()));
  LoadEverydayRules(stem + ".nor");
  for (const std::string& raw : *lines) {
    const std::string line = TrimText(raw);
    if (line.empty() || line.front() == ';') continue;
    if (normalizer.abbreviations.size() >= kAbbreviationCapacity) break;
    const size_t equals = line.find('=');
    Abbreviation entry;
    if (equals == std::string::npos) {
      // A line without '=' is stored with an empty key; it still takes up room and is counted by
      // AbbreviationCount.
      entry.expansion = line.substr(0, 999);
    } else {
      entry.key = UpperText(TrimText(std::string_view(line).substr(0, equals)));
      entry.expansion = TrimText(std::string_view(line).substr(equals + 1, 999));
    }
    normalizer.abbreviations.push_back(std::move(entry));
  }
  return true;
}

size_t AbbreviationCount() { return normalizer.abbreviations.size(); }

// Searches in file order, so the first of two equal keys wins. An empty result means "not found",
// which makes an entry with an empty expansion count as none.
std::string FindAbbreviation(std::string_view word) {
  const std::string key = UpperText(word);
  for (const Abbreviation& entry : normalizer.abbreviations) {
    if (entry.key == key) return entry.expansion;
  }
  return {};
}

// Needs exactly three digit characters, zeros included, and does not check this. 235 becomes
// "duzentos e trinta e cinco"; "000" gives nothing, which CardinalToWords uses to recognise an
// empty group.
std::string GroupToWords(std::string_view digits) {
  if (digits == "000") return {};
  if (digits == "100") return "cem";
  const int a = digits[0] - '0';
  const int b = digits[1] - '0';
  const int c = digits[2] - '0';
  std::string out;
  auto connect = [&] { out += " e "; };
  if (a != 0) {
    out += kHundredsWords[a];
    if (b == 0 && c == 0) return out;
    connect();
  }
  // Ten to nineteen are one word, so the units digit is used up here: 215 ends as "duzentos e
  // quinze".
  if (b == 1) return out + kTeenWords[c];
  if (b != 0) {
    out += kTensWords[b];
    if (c == 0) return out;
    connect();
  }
  if (c != 0) out += kDigitWords[c];
  return out;
}

// The connector "e " goes before the last group when that group is below a hundred or a
// whole number of hundreds, as Brazilians read numbers and years: "mil e duzentos", "dois mil
// e vinte e seis", but "mil duzentos e cinq\xFC" "enta".
std::string CardinalToWords(uint64_t value) {
  if (value == 0) return "zero";
  // Fourteen zeros in front give even a single digit the fifteen places needed; of a longer number
  // the last fifteen digits are kept.
  std::string digits = "00000000000000" + std::to_string(value);
  digits = digits.substr(digits.size() - 15);
  std::array<std::string, 5> parts;
  for (size_t i = 0; i < 5; ++i) {
    const std::string_view group = std::string_view(digits).substr(i * 3, 3);
    parts[i] = GroupToWords(group);
    // The last group has no scale word. "001" takes the singular, so 1000000 starts "um milhão"
    // and 2000000 "dois milhões".
    if (i < 4 && group != "000") parts[i] += std::string(" ") + (group == "001" ? kScaleSingular[i] : kScalePlural[i]);
  }
  size_t last = 0;
  for (size_t i = 0; i < 5; ++i) {
    if (!parts[i].empty()) last = i;
  }
  std::string out;
  bool earlier = false;
  for (size_t i = 0; i < 5; ++i) {
    const std::string_view group = std::string_view(digits).substr(i * 3, 3);
    // With 1200 the last group is 200, a whole hundred, and gets the "e "; with 1250 it does not.
    // The test on earlier keeps a number of one group, such as 26, from starting with "e ".
    const bool roundOrSmall = group[0] == '0' || (group[1] == '0' && group[2] == '0');
    if (i == last && earlier && roundOrSmall) out += "e ";
    out += parts[i];
    earlier = earlier || !parts[i].empty();
  }
  // One thousand is said "mil", not "um mil", so the first three characters go; "um milhão" shares
  // the start and must be kept.
  if (out.starts_with("um mil") && !out.starts_with("um milh")) out.erase(0, 3);
  return out;
}

std::string OrdinalToWords(uint64_t value, bool feminine) {
  // From 2000 on the number is read as a cardinal and feminine has no effect. It also limits
  // thousands to 0 or 1 below, so one word for it is enough.
  if (value >= 2000) return CardinalToWords(value);
  if (value == 0) return "zero";
  std::string out;
  // Puts each word in front, so the calls go from units up to thousands: 121 builds "primeiro",
  // "vigésimo primeiro", "centésimo vigésimo primeiro". The space left at the end is trimmed on
  // return.
  auto put = [&](const char* word) {
    const std::string w = feminine ? Feminine(word) : std::string(word);
    out = w + " " + out;
  };
  const auto units = value % 10;
  const auto tens = value / 10 % 10;
  const auto hundreds = value / 100 % 10;
  const auto thousands = value / 1000;
  if (units != 0) put(kOrdinalUnits[units]);
  if (tens != 0) put(kOrdinalTens[tens]);
  if (hundreds != 0) put(kOrdinalHundreds[hundreds]);
  if (thousands != 0) put(kOrdinalThousand);
  return TrimText(out);
}

std::string NormalizeText(std::string_view input) {
  std::string single;
  if (input.size() == 1) {
    // A lone character is replaced by its name, so a single "." is spoken and not taken as a
    // pause. The name then runs through the steps below like other text; single must outlive
    // input, which now points into it.
    single = CharacterName(static_cast<unsigned char>(input.front()));
    input = single;
  }
  const std::string everyday = ReadEverydayText(input);
  const std::string_view text = everyday;
  std::string out;
  out.reserve(text.size() * 2);
  size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    const size_t from = pos == 0 ? 0 : pos - 1;
    // Looks one character back, so a dash between spaces becomes a comma: "ele - ela" gives "ele ,
    // ela".
    if (text.substr(from, 3) == " - ") {
      out += ',';
      ++pos;
    } else if (c == '-' && console::IsAsciiDigit(At(text, pos + 1))) {
      // Dashes inside a run of digits or right after a letter were already taken by ReadNumber and
      // ReadWord, so this one is a minus sign.
      out += "menos ";
      ++pos;
    } else if (console::IsAsciiDigit(c)) {
      out += ReadNumber(text, pos) + " ";
      // Reads decimals and dotted chains part by part: "3,14" gives "três vírgula quatorze", and
      // "2,05" keeps its zero as "dois vírgula zero cinco".
      while (pos + 1 < text.size() && (text[pos] == ',' || text[pos] == '.') && console::IsAsciiDigit(text[pos + 1])) {
        out += text[pos] == ',' ? "v\xEDrgula " : "ponto ";
        ++pos;
        out += ReadNumber(text, pos) + " ";
      }
    } else if (IsVoiceLetter(c)) {
      const std::string word = ReadWord(text, pos);
      std::string expansion;
      // Needs a space after the point, which is then dropped with the abbreviation. At the end of
      // the text the word stays as written and the point remains as a closing mark.
      if (At(text, pos) == '.' && At(text, pos + 1) == ' ') expansion = FindAbbreviation(word);
      if (!expansion.empty()) {
        out += expansion;
        ++pos;
      } else {
        out += word;
      }
    } else if (text.substr(pos, 3) == "...") {
      // Must be tested before the single point, or the first two points would each be read as
      // "ponto".
      out += "... ";
      pos += 3;
    } else if (c == '.' && pos + 1 < text.size() && text[pos + 1] != ' ') {
      // A point with something other than a space right after it is spoken; one before a space or
      // at the end passes through as a pause mark below.
      out += " " + CharacterName('.') + " ";
      ++pos;
    } else if (IsKeptMark(c)) {
      out += c;
      ++pos;
    } else if (c == '\t' || c == '\n' || c == '\r') {
      ++pos;
    } else {
      // The spaces keep the name apart from its neighbours; a character without a name leaves just
      // the two spaces.
      out += " " + CharacterName(static_cast<unsigned char>(c)) + " ";
      ++pos;
    }
  }
  return out;
}

}  // namespace ptvoice
