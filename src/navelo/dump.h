// navelo --dump: what navelo reads of a page, as text on standard output, for scripts and for
// measuring; no console, no sound.
#pragma once
#include <string>

namespace navelo {

// Fetches the address and writes, in UTF-8, the page's title on the first line, then its rows
// in reading order from where the page opens: the article's rows, or every row with wholePage.
// A failure is written to standard error. The exit code: 0, or 1 when the page could not be read.
int DumpPage(const std::string& address, bool wholePage);

}  // namespace navelo
