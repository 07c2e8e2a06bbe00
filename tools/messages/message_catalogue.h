// A catalogue of the program's messages (data/messages.txt, data/sentences.txt): for each its key, the
// text written on the screen and what its recording says, UTF-8. Lines:
//   # comment, or an empty line
//   QBTCHAU   "Até a próxima, pessoal!"   Até a próxima, pessoal!
// The screen text stands in double quotes so that its blanks count; it holds no double quote.
// Neither text holds a semicolon (the build reads the file as a CMake list).
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace messages {

struct CatalogueEntry {
  std::string key;
  std::string screen;  // exactly as written on the screen, blanks included
  std::string spoken;  // what the recording says
  int line = 0;
};

struct ParsedCatalogue {
  std::vector<CatalogueEntry> entries;  // in the file's order, the order the program searches
  std::vector<std::string> errors;      // "line N: what is wrong"; empty when the file is sound
};

// Keys are upper-case ASCII words beginning with QB, each once.
ParsedCatalogue ParseMessageCatalogue(std::string_view content);

}  // namespace messages
