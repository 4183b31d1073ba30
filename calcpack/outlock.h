// One run at a time on an output's folder: two runs of one name never mix
// their files, and no lock file is left behind.
#pragma once
#include <string>

// While it lives, the run holds an advisory lock (flock) on the folder of
// the output path; a second run waits for the first to end. A folder that
// cannot be opened or locked (a file system without locks) is written
// without one.
struct OutputLock {
  explicit OutputLock(const std::string& outPath);
  ~OutputLock();
  OutputLock(const OutputLock&) = delete;
  OutputLock& operator=(const OutputLock&) = delete;

 private:
  int Fd = -1;
};
