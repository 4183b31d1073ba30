#include "platform/console/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>  // program_invocation_short_name
#include <csignal>
#include <cstring>
#include <utility>

#include "platform/base/runtime.h"
#include "platform/base/syscalls.h"

namespace {

// The parking bytes, in two buffers: the presenter fills the one not in use
// and then names it, so that a signal handler never reads one half-written.
struct Parking {
  char Bytes[16];
  std::size_t Size;
};

// What the signal handlers reach: the terminal, its modes, where the
// program stands with it, and the parking. Set up before the handlers are
// installed; the handlers change only the sig_atomic_t fields.
struct SignalReach {
  int Fd = -1;
  struct termios Saved = {};
  struct termios RawModes = {};
  // 1 while the terminal is in our raw mode.
  volatile sig_atomic_t Raw = 0;
  // 1 while the program holds the terminal: from its opening to the last
  // giving back, except while a child runs. A stop gives it back and keeps
  // holding it.
  volatile sig_atomic_t Held = 0;
  // A resize or a continue came, not yet told to the listener.
  volatile sig_atomic_t Resized = 0;
  volatile sig_atomic_t Resumed = 0;
  volatile sig_atomic_t ReleaseFailed = 0;
  Parking Parkings[2] = {};
  volatile sig_atomic_t ParkingInUse = 0;
};

// The terminal's state: what the handlers reach, and what only the program
// does.
struct TerminalState {
  SignalReach Reach;
  // After a failed read or write nothing more is written (giving back aside).
  bool Broken = false;
  TerminalListener Listener;
  // The signal mask of a key wait: the program's own, without the event
  // signals, which stay blocked outside the waits while the handlers are in.
  sigset_t WaitMask = {};
  // The stack the handlers run on, so that they run after a stack overflow too.
  alignas(16) char HandlerStack[64 * 1024];
};
TerminalState Term;

// What the terminal is given back with besides the parking and its modes: the
// US-ASCII character set, the colours reset (a signal may come in the middle
// of a flush) and the cursor shown.
constexpr char GiveBackBytes[] = "\x1b(B\x1b[0m\x1b[?25h";

// Every signal that can be caught and ends the process by default, the
// real-time ones aside (SIGRTMIN to SIGRTMAX are known only at run time).
// clang-format off
constexpr int EndingSignals[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV,
    SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
    SIGIO, SIGPWR, SIGSYS,
};
// clang-format on

template <typename F>
void ForEachEndingSignal(F f) {
  for (int sig : EndingSignals) f(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
}

sigset_t EndingSet() {
  sigset_t set;
  sigemptyset(&set);
  ForEachEndingSignal([&](int sig) { sigaddset(&set, sig); });
  return set;
}

// Tells the listener the terminal's size (nothing when it cannot be read).
void LearnSize() {
  struct winsize ws;
  std::memset(&ws, 0, sizeof ws);
  if (Sys.WindowSize(Term.Reach.Fd, &ws) == 0 && Term.Listener.Size)
    Term.Listener.Size(ws.ws_col, ws.ws_row);
}

// Async-signal-safe: only write and the bytes of fixed texts.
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

int RestoreModes() { return Sys.Tcsetattr(Term.Reach.Fd, TCSANOW, &Term.Reach.Saved); }

// Async-signal-safe. Raw counts from before the modes are set, so that a
// signal in between gives back what may already be raw. From the background
// this stops on SIGTTOU until the program is in the foreground again.
bool EnterRaw() {
  Term.Reach.Raw = 1;
  int rc;
  do rc = Sys.Tcsetattr(Term.Reach.Fd, TCSANOW, &Term.Reach.RawModes);
  while (rc < 0 && errno == EINTR);
  if (rc < 0) Term.Reach.Raw = 0;
  return rc == 0;
}

// Async-signal-safe: tcsetattr and write.
void GiveBack() {
  if (Term.Reach.Fd < 0 || !Term.Reach.Raw) return;
  Term.Reach.Raw = 0;
  const Parking& parking = Term.Reach.Parkings[Term.Reach.ParkingInUse];
  WriteAll(Term.Reach.Fd, parking.Bytes, parking.Size);
  int rc;
  do rc = RestoreModes();
  while (rc < 0 && errno == EINTR);
  // What counts is the last give-back: the terminal a run ends with.
  Term.Reach.ReleaseFailed = rc < 0;
  if (rc < 0) SayReleaseFailed(errno);
  WriteAll(Term.Reach.Fd, GiveBackBytes, sizeof GiveBackBytes - 1);
}

void Unblock(int sig) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  Sys.Sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// Every ending signal: give the terminal back, then end with the signal (its
// default action raised again, so that a shell sees what ended the program).
// SIGINT from outside is the DOS Ctrl-C: exit code 255, without "^C".
void EndWithSignal(int sig) {
  GiveBack();
  if (sig == SIGINT) _exit(255);
  SignalDisposition(sig, SIG_DFL);
  Sys.Raise(sig);
  Unblock(sig);      // the signal is delivered here
  _exit(128 + sig);  // not reached
}

void HandleStop(int);

void Handle(int sig, void (*handler)(int), const sigset_t& mask, int flags) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sa.sa_mask = mask;
  sa.sa_flags = flags;
  Sys.Sigaction(sig, &sa, nullptr);
}

void InstallStop() { Handle(SIGTSTP, HandleStop, EndingSet(), SA_RESTART); }

// Takes the terminal again after a stop and has the screen drawn anew.
void TakeBackAfterStop() {
  EnterRaw();
  Term.Reach.Resumed = 1;
}

// SIGTSTP (Ctrl-Z, or from outside): give the terminal back as at an end, then
// stop with the default action; once continued, take it again. The ending
// signals are held off while the terminal is given back and let in while the
// program is stopped, so that one sent with SIGCONT (a shell's kill of a
// stopped job) ends it before it takes the terminal again.
void HandleStop(int) {
  int saved = errno;
  bool held = Term.Reach.Held;
  GiveBack();
  SignalDisposition(SIGTSTP, SIG_DFL);
  sigset_t let = EndingSet();
  sigaddset(&let, SIGTSTP);
  Sys.Sigprocmask(SIG_UNBLOCK, &let, nullptr);
  Sys.Raise(SIGTSTP);  // stopped here until SIGCONT
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  Sys.Sigprocmask(SIG_BLOCK, &stop, nullptr);
  InstallStop();
  if (held && !Term.Reach.Raw) TakeBackAfterStop();
  errno = saved;
}

// SIGCONT, also after a stop that was no SIGTSTP (SIGSTOP, SIGTTOU): the
// shell may have set modes of its own meanwhile, so they are set again.
void HandleContinue(int) {
  int saved = errno;
  if (Term.Reach.Held) TakeBackAfterStop();
  errno = saved;
}

void NoteResize(int) { Term.Reach.Resized = 1; }

[[noreturn]] void EndWithFailure(const char* what, int error) {
  Term.Broken = true;
  ErrorWrite(std::string(program_invocation_short_name) + ": could not " + what +
             " the terminal (error " + std::to_string(error) + ": " + std::strerror(error) + ")\n");
  EndProgram(1);
}

}  // namespace

void TerminalListen(const TerminalListener& listener) { Term.Listener = listener; }

std::string TerminalOpen() {
  // At most 79 columns with a program name of up to 16 characters.
  const std::string need = std::string(program_invocation_short_name) + ": needs a terminal of " +
                           std::to_string(TerminalMinColumns) + " x " +
                           std::to_string(TerminalMinRows) + " or more";
  if (Term.Reach.Fd >= 0) return {};
  // Each call is made again when a signal interrupted it; a failure of the
  // terminal itself is named as one, apart from having none.
  int fd = RetriedOnSignal([] { return Sys.Open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY, 0); });
  if (fd < 0)
    return errno == ENXIO || errno == ENOENT
               ? need + "; there is none."
               : need + "; /dev/tty cannot be opened: " + std::strerror(errno) + ".";
  struct winsize ws;
  std::memset(&ws, 0, sizeof ws);
  if (RetriedOnSignal([&] { return Sys.WindowSize(fd, &ws); }) < 0 ||
      RetriedOnSignal([&] { return Sys.Tcgetattr(fd, &Term.Reach.Saved); }) < 0) {
    const int e = errno;
    Sys.Close(fd);
    return e == ENOTTY || e == EINVAL
               ? need + "; /dev/tty is not one."
               : need + "; /dev/tty cannot be used: " + std::strerror(e) + ".";
  }
  if (ws.ws_col < TerminalMinColumns || ws.ws_row < TerminalMinRows) {
    Sys.Close(fd);
    return need + "; this one is " + std::to_string(ws.ws_col) + " x " + std::to_string(ws.ws_row) +
           ".";
  }
  Term.Reach.RawModes = Term.Reach.Saved;
  Term.Reach.RawModes.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | IEXTEN);
  // Ctrl-Z stops the program, as in every terminal program; Ctrl-C and the
  // quit character reach the keyboard as bytes.
  Term.Reach.RawModes.c_lflag |= ISIG;
  Term.Reach.RawModes.c_cc[VINTR] = _POSIX_VDISABLE;
  Term.Reach.RawModes.c_cc[VQUIT] = _POSIX_VDISABLE;
  Term.Reach.RawModes.c_iflag &=
      ~tcflag_t(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | BRKINT | PARMRK);
  // OPOST (and ONLCR with it) stays, so console output keeps its carriage returns.
  Term.Reach.RawModes.c_cc[VMIN] = 1;
  Term.Reach.RawModes.c_cc[VTIME] = 0;
  Term.Reach.Fd = fd;
  if (Term.Listener.Size) Term.Listener.Size(ws.ws_col, ws.ws_row);
  // A parent that ignored SIGTTOU would let a start in the background draw
  // over the foreground; by default it waits, stopped, until it is brought there.
  SignalDisposition(SIGTTOU, SIG_DFL);
  SignalDisposition(SIGTTIN, SIG_DFL);
  if (!EnterRaw()) {
    const int e = errno;
    Sys.Close(fd);
    Term.Reach.Fd = -1;
    return need + "; its modes cannot be set: " + std::strerror(e) + ".";
  }
  Term.Reach.Held = 1;
  // The size may have changed while the program waited in the background.
  LearnSize();
  return {};
}

bool TerminalActive() { return Term.Reach.Fd >= 0 && Term.Reach.Raw; }

int TerminalFd() { return Term.Reach.Fd; }

void TerminalWrite(const char* bytes, std::size_t n) {
  if (Term.Reach.Fd < 0 || Term.Broken) return;
  while (n > 0) {
    ssize_t done = Sys.Write(Term.Reach.Fd, bytes, n);
    if (done < 0) {
      if (errno == EINTR) continue;
      EndWithFailure("write to", errno);
    }
    bytes += done;
    n -= static_cast<std::size_t>(done);
  }
}

std::size_t TerminalRead(char* bytes, std::size_t n) {
  ssize_t got = Sys.Read(Term.Reach.Fd, bytes, n);
  if (got > 0) return static_cast<std::size_t>(got);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
  if (got == 0) TerminalHungUp();
  // Linux answers a read after the other side closed with EIO: a hang-up.
  int error = errno;
  struct pollfd p = {Term.Reach.Fd, POLLIN, 0};
  if (error == EIO && Sys.Poll(&p, 1, 0) == 1 && (p.revents & POLLHUP)) TerminalHungUp();
  TerminalReadFailed(error);
}

void TerminalReadFailed(int error) { EndWithFailure("read", error); }

void TerminalHungUp() {
  // The terminal hung up: end as SIGHUP ends the program.
  Sys.Raise(SIGHUP);
  EndProgram(255);
}

void TerminalSetParking(std::string_view bytes) {
  int next = 1 - Term.Reach.ParkingInUse;
  Parking& parking = Term.Reach.Parkings[next];
  parking.Size = bytes.size() < sizeof parking.Bytes ? bytes.size() : sizeof parking.Bytes - 1;
  if (parking.Size > 0) std::memcpy(parking.Bytes, bytes.data(), parking.Size);
  Term.Reach.ParkingInUse = next;
}

void TerminalRelease() {
  GiveBack();
  Term.Reach.Held = 0;
}

bool TerminalReleaseFailed() { return Term.Reach.ReleaseFailed != 0; }

void TerminalClose() {
  if (Term.Reach.Fd < 0) return;
  GiveBack();
  Term.Reach.Held = 0;
  Sys.Close(Term.Reach.Fd);
  Term.Reach.Fd = -1;
}

void TerminalTakeOver() {
  if (Term.Reach.Fd < 0 || Term.Reach.Raw) return;
  EnterRaw();
  Term.Reach.Held = 1;
  LearnSize();  // it may have been resized while the child ran
}

void TerminalSignalsInstall() {
  stack_t stack;
  std::memset(&stack, 0, sizeof stack);
  stack.ss_sp = Term.HandlerStack;
  stack.ss_size = sizeof Term.HandlerStack;
  Sys.Sigaltstack(&stack, nullptr);
  // The ending handlers are not interrupted by one another half-way.
  sigset_t all;
  sigfillset(&all);
  ForEachEndingSignal([&](int sig) { Handle(sig, EndWithSignal, all, SA_ONSTACK); });
  InstallStop();
  sigset_t none;
  sigemptyset(&none);
  Handle(SIGCONT, HandleContinue, none, SA_RESTART);
  Handle(SIGWINCH, NoteResize, none, SA_RESTART);
  // Blocked once here rather than around every wait: a key wait lets them in
  // through its own mask, so a burst of keys costs no mask call per key.
  sigset_t events;
  sigemptyset(&events);
  TerminalAddEventSignals(events);
  Sys.Sigprocmask(SIG_BLOCK, &events, &Term.WaitMask);
  for (int sig = 1; sig < NSIG; ++sig)
    if (sigismember(&events, sig)) sigdelset(&Term.WaitMask, sig);
}

void TerminalSignalsSetAside() {
  // A stop or a resize while the child runs reaches this program too.
  Sys.Sigprocmask(SIG_SETMASK, &Term.WaitMask, nullptr);
  ForEachEndingSignal([](int sig) { SignalDisposition(sig, SIG_DFL); });
  SignalDisposition(SIGTSTP, SIG_DFL);
  SignalDisposition(SIGCONT, SIG_DFL);
  SignalDisposition(SIGWINCH, SIG_DFL);
  SignalDisposition(SIGINT, SIG_IGN);
  SignalDisposition(SIGQUIT, SIG_IGN);
}

void TerminalAddEventSignals(sigset_t& set) {
  sigaddset(&set, SIGWINCH);
  sigaddset(&set, SIGTSTP);
  sigaddset(&set, SIGCONT);
}

bool TerminalEventsPending() { return Term.Reach.Resized || Term.Reach.Resumed; }

const sigset_t& TerminalWaitMask() { return Term.WaitMask; }

bool TerminalTakeEvents() {
  if (!Term.Reach.Resized && !Term.Reach.Resumed) return false;
  Term.Reach.Resized = 0;
  Term.Reach.Resumed = 0;
  if (Term.Reach.Fd >= 0) LearnSize();
  if (Term.Listener.Repaint) Term.Listener.Repaint();
  return true;
}
