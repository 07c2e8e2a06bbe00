// UTF-8 text from outside (search results, web pages) as the Windows-1252 text the program
// shows and speaks, with nothing dropped and nothing turned into "?": a Latin letter that
// Windows-1252 lacks loses only its mark ("ş" becomes "s"), an emoji or symbol is named in
// Brazilian Portuguese from Unicode CLDR's annotations ("😀" becomes "rosto risonho"), and a
// run of another script is named once ("texto em cirílico").
#pragma once
#include <string>
#include <string_view>

namespace platform {

std::string Utf8ToSpokenCp1252(std::string_view utf8);

// The names table in use: DataDir() + "simbolos.txt" unless a test sets another file first.
void SetSymbolNamesFile(const std::string& path);

}  // namespace platform
