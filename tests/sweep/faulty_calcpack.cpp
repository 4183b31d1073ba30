// Calcpack with one of its host calls failing, for the fault sweep: the
// environment's FAULTY_CALCPACK holds "N ERRNO MARKER"; the (N + 1)-th call
// on files and folders fails with ERRNO, and when it does, MARKER is made
// holding the call's name. Calls made inside the libraries it links are
// out of the table's reach and never fail here.
#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "calcpack/packager.h"
#include "platform/base/syscalls.h"
#include "support/seams/callfaults.h"

namespace {

void Mark(const char* marker) {
  const char* name = FailedHostCall();
  if (!name) return;
  int fd = SysDefaults().Open(marker, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return;
  SysDefaults().Write(fd, name, std::strlen(name));
  SysDefaults().Close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  const char* setting = std::getenv("FAULTY_CALCPACK");
  int n = -1, hostErrno = 0;
  char marker[4096] = "";
  if (setting && std::sscanf(setting, "%d %d %4095s", &n, &hostErrno, marker) == 3 && n >= 0)
    FailAnyHostCall(hostErrno, n);
  const int code =
      RunCalcpack(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
  if (marker[0]) Mark(marker);
  return code;
}
