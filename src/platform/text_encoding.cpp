#include "platform/text_encoding.h"

#include <algorithm>

#include <iconv.h>
#include <unicode/utf8.h>

#include <cerrno>
#include <cstdint>

namespace platform {
namespace {

// The 32 characters Windows-1252 puts at 0x80..0x9F; 0 where the code page has a hole.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char32_t Cp1252ToUnicode(unsigned char c) {
  if (c >= 0x80 && c < 0xA0 && kHighControls[c - 0x80] != 0) return kHighControls[c - 0x80];
  return c;
}

std::string Cp1252ToUtf8(std::string_view text) {
  // A table is exact and allocation-light; the code page holes (0x81, 0x8D, 0x8F, 0x90, 0x9D)
  // map to the C1 control of the same number so that nothing is lost on the way back.
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (unsigned char c : text) {
    AppendUtf8(out, Cp1252ToUnicode(c));
  }
  return out;
}

bool IsUtf8(std::string_view text) {
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t at = 0; at < length;) {
    UChar32 cp = 0;
    U8_NEXT(text.data(), at, length, cp);  // negative for a malformed sequence
    if (cp < 0) return false;
  }
  return true;
}

std::u32string Utf8ToUnicode(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t at = 0; at < length;) {
    UChar32 cp = 0;
    U8_NEXT(text.data(), at, length, cp);  // negative for a malformed sequence
    if (cp < 0) return {};
    out += static_cast<char32_t>(cp);
  }
  return out;
}

namespace {

// Opening a converter costs far more than converting a search result's title, so each
// thread keeps one open for its life.
struct Utf8Decoder {
  iconv_t cd = iconv_open("WINDOWS-1252", "UTF-8");
  ~Utf8Decoder() {
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
};

}  // namespace

std::string Utf8ToCp1252(std::string_view text) {
  // Plain ASCII is the same bytes in both sets; most of a page's rows need no converter at all.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return std::string(text);
  }
  thread_local Utf8Decoder decoder;
  iconv_t cd = decoder.cd;
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  std::string out;
  out.reserve(text.size());
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char buffer[1024];
  bool malformed = false;
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    if (r != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    if (errno == EILSEQ) {
      // Either malformed input or a character with no Windows-1252 form (and no
      // transliteration): tell the two apart by decoding the sequence length ourselves.
      unsigned char lead = static_cast<unsigned char>(*in);
      size_t len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
      if (len == 0 || len > inLeft) { malformed = true; break; }
      for (size_t i = 1; i < len; ++i) {
        if ((static_cast<unsigned char>(in[i]) & 0xC0) != 0x80) { malformed = true; break; }
      }
      if (malformed) break;
      out += '?';
      in += len;
      inLeft -= len;
      continue;
    }
    malformed = true;  // EINVAL: incomplete sequence at the end
    break;
  }
  if (malformed) return std::string();
  return out;
}

namespace {

// Text through an open converter. At what the converter cannot convert (a byte the set does not
// define, a character it lacks, a sequence cut off at the end) substitute puts one "?" and goes
// on past one byte; otherwise the conversion fails.
std::optional<std::string> Convert(iconv_t cd, std::string_view bytes, bool substitute) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char buffer[4096];
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    const size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
    if (!substitute) return std::nullopt;
    out += '?';
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    ++in;
    --inLeft;
  }
  // The shift back to the initial state that some sets write at the end.
  char* outPtr = buffer;
  size_t outLeft = sizeof buffer;
  iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  out.append(buffer, static_cast<size_t>(outPtr - buffer));
  return out;
}

std::optional<std::string> ConvertWith(const std::string& to, const std::string& from, std::string_view bytes,
                                       bool substitute) {
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::optional<std::string> out = Convert(cd, bytes, substitute);
  iconv_close(cd);
  return out;
}

}  // namespace

std::optional<std::string> CharsetToUtf8(std::string_view bytes, const std::string& charset) {
  return ConvertWith("UTF-8", charset, bytes, true);
}

std::optional<std::string> Utf8ToCharset(std::string_view utf8, const std::string& charset) {
  return ConvertWith(charset, "UTF-8", utf8, false);
}

}  // namespace platform
