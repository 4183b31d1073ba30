#include "platform/base/programparts.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <climits>

#include "platform/base/runtime.h"
#include "platform/base/syscalls.h"

#ifndef PROGRAM_PARTS_DIR
#define PROGRAM_PARTS_DIR "/usr/lib/calctools"
#endif

namespace {

// The folder of the running program, with its final "/"; empty when the
// system does not say.
std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t n = Sys.Readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  const std::string whole(path, static_cast<std::size_t>(n));
  return whole.substr(0, whole.rfind('/') + 1);
}

[[noreturn]] void EndSaying(const std::string& line) {
  ErrorWrite(line + "\n");
  EndProgram(1);
}

}  // namespace

void* ProgramPartSymbol(const char* program, const std::string& fileName, const char* symbol) {
  std::string tried;
  void* part = nullptr;
  for (const std::string& folder : {ProgramFolder(), std::string(PROGRAM_PARTS_DIR "/")}) {
    if (folder.empty()) continue;
    const std::string path = folder + fileName;
    struct stat st;
    if (Sys.Stat(path.c_str(), &st) != 0) {
      tried += (tried.empty() ? "" : ", ") + path;
      continue;
    }
    part = Sys.Dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (part == nullptr) {
      // The loader's words name the file; without them, the name alone.
      const char* why = Sys.Dlerror();
      EndSaying(std::string(program) + ": " +
                (why != nullptr ? std::string(why) : path + " cannot be loaded"));
    }
    break;
  }
  if (part == nullptr)
    EndSaying(std::string(program) + ": its part " + fileName + " is not installed (looked for " +
              tried + ")");
  void* address = Sys.Dlsym(part, symbol);
  if (address == nullptr) EndSaying(std::string(program) + ": " + fileName + " lacks " + symbol);
  return address;
}
