#include "support/seams/capture.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "platform/syscalls.h"
#include "platform/terminal.h"

namespace {

struct Capture {
  bool Output = false;
  std::string Console, Errors;
  std::vector<std::string>* Frames = nullptr;
  int StandIn = -1;  // the stand-in terminal's descriptor (of /dev/null)
  SysCalls Next;
  bool Installed = false;
};
Capture Kept;

bool StandIn(int fd) { return fd >= 0 && fd == Kept.StandIn; }

ssize_t Write(int fd, const void* bytes, std::size_t n) {
  const char* text = static_cast<const char*>(bytes);
  if (Kept.Output && fd == 1) return Kept.Console.append(text, n), static_cast<ssize_t>(n);
  if (Kept.Output && fd == 2) return Kept.Errors.append(text, n), static_cast<ssize_t>(n);
  if (StandIn(fd)) {
    if (Kept.Frames) Kept.Frames->emplace_back(text, n);
    return static_cast<ssize_t>(n);
  }
  return Kept.Next.Write(fd, bytes, n);
}

int Open(const char* path, int flags, mode_t mode) {
  if (Kept.Frames && std::strcmp(path, "/dev/tty") == 0) {
    Kept.StandIn = Kept.Next.Open("/dev/null", O_RDWR | O_CLOEXEC, 0);
    return Kept.StandIn;
  }
  return Kept.Next.Open(path, flags, mode);
}

int WindowSize(int fd, struct winsize* size) {
  if (!StandIn(fd)) return Kept.Next.WindowSize(fd, size);
  std::memset(size, 0, sizeof *size);
  size->ws_col = 80;
  size->ws_row = 25;
  return 0;
}

int Tcgetattr(int fd, struct termios* modes) {
  if (!StandIn(fd)) return Kept.Next.Tcgetattr(fd, modes);
  std::memset(modes, 0, sizeof *modes);
  modes->c_lflag = ICANON | ECHO | ISIG;
  return 0;
}

int Tcsetattr(int fd, int when, const struct termios* modes) {
  return StandIn(fd) ? 0 : Kept.Next.Tcsetattr(fd, when, modes);
}

void Install() {
  if (Kept.Installed) return;
  Kept.Installed = true;
  Kept.Next = Sys;
  Sys.Write = Write;
  Sys.Open = Open;
  Sys.WindowSize = WindowSize;
  Sys.Tcgetattr = Tcgetattr;
  Sys.Tcsetattr = Tcsetattr;
}

}  // namespace

void CaptureOutput(bool on) {
  Install();
  Kept.Output = on;
}

std::string& ConsoleCaptured() { return Kept.Console; }
std::string& ErrorsCaptured() { return Kept.Errors; }

void VideoCaptureFlushes(std::vector<std::string>* writes) {
  Install();
  Kept.Frames = writes;
  if (writes && TerminalFd() < 0) TerminalOpen();
}
