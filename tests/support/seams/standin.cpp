#include "support/seams/standin.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "platform/base/runtime.h"
#include "platform/base/syscalls.h"
#include "platform/console/keyboard.h"
#include "platform/console/terminal.h"

namespace {

struct StandIn {
  bool Opening = false;
  int Fd = -1;
  std::vector<std::string>* Writes = nullptr;
  bool KeysActive = false;
  std::deque<std::vector<int>> Keys;
  SysCalls Next;
  bool Installed = false;
};
StandIn Term;

bool Ours(int fd) { return fd >= 0 && fd == Term.Fd; }

int Open(const char* path, int flags, mode_t mode) {
  if (Term.Opening && std::strcmp(path, "/dev/tty") == 0) {
    Term.Fd = SysDefaults().Open("/dev/null", O_RDWR | O_CLOEXEC, 0);
    return Term.Fd;
  }
  return Term.Next.Open(path, flags, mode);
}

int Close(int fd) {
  if (Ours(fd)) Term.Fd = -1;
  return Term.Next.Close(fd);
}

ssize_t Write(int fd, const void* bytes, std::size_t n) {
  if (!Ours(fd)) return Term.Next.Write(fd, bytes, n);
  if (Term.Writes) Term.Writes->emplace_back(static_cast<const char*>(bytes), n);
  return static_cast<ssize_t>(n);
}

ssize_t Read(int fd, void* bytes, std::size_t n) {
  if (!Ours(fd)) return Term.Next.Read(fd, bytes, n);
  if (Term.Keys.empty()) throw ProgramEnd{KeyScriptEnded};
  // The key arrives decoded, and the read says that nothing more came.
  KeysTyped(Term.Keys.front());
  Term.Keys.pop_front();
  errno = EAGAIN;
  return -1;
}

int Ppoll(struct pollfd* fds, nfds_t n, const struct timespec* timeout, const sigset_t* mask) {
  if (n != 1 || !Ours(fds[0].fd)) return Term.Next.Ppoll(fds, n, timeout, mask);
  // One key at a time, as it is read: none comes while one waits. With
  // none left the read ends the program, which would wait for ever.
  const bool ready = !KeysWaiting();
  fds[0].revents = ready ? POLLIN : 0;
  return ready ? 1 : 0;
}

int WindowSize(int fd, struct winsize* size) {
  if (!Ours(fd)) return Term.Next.WindowSize(fd, size);
  std::memset(size, 0, sizeof *size);
  size->ws_col = 80;
  size->ws_row = 25;
  return 0;
}

int Tcgetattr(int fd, struct termios* modes) {
  if (!Ours(fd)) return Term.Next.Tcgetattr(fd, modes);
  std::memset(modes, 0, sizeof *modes);
  modes->c_lflag = ICANON | ECHO | ISIG;
  return 0;
}

int Tcsetattr(int fd, int when, const struct termios* modes) {
  return Ours(fd) ? 0 : Term.Next.Tcsetattr(fd, when, modes);
}

int Tcflush(int fd, int queue) { return Ours(fd) ? 0 : Term.Next.Tcflush(fd, queue); }

void Install() {
  if (Term.Installed) return;
  Term.Installed = true;
  Term.Next = Sys;
  Sys.Open = Open;
  Sys.Close = Close;
  Sys.Write = Write;
  Sys.Read = Read;
  Sys.Ppoll = Ppoll;
  Sys.WindowSize = WindowSize;
  Sys.Tcgetattr = Tcgetattr;
  Sys.Tcsetattr = Tcsetattr;
  Sys.Tcflush = Tcflush;
}

}  // namespace

void StandInOpen() {
  Install();
  if (TerminalFd() >= 0) return;
  Term.Opening = true;
  TerminalOpen();
  Term.Opening = false;
}

void StandInClose() {
  if (Term.Writes || Term.KeysActive || !Ours(TerminalFd())) return;
  TerminalClose();
}

void StandInKeepWrites(std::vector<std::string>* writes) {
  Install();
  Term.Writes = writes;
}

void StandInKeys(std::deque<std::vector<int>> keys, bool active) {
  Install();
  Term.Keys = std::move(keys);
  Term.KeysActive = active;
}
