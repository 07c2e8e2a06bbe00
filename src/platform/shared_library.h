// Shared libraries loaded at run time: open one by path or name, look up its symbols, close it.
#pragma once
#include <string>

namespace platform {

using SharedLibrary = void*;  // nullptr: nothing loaded

// A path with a "/" is opened as is; a bare name goes through the system's library search.
// nullptr when it cannot be loaded.
SharedLibrary OpenSharedLibrary(const std::string& pathOrName);
// The address of an exported symbol, or nullptr when the library has none of that name.
void* FindSharedSymbol(SharedLibrary library, const char* name);
void CloseSharedLibrary(SharedLibrary library);
// Why the last open or lookup failed, as the system says it.
std::string SharedLibraryError();

}  // namespace platform
