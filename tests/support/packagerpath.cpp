#include "support/packagerpath.h"

#include <stdlib.h>

#include <filesystem>

#include "support/tempdir.h"

namespace {

std::optional<std::string> Env(const char* name) {
  const char* value = getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void PutBack(const char* name, const std::optional<std::string>& value) {
  if (value) setenv(name, value->c_str(), 1);
  else unsetenv(name);
}

}  // namespace

CalcpackOnPath::CalcpackOnPath(const std::string& bin)
    : OldPath(Env("PATH")), OldComspec(Env("COMSPEC")) {
  MakeDirs(bin);
  std::filesystem::create_symlink(BUILD_ROOT "/Calcpack", bin + "/Calcpack");
  setenv("PATH", bin.c_str(), 1);
  unsetenv("COMSPEC");
}

CalcpackOnPath::~CalcpackOnPath() {
  PutBack("PATH", OldPath);
  PutBack("COMSPEC", OldComspec);
}
