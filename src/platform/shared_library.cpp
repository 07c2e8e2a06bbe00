#include "platform/shared_library.h"

#include <dlfcn.h>

namespace platform {

SharedLibrary OpenSharedLibrary(const std::string& pathOrName) {
  if (pathOrName.empty()) return nullptr;
  // RTLD_LOCAL: a synthesizer's own symbols must not answer lookups of another library.
  return ::dlopen(pathOrName.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* FindSharedSymbol(SharedLibrary library, const char* name) {
  if (!library) return nullptr;
  return ::dlsym(library, name);
}

void CloseSharedLibrary(SharedLibrary library) {
  if (library) ::dlclose(library);
}

std::string SharedLibraryError() {
  const char* text = ::dlerror();
  return text ? text : "";
}

}  // namespace platform
