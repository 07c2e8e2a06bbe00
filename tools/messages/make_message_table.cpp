// Turns the message catalogues into the program's table of texts (Windows-1252) and its typed
// keys:
//   make_message_table OUTPUT KEYS CATALOGUE...
// writes OUTPUT, a C++ source that defines ui::MessageTable() (ui/message_table.h), and KEYS,
// the header ui/message_keys.h with ui::MessageKey, one value per key in the table's order
// (the catalogues' entries one after the other), so that a key that is in no catalogue does
// not compile. A key in two catalogues, or a text with a character Windows-1252 lacks, stops
// the build.
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "message_catalogue.h"
#include "platform/text_encoding.h"

namespace {

// A C++ string literal of Windows-1252 bytes. Octal escapes are at most three digits long, so
// the letter after one can never be read as part of it.
std::string Literal(const std::string& bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\') {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

namespace {

bool ToCp1252(const char* catalogue, const messages::CatalogueEntry& entry, const std::string& utf8,
              const char* what, std::string& text) {
  text = platform::Utf8ToCp1252(utf8);
  if (platform::Cp1252ToUtf8(text) == utf8) return true;
  std::fprintf(stderr, "%s: line %d: %s: the %s is not Windows-1252 text\n", catalogue, entry.line, entry.key.c_str(),
               what);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: make_message_table OUTPUT KEYS CATALOGUE...\n");
    return 2;
  }
  bool sound = true;
  std::string table, keys;
  std::set<std::string> seen;
  for (int n = 3; n < argc; ++n) {
    const char* path = argv[n];
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    if (!in) {
      std::fprintf(stderr, "%s: cannot read\n", path);
      return 1;
    }
    const messages::ParsedCatalogue catalogue = messages::ParseMessageCatalogue(content.str());
    sound &= catalogue.errors.empty();
    for (const std::string& error : catalogue.errors) std::fprintf(stderr, "%s: %s\n", path, error.c_str());
    for (const messages::CatalogueEntry& entry : catalogue.entries) {
      if (!seen.insert(entry.key).second) {
        std::fprintf(stderr, "%s: line %d: %s is in an earlier catalogue too\n", path, entry.line, entry.key.c_str());
        sound = false;
      }
      std::string text, spoken;
      sound &= ToCp1252(path, entry, entry.screen, "screen text", text);
      sound &= ToCp1252(path, entry, entry.spoken, "spoken text", spoken);
      keys += "  " + entry.key + ",\n";
      table += "      {" + Literal(entry.key) + ", " + Literal(text) + ", " + Literal(spoken) + "},\n";
    }
  }
  if (!sound) return 1;

  const char* output = argv[1];
  const char* keysHeader = argv[2];
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out << "// Made by make_message_table from the message catalogues: edit the catalogues, not this file.\n"
         "#include \"ui/message_table.h\"\n\n"
         "namespace ui {\n\n"
         "std::span<const MessageText> MessageTable() {\n"
         "  static constexpr MessageText kTable[] = {\n"
      << table
      << "  };\n"
         "  return kTable;\n"
         "}\n\n"
         "}  // namespace ui\n";
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write\n", output);
    std::remove(output);
    return 1;
  }
  std::ofstream header(keysHeader, std::ios::binary | std::ios::trunc);
  header << "// Made by make_message_table from the message catalogues: edit the catalogues, not this file.\n"
            "#pragma once\n\n"
            "namespace ui {\n\n"
            "// The keys of the message catalogues, in the order of its table.\n"
            "enum class MessageKey {\n"
         << keys
         << "};\n\n"
            "}  // namespace ui\n";
  header.close();
  if (!header) {
    std::fprintf(stderr, "%s: cannot write\n", keysHeader);
    std::remove(output);
    std::remove(keysHeader);
    return 1;
  }
  return 0;
}
