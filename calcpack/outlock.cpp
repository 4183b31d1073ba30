#include "calcpack/outlock.h"

#include <fcntl.h>
#include <sys/file.h>

#include "calcpack/outfile.h"
#include "platform/base/syscalls.h"

OutputLock::OutputLock(const std::string& outPath) {
  const std::string folder = OutputFolder(outPath);
  Fd = RetriedOnSignal(
      [&] { return Sys.Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
  if (Fd < 0) return;
  if (RetriedOnSignal([&] { return Sys.Flock(Fd, LOCK_EX); }) != 0) {
    Sys.Close(Fd);
    Fd = -1;
  }
}

OutputLock::~OutputLock() {
  if (Fd >= 0) Sys.Close(Fd);
}
