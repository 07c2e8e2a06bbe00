// Replacing a file's content as one step, for files the user keeps (the settings file).
#pragma once
#include <string>
#include <string_view>

namespace platform {

// Writes contents to a temporary file in the file's own directory, flushes it to the disk and
// renames it over the file, so that a crash or a full disk leaves the old file or the new one,
// never half of one. An existing file keeps its permission bits; a symbolic link keeps
// pointing where it did (the file it leads to is replaced). A new file gets newFileMode.
// nativePath is a native UTF-8 file name. 0 on success, otherwise the errno of the step that
// failed; the file is then as it was and no temporary file is left behind.
int ReplaceFileContents(const std::string& nativePath, std::string_view contents, unsigned newFileMode);

}  // namespace platform
