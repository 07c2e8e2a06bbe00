// Turns the small HTML fragments of search results (highlighting tags, line breaks,
// character entities) into plain Windows-1252 text for the console and speech.
#pragma once
#include <string>
#include <string_view>

namespace app {

// One left-to-right pass; tags and entities outside its tables vanish.
std::string HtmlToText(std::string_view text);

}  // namespace app
