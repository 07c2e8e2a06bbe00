// File names and directories. Program text names files in Windows-1252 and may use "\" or
// "/" as separator; built-in defaults are written under "c:\tesmar\". Everything is turned
// into a native UTF-8 path here, and names are matched without regard to case.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// Directory of the running executable (a native UTF-8 file name), with a trailing "/".
std::string ExecutableDir();
// Installed data directory: <prefix>/share/kalimo/ beside the executable's bin/, trailing "/",
// as Windows-1252 program text (NativePath gives the file name).
std::string DataDir();
// Installed library directory: <prefix>/lib/kalimo/ beside the executable's bin/, trailing "/".
std::string LibraryDir();
// Replaces DataDir() (tests, and the build tree's own layout if it ever differs).
void SetDataDir(const std::string& dir);

// "c:\tesmar\x\y" (any case, either separator) becomes DataDir() + "x/y"; other text unchanged.
std::string MapDefaultPath(std::string_view path);

// Native UTF-8 path for a program path: default mapping, separators to "/", Windows-1252 to
// UTF-8, and every component that does not exist as written matched case-insensitively
// against the directory's entries. When nothing matches, the mapped path is returned as is.
std::string NativePath(std::string_view path);

// Appends "/" unless the text is empty or already ends with "/" or "\".
std::string WithTrailingSeparator(std::string_view dir);

bool FileExists(std::string_view path);       // regular file, found case-insensitively
bool DirectoryExists(std::string_view path);  // found case-insensitively

// The process's current directory (Windows-1252 text), without a trailing separator.
std::string CurrentDirectory();
// The user's temporary directory with a trailing "/".
std::string TempDirectory();
// $XDG_CONFIG_HOME/kalimo/ or ~/.config/kalimo/, with a trailing "/".
std::string UserConfigDir();

}  // namespace platform
