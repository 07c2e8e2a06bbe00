// What the desktop opens a document with: the default application for the document's type as
// xdg-mime reports it, and the command of that application's desktop entry.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Program text for the desktop's handler of the document at nativePath (UTF-8): the full path
// of the handler's program (Windows-1252); in double quotes and followed by the entry's own
// arguments when its command holds any besides the document. Empty when the document has no
// type, the type no default application, or that application's program cannot be found.
std::string DesktopHandlerFor(const std::string& nativePath);

// The words of a desktop entry's Exec value with its escapes and quoting resolved. The field
// codes are dropped (the document's place among them), "%%" gives "%".
std::vector<std::string> DesktopExecWords(std::string_view exec);

// The file of the desktop entry with this id ("firefox.desktop") in the applications
// directories of XDG_DATA_HOME and XDG_DATA_DIRS, the first found; empty when none.
std::string FindDesktopEntry(std::string_view id);

// A key's value in the [Desktop Entry] group of a desktop entry's text; nullopt when absent.
std::optional<std::string> DesktopEntryValue(std::string_view text, std::string_view key);

// Writes a small file of our own at nativePath: creates it, or replaces the content of a
// regular file of that name. A symbolic link, or anything else that is not a regular file we
// may write, is left alone: false. A file that could not be written whole is removed again.
bool WriteOwnFile(const std::string& nativePath, std::string_view content);
bool RemoveFile(const std::string& nativePath);

}  // namespace platform
