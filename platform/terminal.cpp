#include "platform/terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>  // program_invocation_short_name
#include <csignal>
#include <cstring>

#include "platform/video.h"

namespace {

int Fd = -1;
struct termios Saved;
// 1 while the terminal is in our raw mode; the signal handlers read it.
volatile sig_atomic_t Raw = 0;
volatile sig_atomic_t Resized = 0;
volatile sig_atomic_t ReleaseFailed = 0;
// The failure hook of the tests: restores still to fail, and with what.
volatile sig_atomic_t FailRestores = 0;
volatile sig_atomic_t FailRestoreError = 0;

// What the terminal must be given back with besides its modes: the colours
// reset and the ASCII set chosen (a signal may come in the middle of a flush
// that draws lines) and the cursor shown.
constexpr char GiveBackBytes[] = "\x1b[0m\x1b(B\x1b[?25h";

void WriteAll(int fd, const char* bytes, std::size_t n) {
  while (n > 0) {
    ssize_t done = ::write(fd, bytes, n);
    if (done < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += done;
    n -= static_cast<std::size_t>(done);
  }
}

// Tells the presenter the terminal's size (unchanged when it cannot be read).
void LearnSize() {
  struct winsize ws;
  std::memset(&ws, 0, sizeof ws);
  if (ioctl(Fd, TIOCGWINSZ, &ws) == 0) VideoSetTerminalSize(ws.ws_col, ws.ws_row);
}

// Async-signal-safe: only write and the bytes of a fixed text.
void SayReleaseFailed(int error) {
  char line[160];
  std::size_t n = 0;
  auto add = [&](const char* text) {
    while (*text && n < sizeof line) line[n++] = *text++;
  };
  add(program_invocation_short_name);
  add(": could not restore the terminal's modes (error ");
  char digits[8];
  int k = 0;
  unsigned e = static_cast<unsigned>(error);
  do digits[k++] = static_cast<char>('0' + e % 10);
  while ((e /= 10) > 0 && k < 8);
  while (k > 0 && n < sizeof line) line[n++] = digits[--k];
  add("); run stty sane\n");
  WriteAll(2, line, n);
}

int RestoreModes() {
  if (FailRestores > 0) {
    FailRestores = FailRestores - 1;
    errno = FailRestoreError;
    return -1;
  }
  return tcsetattr(Fd, TCSANOW, &Saved);
}

bool EnterRaw() {
  struct termios raw = Saved;
  raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_iflag &= ~tcflag_t(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | BRKINT | PARMRK);
  // OPOST (and ONLCR with it) stays, so console output keeps its carriage returns.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  int rc;
  do rc = tcsetattr(Fd, TCSANOW, &raw);
  while (rc < 0 && errno == EINTR);
  if (rc < 0) return false;
  Raw = 1;
  return true;
}

// SIGTERM, SIGHUP, SIGQUIT: give the terminal back, then end with the signal.
void EndWithSignal(int sig) {
  int saved = errno;
  TerminalRelease();
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);  // the signal is delivered here
  errno = saved;
  _exit(128 + sig);  // not reached
}

// SIGINT from outside: the DOS Ctrl-C, exit code 255 without "^C".
void EndWithCtrlC(int) {
  TerminalRelease();
  _exit(255);
}

void NoteResize(int) { Resized = 1; }

void Handle(int sig, void (*handler)(int)) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  // The ending handlers must not be interrupted by one another half-way.
  sigaddset(&sa.sa_mask, SIGTERM);
  sigaddset(&sa.sa_mask, SIGHUP);
  sigaddset(&sa.sa_mask, SIGINT);
  sigaddset(&sa.sa_mask, SIGQUIT);
  sa.sa_flags = handler == NoteResize ? SA_RESTART : 0;
  sigaction(sig, &sa, nullptr);
}

void Disposition(int sig, void (*handler)(int)) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}

}  // namespace

std::string TerminalOpen() {
  // At most 79 columns with a program name of up to 16 characters.
  const std::string need = std::string(program_invocation_short_name) + ": needs a terminal of " +
                           std::to_string(TerminalMinColumns) + " x " +
                           std::to_string(TerminalMinRows) + " or more";
  if (Fd >= 0) return {};
  int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return need + "; there is none.";
  struct winsize ws;
  std::memset(&ws, 0, sizeof ws);
  if (ioctl(fd, TIOCGWINSZ, &ws) < 0 || tcgetattr(fd, &Saved) < 0) {
    ::close(fd);
    return need + "; /dev/tty is not one.";
  }
  if (ws.ws_col < TerminalMinColumns || ws.ws_row < TerminalMinRows) {
    ::close(fd);
    return need + "; this one is " + std::to_string(ws.ws_col) + " x " + std::to_string(ws.ws_row) +
           ".";
  }
  Fd = fd;
  VideoSetTerminalSize(ws.ws_col, ws.ws_row);
  if (!EnterRaw()) {
    ::close(fd);
    Fd = -1;
    return need + "; its modes cannot be set.";
  }
  return {};
}

bool TerminalActive() { return Fd >= 0 && Raw; }

int TerminalFd() { return Fd; }

void TerminalRelease() {
  // Only async-signal-safe calls: tcsetattr and write (the cursor parking too).
  if (Fd < 0 || !Raw) return;
  Raw = 0;
  VideoParkCursor();
  int rc;
  do rc = RestoreModes();
  while (rc < 0 && errno == EINTR);
  if (rc < 0) {
    ReleaseFailed = 1;
    SayReleaseFailed(errno);
  }
  WriteAll(Fd, GiveBackBytes, sizeof GiveBackBytes - 1);
}

bool TerminalReleaseFailed() { return ReleaseFailed != 0; }

void TerminalTakeOver() {
  if (Fd < 0 || Raw) return;
  EnterRaw();
  LearnSize();  // it may have been resized while the child ran
  // The child wrote at the terminal's cursor, as console output does.
  VideoConsoleMovedCursor();
}

void TerminalSignalsInstall() {
  Handle(SIGTERM, EndWithSignal);
  Handle(SIGHUP, EndWithSignal);
  Handle(SIGQUIT, EndWithSignal);
  Handle(SIGINT, EndWithCtrlC);
  Handle(SIGWINCH, NoteResize);
}

void TerminalSignalsSetAside() {
  Disposition(SIGTERM, SIG_DFL);
  Disposition(SIGHUP, SIG_DFL);
  Disposition(SIGWINCH, SIG_DFL);
  Disposition(SIGINT, SIG_IGN);
  Disposition(SIGQUIT, SIG_IGN);
}

bool TerminalResized() {
  if (!Resized) return false;
  Resized = 0;
  if (Fd >= 0) LearnSize();
  return true;
}

void TerminalFailModeRestores(int error, int count) {
  FailRestoreError = error;
  FailRestores = count;
}
