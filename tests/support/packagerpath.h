// In-process runs packaged by the real Calcpack: the program's own command
// interpreter (COMSPEC unset) finds it on a PATH that holds only a link to the
// built one. The PATH and COMSPEC the test found are put back at the end.
#pragma once
#include <optional>
#include <string>

struct CalcpackOnPath {
  // bin: a folder that need not exist yet; the link is made in it.
  explicit CalcpackOnPath(const std::string& bin);
  ~CalcpackOnPath();
  CalcpackOnPath(const CalcpackOnPath&) = delete;
  CalcpackOnPath& operator=(const CalcpackOnPath&) = delete;

 private:
  std::optional<std::string> OldPath, OldComspec;
};
