// Turns the small HTML fragments of search results (highlighting tags, line breaks,
// character entities) into plain text for the console and speech.
#pragma once
#include <string>
#include <string_view>

namespace app {

// One left-to-right pass; tags and entities outside its tables vanish. The text is
// Windows-1252, or UTF-8 with utf8 (the entities then become UTF-8 too).
std::string HtmlToText(std::string_view text, bool utf8 = false);

}  // namespace app
