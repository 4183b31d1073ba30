#include "support/seams/terminalfaults.h"

#include <signal.h>

#include <cerrno>
#include <utility>

#include "platform/base/syscalls.h"
#include "platform/console/terminal.h"

namespace {

// Read from signal handlers too: a restore may come from one.
struct TerminalFaults {
  volatile sig_atomic_t Restores = 0;
  volatile sig_atomic_t RestoreError = 0;
  int Read = 0;
  int Write = 0;
  SysCalls Next;
  bool Installed = false;
};
TerminalFaults Faults;

int Tcsetattr(int fd, int when, const struct termios* modes) {
  if (Faults.Restores > 0 && (modes->c_lflag & ICANON)) {
    Faults.Restores = Faults.Restores - 1;
    errno = Faults.RestoreError;
    return -1;
  }
  return Faults.Next.Tcsetattr(fd, when, modes);
}

ssize_t Read(int fd, void* bytes, std::size_t n) {
  if (Faults.Read && fd == TerminalFd()) return errno = std::exchange(Faults.Read, 0), -1;
  return Faults.Next.Read(fd, bytes, n);
}

ssize_t Write(int fd, const void* bytes, std::size_t n) {
  if (Faults.Write && fd == TerminalFd()) return errno = std::exchange(Faults.Write, 0), -1;
  return Faults.Next.Write(fd, bytes, n);
}

void Install() {
  if (Faults.Installed) return;
  Faults.Installed = true;
  Faults.Next = Sys;
  Sys.Tcsetattr = Tcsetattr;
  Sys.Read = Read;
  Sys.Write = Write;
}

}  // namespace

void TerminalFailModeRestores(int error, int count) {
  Install();
  Faults.RestoreError = error;
  Faults.Restores = count;
}

void TerminalFailNext(bool reads, int error) {
  Install();
  (reads ? Faults.Read : Faults.Write) = error;
}
