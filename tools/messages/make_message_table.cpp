// Turns the message catalogue into the program's table of screen texts (Windows-1252) and its
// typed keys:
//   make_message_table CATALOGUE OUTPUT KEYS
// writes OUTPUT, a C++ source that defines app::MessageTable() (app/message_table.h), and KEYS,
// the header app/message_keys.h with app::MessageKey, one value per key in the table's order,
// so that a key that is not in the catalogue does not compile. A text with a character
// Windows-1252 lacks stops the build.
#include <cstdio>
#include <fstream>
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

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_message_table CATALOGUE OUTPUT KEYS\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  if (!in) {
    std::fprintf(stderr, "%s: cannot read\n", argv[1]);
    return 1;
  }
  const messages::ParsedCatalogue catalogue = messages::ParseMessageCatalogue(content.str());
  bool sound = catalogue.errors.empty();
  for (const std::string& error : catalogue.errors) std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());

  std::string table, keys;
  for (const messages::CatalogueEntry& entry : catalogue.entries) {
    keys += "  " + entry.key + ",\n";
    const std::string text = platform::Utf8ToCp1252(entry.screen);
    if (platform::Cp1252ToUtf8(text) != entry.screen) {
      std::fprintf(stderr, "%s: line %d: %s: the screen text is not Windows-1252 text\n", argv[1], entry.line,
                   entry.key.c_str());
      sound = false;
    }
    table += "      {" + Literal(entry.key) + ", " + Literal(text) + "},\n";
  }
  if (!sound) return 1;

  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << "// Made by make_message_table from the message catalogue: edit the catalogue, not this file.\n"
         "#include \"app/message_table.h\"\n\n"
         "namespace app {\n\n"
         "std::span<const MessageText> MessageTable() {\n"
         "  static constexpr MessageText kTable[] = {\n"
      << table
      << "  };\n"
         "  return kTable;\n"
         "}\n\n"
         "}  // namespace app\n";
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write\n", argv[2]);
    std::remove(argv[2]);
    return 1;
  }
  std::ofstream header(argv[3], std::ios::binary | std::ios::trunc);
  header << "// Made by make_message_table from the message catalogue: edit the catalogue, not this file.\n"
            "#pragma once\n\n"
            "namespace app {\n\n"
            "// The keys of the message catalogue, in the order of its table.\n"
            "enum class MessageKey {\n"
         << keys
         << "};\n\n"
            "}  // namespace app\n";
  header.close();
  if (!header) {
    std::fprintf(stderr, "%s: cannot write\n", argv[3]);
    std::remove(argv[2]);
    std::remove(argv[3]);
    return 1;
  }
  return 0;
}
