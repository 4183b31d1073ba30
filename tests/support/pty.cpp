#include "support/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/base/codepage.h"

extern char** environ;

namespace {

int ColourIndex(const VTermColor& c, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return -1;
}

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
  auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

int DosFromAnsi(int ansi) {
  static constexpr int Swap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return Swap[ansi & 7] + (ansi & 8);
}

int AnsiFromDos(int dos) { return DosFromAnsi(dos); }  // the swap is its own inverse

// ---------------------------------------------------------------------------
// Emulator

struct EmulatorCallbacks {
  static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<Emulator*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = value->boolean;
    if (prop == VTERM_PROP_ALTSCREEN) self->altScreen_ = value->boolean;
    return 1;
  }
  static void Output(const char* bytes, size_t len, void* user) {
    auto* self = static_cast<Emulator*>(user);
    if (self->Reply) self->Reply(std::string_view(bytes, len));
  }
};

namespace {
VTermScreenCallbacks ScreenCallbacks() {
  VTermScreenCallbacks cb;
  std::memset(&cb, 0, sizeof cb);
  cb.settermprop = EmulatorCallbacks::SetTermProp;
  return cb;
}
const VTermScreenCallbacks TheScreenCallbacks = ScreenCallbacks();
}  // namespace

Emulator::Emulator(int columns, int rows) : columns_(columns), rows_(rows) {
  vt_ = vterm_new(rows, columns);
  if (!vt_) throw std::runtime_error("vterm_new failed");
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, EmulatorCallbacks::Output, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &TheScreenCallbacks, this);
  // A program switching to the alternate screen would lose its drawing at its
  // end here as in a real terminal.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

Emulator::~Emulator() { vterm_free(vt_); }

void Emulator::Feed(std::string_view bytes) {
  if (!bytes.empty()) vterm_input_write(vt_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

void Emulator::Resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  vterm_set_size(vt_, rows, columns);
}

ScreenCell Emulator::Cell(int column, int row) const {
  ScreenCell out;
  VTermScreenCell cell;
  std::memset(&cell, 0, sizeof cell);
  VTermPos pos{row, column};
  if (vterm_screen_get_cell(screen_, pos, &cell)) {
    char32_t cp = cell.chars[0];
    if (cp == 0 || cp == char32_t(-1)) cp = ' ';
    out.CodePoint = cp;
    out.FgAnsi = ColourIndex(cell.fg, true);
    out.BgAnsi = ColourIndex(cell.bg, false);
    out.Reverse = cell.attrs.reverse != 0;
  }
  AppendUtf8(out.Utf8, out.CodePoint);
  out.Cp437 = out.CodePoint == ' ' ? ' ' : Cp437FromCodePoint(out.CodePoint);
  out.FgDos = out.FgAnsi < 0 ? 7 : DosFromAnsi(out.FgAnsi);
  out.BgDos = out.BgAnsi < 0 ? 0 : DosFromAnsi(out.BgAnsi);
  return out;
}

std::string Emulator::RowText(int row) const {
  std::string s;
  for (int c = 0; c < columns_; ++c) {
    VTermScreenCell cell;
    VTermPos pos{row, c};
    if (vterm_screen_get_cell(screen_, pos, &cell) && cell.chars[0] == uint32_t(-1)) continue;
    s += Cell(c, row).Utf8;
  }
  return s;
}

std::string Emulator::RowCp437(int row) const {
  std::string s;
  for (int c = 0; c < columns_; ++c) {
    int code = Cell(c, row).Cp437;
    s += static_cast<char>(code < 0 ? '?' : code);
  }
  return s;
}

int Emulator::CursorColumn() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col;
}

int Emulator::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row;
}

// ---------------------------------------------------------------------------
// PtyProgram

namespace {

// Whether the options set or remove a variable of the environment.
bool NamesVariable(const PtyOptions& options, std::string_view name) {
  for (auto& [k, v] : options.Env)
    if (k == name) return true;
  for (auto& u : options.Unset)
    if (u == name) return true;
  return false;
}

}  // namespace

PtyProgram::PtyProgram(const std::string& path, PtyOptions options)
    : emulator_(options.Columns, options.Rows) {
  // Everything the child needs is made before the fork.
  std::vector<std::string> args;
  args.push_back(path);
  for (auto& a : options.Args) args.push_back(a);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> env;
  auto removed = [&](std::string_view entry) {
    std::string_view name = entry.substr(0, entry.find('='));
    if (name == "TERM" || name == "COLUMNS" || name == "LINES") return true;
    if (name == "LC_ALL" || name == "NO_COLOR") return true;
    for (auto& u : options.Unset)
      if (name == u) return true;
    for (auto& [k, v] : options.Env)
      if (name == k) return true;
    return false;
  };
  for (char** e = environ; *e; ++e)
    if (!removed(*e)) env.emplace_back(*e);
  if (!options.Term.empty()) env.push_back("TERM=" + options.Term);
  if (!NamesVariable(options, "LC_ALL")) env.push_back("LC_ALL=C.UTF-8");
  for (auto& [k, v] : options.Env) env.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  Start(options, [&] {
    execve(path.c_str(), argv.data(), envp.data());
    const char msg[] = "PtyProgram: exec failed\r\n";
    if (write(2, msg, sizeof msg - 1) < 0) {
    }
    _exit(127);
  });
}

PtyProgram::PtyProgram(const std::function<int()>& body, PtyOptions options)
    : emulator_(options.Columns, options.Rows) {
  Start(options, [&] {
    if (options.Term.empty()) {
      unsetenv("TERM");
    } else {
      setenv("TERM", options.Term.c_str(), 1);
    }
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("NO_COLOR");
    for (auto& u : options.Unset) unsetenv(u.c_str());
    for (auto& [k, v] : options.Env) setenv(k.c_str(), v.c_str(), 1);
    int code = body();
    std::fflush(nullptr);
    _exit(code);
  });
}

void PtyProgram::Start(const PtyOptions& options, const std::function<void()>& inChild) {
  struct winsize ws;
  std::memset(&ws, 0, sizeof ws);
  ws.ws_col = static_cast<unsigned short>(options.Columns);
  ws.ws_row = static_cast<unsigned short>(options.Rows);
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &ws) < 0)
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  tcgetattr(slave, &startModes_);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

  std::fflush(nullptr);  // nothing buffered is written twice
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid_ == 0) {
    // The child: a new session whose controlling terminal is the slave.
    ::close(master_);
    if (login_tty(slave) < 0) _exit(126);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    if (!options.WorkDir.empty() && chdir(options.WorkDir.c_str()) < 0) _exit(126);
    inChild();
    _exit(127);
  }
  ::close(slave);
#ifdef SYS_pidfd_open
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
#endif
  if (pidfd_ >= 0) fcntl(pidfd_, F_SETFD, FD_CLOEXEC);
  // Replies are a few bytes; written as they come, never waiting (the
  // emulator is in the middle of its input then).
  emulator_.Reply = [this](std::string_view bytes) {
    if (::write(master_, bytes.data(), bytes.size()) < 0) {
    }
  };
}

PtyProgram::~PtyProgram() {
  if (!exited_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
  }
  if (pidfd_ >= 0) ::close(pidfd_);
  if (master_ >= 0) ::close(master_);
}

void PtyProgram::Type(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // The child reads slower than we type: take its output meanwhile.
      PumpFor(10);
      continue;
    }
    throw std::runtime_error(std::string("typing into the pty: ") + std::strerror(errno));
  }
}

void PtyProgram::Resize(int columns, int rows) {
  struct winsize ws;
  std::memset(&ws, 0, sizeof ws);
  ws.ws_col = static_cast<unsigned short>(columns);
  ws.ws_row = static_cast<unsigned short>(rows);
  emulator_.Resize(columns, rows);
  ioctl(master_, TIOCSWINSZ, &ws);  // the kernel sends SIGWINCH to the child
}

void PtyProgram::Signal(int sig) {
  if (!exited_) kill(pid_, sig);
}

void PtyProgram::Reap(bool block) {
  if (exited_) return;
  int st = 0;
  pid_t r;
  do r = waitpid(pid_, &st, block ? 0 : WNOHANG);
  while (r < 0 && errno == EINTR);
  if (r == pid_) {
    exited_ = true;
    status_ = st;
  }
}

bool PtyProgram::PumpFor(int timeoutMs) {
  struct pollfd fds[2];
  int n = 0;
  if (!outputEnded_) fds[n++] = {master_, POLLIN, 0};
  int pidIndex = -1;
  if (!exited_) {
    if (pidfd_ >= 0) {
      pidIndex = n;
      fds[n++] = {pidfd_, POLLIN, 0};
    } else if (timeoutMs > 20) {
      timeoutMs = 20;  // no pidfd: look at the child again this often
    }
  }
  if (n == 0) return false;
  int rc = poll(fds, static_cast<nfds_t>(n), timeoutMs);
  if (rc < 0) return false;
  bool any = false;
  if (!outputEnded_ && fds[0].revents) {
    char buf[4096];
    for (;;) {
      ssize_t got = ::read(master_, buf, sizeof buf);
      if (got > 0) {
        output_.append(buf, static_cast<std::size_t>(got));
        emulator_.Feed(std::string_view(buf, static_cast<std::size_t>(got)));
        any = true;
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && errno == EAGAIN) break;
      outputEnded_ = true;  // EIO: no slave is open any more
      any = true;
      break;
    }
  }
  if (pidIndex >= 0 && fds[pidIndex].revents) any = true;
  bool was = exited_;
  Reap(false);
  return any || exited_ != was;
}

void PtyProgram::Pump() {
  while (PumpFor(0)) {
  }
}

bool PtyProgram::WaitUntil(const std::function<bool()>& cond, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  Pump();
  for (;;) {
    if (cond()) return true;
    int left = MsLeft(deadline);
    if (left == 0) return false;
    if (exited_ && outputEnded_) return cond();  // nothing more will come
    PumpFor(left);
  }
}

bool PtyProgram::WaitForText(int row, std::string_view text, int timeoutMs) {
  return WaitUntil([&] { return RowText(row).find(text) != std::string::npos; }, timeoutMs);
}

bool PtyProgram::WaitForScreenText(std::string_view text, int timeoutMs) {
  return WaitUntil([&] { return ScreenText().find(text) != std::string::npos; }, timeoutMs);
}

bool PtyProgram::WaitForCell(int column, int row, char32_t codePoint, int timeoutMs) {
  return WaitUntil([&] { return Cell(column, row).CodePoint == codePoint; }, timeoutMs);
}

bool PtyProgram::WaitForCursor(int column, int row, int timeoutMs) {
  return WaitUntil([&] { return CursorColumn() == column && CursorRow() == row; }, timeoutMs);
}

bool PtyProgram::WaitForOutput(std::string_view bytes, std::size_t from, int timeoutMs) {
  return WaitUntil(
      [&] { return from <= output_.size() && output_.find(bytes, from) != std::string::npos; },
      timeoutMs);
}

bool PtyProgram::WaitForExit(int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  if (!WaitUntil([&] { return exited_; }, timeoutMs)) return false;
  // Read the output to its end (EIO once no slave is open; a grandchild that
  // still holds the terminal only delays this to the deadline).
  while (!outputEnded_ && MsLeft(deadline) > 0) PumpFor(MsLeft(deadline));
  return true;
}

int PtyProgram::ExitCode() const {
  if (!exited_) return -1;
  if (WIFEXITED(status_)) return WEXITSTATUS(status_);
  if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
  return -1;
}

bool PtyProgram::EndedBySignal(int sig) const {
  return exited_ && WIFSIGNALED(status_) && WTERMSIG(status_) == sig;
}

std::string PtyProgram::ScreenText() const {
  std::string s;
  for (int r = 0; r < emulator_.Rows(); ++r) s += RowText(r) + "\n";
  return s;
}

struct termios PtyProgram::ModesNow() const {
  struct termios t;
  std::memset(&t, 0, sizeof t);
  tcgetattr(master_, &t);
  return t;
}

bool SameModes(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

std::string DescribeModes(const struct termios& t) {
  char line[160];
  std::snprintf(line, sizeof line, "iflag=%#o oflag=%#o cflag=%#o lflag=%#o VMIN=%d VTIME=%d",
                unsigned(t.c_iflag), unsigned(t.c_oflag), unsigned(t.c_cflag), unsigned(t.c_lflag),
                t.c_cc[VMIN], t.c_cc[VTIME]);
  return line;
}

void PickChooserRow(PtyProgram& run, int row, const char* enter) {
  // Column 34 holds the first character of an entry; the bar is white on green.
  constexpr int EntryColumn = 34, FirstRow = 7, BarAttribute = 0x2F;
  ASSERT_TRUE(run.WaitUntil([&] {
    return run.Cell(EntryColumn, FirstRow).Attribute() == BarAttribute;
  })) << run.ScreenText();
  for (int r = FirstRow; r < row; ++r) run.Type("\x1b[B");
  ASSERT_TRUE(run.WaitUntil([&] { return run.Cell(EntryColumn, row).Attribute() == BarAttribute; }))
      << run.ScreenText();
  run.Type(enter);
}
