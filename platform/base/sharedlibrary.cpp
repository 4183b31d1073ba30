#include "platform/base/sharedlibrary.h"

#include <dlfcn.h>

#include <string>

#include "platform/base/runtime.h"
#include "platform/base/syscalls.h"

void* SharedLibrarySymbol(const char* soname, const char* symbol) {
  void* library = Sys.Dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) library = Sys.Dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = Sys.Dlerror();
    EndWithProblem(std::string("the library ") + soname + " cannot be loaded" +
                   (why != nullptr ? std::string(" (") + why + ")" : std::string()));
  }
  void* address = Sys.Dlsym(library, symbol);
  if (address == nullptr) EndWithProblem(std::string("the library ") + soname + " lacks " + symbol);
  return address;
}
