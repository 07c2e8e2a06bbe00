/*
 * Picks a font file by asking fontconfig up to three times: for the named family, for a
 * fixed-pitch face, then with no family at all. FindConsoleFont decides which answer is
 * acceptable; Match does a single query and reports whether the family it found is really the one
 * asked for. An empty path in the result means that no font file was found.
 */
#include "platform/fonts.h"

#include <fontconfig/fontconfig.h>

#include "platform/text_encoding.h"

namespace platform {
namespace {

struct MatchResult {
  FontFile file;
  bool familyMatches = false;
};

// A font can carry several family names, for instance in different languages, so each is compared,
// ignoring case.
bool FamilyListHas(FcPattern* pattern, const std::string& family) {
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
    if (FcStrCmpIgnoreCase(value, reinterpret_cast<const FcChar8*>(family.c_str())) == 0) return true;
  }
  return false;
}

// The best file for a family; with monospaceOnly, a fixed-pitch face is asked for.
MatchResult Match(const std::string& family, bool monospaceOnly) {
  MatchResult result;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return result;
  if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  if (monospaceOnly) FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
  FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult outcome = FcResultNoMatch;
  // fontconfig answers with the nearest font even when the family is not installed, so a match
  // alone proves nothing about the name.
  FcPattern* match = FcFontMatch(nullptr, pattern, &outcome);
  FcPatternDestroy(pattern);
  if (!match) return result;
  FcChar8* file = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
    result.file.path = reinterpret_cast<const char*>(file);
    int index = 0;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) result.file.index = index;
    FcChar8* name = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name) {
      result.file.family = reinterpret_cast<const char*>(name);
    }
    int spacing = FC_PROPORTIONAL;
    result.file.monospace = FcPatternGetInteger(match, FC_SPACING, 0, &spacing) == FcResultMatch &&
                            (spacing == FC_MONO || spacing == FC_CHARCELL);
    result.familyMatches = !family.empty() && FamilyListHas(match, family);
  }
  // The strings read above belong to the pattern; they were copied into the result, so it can go
  // now.
  FcPatternDestroy(match);
  return result;
}

}  // namespace

FontFile FindConsoleFont(std::string_view face) {
  if (!FcInit()) return {};
  const std::string family = Cp1252ToUtf8(face);
  if (!family.empty()) {
    MatchResult asked = Match(family, false);
    if (asked.familyMatches) {
      // Only here is requestedFace set; a substitute keeps it false.
      asked.file.requestedFace = true;
      return asked.file;
    }
    // Not installed: a configured substitute will do when it is fixed-pitch (such as a
    // metric-compatible replacement); anything else would break the grid's look.
    if (!asked.file.path.empty() && asked.file.monospace) return asked.file;
  }
  MatchResult mono = Match("monospace", true);
  if (!mono.file.path.empty()) return mono.file;
  return Match("", false).file;
}

}  // namespace platform
