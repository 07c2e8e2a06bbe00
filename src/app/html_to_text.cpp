/*
 * Reduces an HTML fragment to plain text in one forward scan, building no tree. Plain runs are
 * copied as they are, while the text between "<" and ">" is gathered in upper case and handed to
 * EndTag, which adds line breaks or marks and switches the script and preformatted modes. Entities
 * are collected by name and looked up in a fixed table. A Pass carries the output and the modes
 * from one character to the next.
 */
#include "app/html_to_text.h"

#include <array>
#include <cstddef>

#include "console/text.h"
#include "platform/text_encoding.h"

namespace app {
namespace {

// Tag text beyond this length is dropped while the scan still runs on to ">", so long attributes
// cannot grow the buffer.
constexpr std::size_t kMaxTagText = 255;

struct Entity {
  std::string_view name;         // first letter in its own case, the rest upper case
  std::string_view replacement;  // Windows-1252
  // When true, the table name must itself begin in upper case, because only the incoming letter is
  // raised before comparing.
  bool eitherCaseFirst;          // first letter matches in either case
};

// Searched in this order; the first match wins.
constexpr std::array<Entity, 49> kEntities{{
    {"aACUTE", "\xE1", false},  {"eACUTE", "\xE9", false},  {"iACUTE", "\xED", false},
    {"oACUTE", "\xF3", false},  {"uACUTE", "\xFA", false},  {"AACUTE", "\xC1", false},
    {"EACUTE", "\xC9", false},  {"IACUTE", "\xCD", false},  {"OACUTE", "\xD3", false},
    {"UACUTE", "\xDA", false},  {"aCIRC", "\xE2", false},   {"eCIRC", "\xEA", false},
    {"oCIRC", "\xF4", false},   {"ACIRC", "\xC2", false},   {"ECIRC", "\xCA", false},
    {"OCIRC", "\xD4", false},   {"aTILDE", "\xE3", false},  {"oTILDE", "\xF5", false},
    {"ATILDE", "\xC3", false},  {"OTILDE", "\xD5", false},  {"aGRAVE", "\xE0", false},
    {"AGRAVE", "\xC0", false},  {"uTREMA", "\xFC", false},  {"UTREMA", "\xDC", false},
    {"uUML", "\xFC", false},    {"UUML", "\xDC", false},    {"cCEDIL", "\xE7", false},
    {"CCEDIL", "\xC7", false},  {"nTILDE", "\xF1", false},  {"NTILDE", "\xD1", false},
    {"QUOT", "\"", true},       {"APOS", "'", true},        {"GT", ">", true},
    {"LT", "<", true},          {"AMP", "&", true},         {"NBSP", " ", true},
    {"ORDF", "a", true},        {"ORDM", "o", true},        {"COPY", "\xA9", true},
    {"LAQUO", "\"", true},      {"RAQUO", "\"", true},      {"MIDDOT", "*", true},
    {"LDQUO", "\"", true},      {"RDQUO", "\"", true},      {"MDASH", "-", true},
    {"NDASH", "-", true},       {"RSQUO", "'", true},       {"SHY", " ", true},
    {"HELLIP", "...", true},
}};

bool NameMatches(const Entity& entity, std::string_view name) {
  // Equal, nonzero lengths are what make substr(1) and name[0] valid below.
  if (name.size() != entity.name.size() || name.empty()) return false;
  if (name.substr(1) != entity.name.substr(1)) return false;
  return entity.eitherCaseFirst ? console::UpperAscii(name[0]) == entity.name[0] : name[0] == entity.name[0];
}

std::string_view LookUpEntity(std::string_view name) {
  for (const Entity& entity : kEntities) {
    if (NameMatches(entity, name)) return entity.replacement;
  }
  // Empty means unknown; the caller then appends nothing, and the entity vanishes from the text.
  return {};
}

// State of one pass.
struct Pass {
  std::string output;
  bool inTag = false;
  bool inScript = false;
  bool preformatted = false;
  std::string tagText;  // cleared only by "<"
};

// Collects the entity name starting right after the "&" at index amp and returns the
// index just past what it consumed (the ";" included when there is one).
std::size_t CollectEntity(std::string_view text, std::size_t amp, std::string& name) {
  name.clear();
  std::size_t i = amp + 1;
  // The first letter keeps its case because it tells accented capitals apart: "&Eacute;" gives
  // "EACUTE" and "&eacute;" gives "eACUTE", two different entries.
  if (i < text.size()) name += text[i++];
  if (i < text.size()) name += console::UpperAscii(text[i++]);
  while (i < text.size() && text[i] != ';') name += console::UpperAscii(text[i++]);
  if (i < text.size()) ++i;  // the ";"
  return i;
}

void EndTag(Pass& pass) {
  pass.inTag = false;
  const std::string& tag = pass.tagText;
  // A prefix test, so that a script tag with attributes also starts the mode that keeps its
  // contents out of the output.
  if (tag.starts_with("SCRIPT")) {
    pass.output += "\r\n";
    pass.inScript = true;
    return;
  }
  if (tag == "/SCRIPT") {
    pass.inScript = false;
    return;
  }
  // Tags met within a script have no effect; the "/SCRIPT" test must stay above this line, or the
  // mode could not be left.
  if (pass.inScript) return;
  if (tag == "HR") {
    pass.output += "\r\n- - - - -";
  } else if (tag == "PRE") {
    pass.preformatted = true;
  } else if (tag == "/PRE") {
    pass.preformatted = false;
  } else if (tag == "LI") {
    pass.output += "\r\n. ";
  } else if (tag == "BR") {
    pass.output += "\r\n";
  } else if (tag == "P") {
    pass.output += "\r\n\r\n";
  } else if (tag == "IMG") {
    pass.output += " (imagem) ";
  } else if (tag == "H1" || tag == "H2" || tag == "H3" || tag == "H4" || tag == "H5" || tag == "H6" ||
             tag == "/H1" || tag == "/H2" || tag == "/H3" || tag == "/H4" || tag == "TABLE" ||
             tag == "/TABLE" || tag == "TR") {
    pass.output += "\r\n";
  }
}

}  // namespace

std::string HtmlToText(std::string_view text, bool utf8) {
  Pass pass;
  // A starting size, not a limit: "<HR>" is 4 bytes and yields 11.
  pass.output.reserve(text.size());
  std::string entityName;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    switch (c) {
      case '&':
        if (pass.inTag || pass.inScript) {
          ++i;
        } else {
          i = CollectEntity(text, i, entityName);
          const std::string_view replacement = LookUpEntity(entityName);
          // The first byte is enough, since each replacement in the table is either wholly ASCII
          // or a single Windows-1252 byte. The empty test comes first because an unknown entity
          // has no byte to read.
          const bool ascii = replacement.empty() || static_cast<unsigned char>(replacement[0]) < 0x80;
          if (utf8 && !ascii) {
            // For "&eacute;" the table's byte E9 becomes the two bytes C3 A9.
            pass.output += platform::Cp1252ToUtf8(replacement);
          } else {
            pass.output += replacement;
          }
        }
        continue;
      case '\n':
        ++i;
        if (!pass.inTag && !pass.inScript) {
          // Spaces after the line end are skipped too, so outside PRE a line end followed by three
          // spaces comes out as one space.
          pass.output += pass.preformatted ? "\r\n" : " ";
          while (i < text.size() && text[i] == ' ') ++i;
        }
        continue;
      // Dropped everywhere, so "\r\n" counts as one line end, handled at its "\n".
      case '\r':
        ++i;
        continue;
      case '<':
        pass.inTag = true;
        pass.tagText.clear();
        ++i;
        continue;
      case '>':
        EndTag(pass);
        ++i;
        continue;
      default:
        break;
    }
    if (pass.inTag) {
      if (pass.tagText.size() < kMaxTagText) pass.tagText += console::UpperAscii(c);
      ++i;
    } else if (pass.inScript) {
      ++i;
    } else {
      // Plain runs are copied in one piece; this is the common case of result text.
      std::size_t end = i + 1;
      // The run stops at the same characters the switch handles, so a new case there needs its
      // character here as well. UTF-8 sequences pass through whole, as their bytes are all 0x80 or
      // above.
      while (end < text.size()) {
        const char next = text[end];
        if (next == '&' || next == '\n' || next == '\r' || next == '<' || next == '>') break;
        ++end;
      }
      pass.output.append(text.substr(i, end - i));
      i = end;
    }
  }
  return pass.output;
}

}  // namespace app
