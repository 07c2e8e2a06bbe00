// The program's log: one line per failure the user was told about, with its technical cause
// (libcurl's error text, SDL's error, an errno), so that a helper can see later what went
// wrong. Lines go to $XDG_STATE_HOME/kalimo/<program>.log (default ~/.local/state/kalimo/).
// Never write a secret (a password, an API key) into a line.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// Names the log after the program ("tavirel", "navelo"); before this the name is "tavirel".
void LogStart(std::string_view programName);
// The log's file name (native UTF-8), its directory created; "/dev/null" when there is no
// home directory to put it in.
std::string LogPath();
// A mark file of this name in the log's directory, for what is done once for a user (an
// announcement at the first start): true when it was missing and is made now; false when it
// was there already, or cannot be made.
bool MakeStateMarkOnce(std::string_view name);
// Appends one line, stamped with the local date and time. The text is program text
// (Windows-1252; ASCII causes pass unchanged); line breaks inside it become blanks.
// A log that cannot be written is silently skipped: logging never fails the program.
void LogLine(std::string_view text);

}  // namespace platform
