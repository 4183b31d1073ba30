#include "support/seams/capture.h"

#include "platform/base/syscalls.h"
#include "support/seams/standin.h"

namespace {

struct Capture {
  bool Output = false;
  std::string Console, Errors;
  SysCalls Next;
  bool Installed = false;
};
Capture Kept;

ssize_t Write(int fd, const void* bytes, std::size_t n) {
  const char* text = static_cast<const char*>(bytes);
  if (Kept.Output && fd == 1) return Kept.Console.append(text, n), static_cast<ssize_t>(n);
  if (Kept.Output && fd == 2) return Kept.Errors.append(text, n), static_cast<ssize_t>(n);
  return Kept.Next.Write(fd, bytes, n);
}

void Install() {
  if (Kept.Installed) return;
  Kept.Installed = true;
  Kept.Next = Sys;
  Sys.Write = Write;
}

}  // namespace

void CaptureOutput(bool on) {
  Install();
  Kept.Output = on;
}

std::string& ConsoleCaptured() { return Kept.Console; }
std::string& ErrorsCaptured() { return Kept.Errors; }

void VideoCaptureFlushes(std::vector<std::string>* writes) {
  StandInKeepWrites(writes);
  if (writes) StandInOpen();
  else StandInClose();
}
