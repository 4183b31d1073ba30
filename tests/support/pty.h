// The end-to-end harness: a program started in a real pseudo-terminal whose
// output is read by a real terminal emulator (Debian's libvterm).
//
//   PtyProgram demo(BUILD_ROOT "/screendemo");
//   ASSERT_TRUE(demo.WaitForText(12, "Press any key"));
//   demo.Type("\x1b[B");                        // Down, as xterm sends it
//   demo.Type("\x03");                          // Ctrl-C
//   ASSERT_TRUE(demo.WaitForExit());
//   EXPECT_EQ(demo.ExitCode(), 255);
//
// Every wait pumps the program's output into the emulator until its condition
// holds or its time-out passes (never a fixed sleep), and returns whether the
// condition came true. Rows and columns count from 0 at the top-left corner.
#pragma once
#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

// One cell of the emulator's screen.
struct ScreenCell {
  char32_t CodePoint = ' ';  // a blank for an empty cell
  std::string Utf8;          // the same as UTF-8
  int Cp437 = ' ';           // the code page 437 code of its glyph, -1 when none
  // Colours as the terminal's palette index 0-15 (ANSI order), -1 for the
  // terminal's default colour (and for RGB, which nothing of ours sends).
  int FgAnsi = -1;
  int BgAnsi = -1;
  // The same as DOS colour numbers: the default foreground counts as 7 (light
  // grey) and the default background as 0 (black), as 0x07 is drawn in them.
  int FgDos = 7;
  int BgDos = 0;
  bool Reverse = false;  // drawn in reverse video
  int Attribute() const { return BgDos * 16 + FgDos; }
};

// The DOS colour of an ANSI palette index (0-15) and back: DOS 1 blue, 3 cyan,
// 4 red and 6 brown are ANSI 4, 6, 1 and 3; bright colours are 8 to 15 in both.
int DosFromAnsi(int ansi);
int AnsiFromDos(int dos);

// A libvterm screen fed by hand: for tests that check what bytes draw.
class Emulator {
 public:
  Emulator(int columns = 80, int rows = 25);
  ~Emulator();
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void Feed(std::string_view bytes);
  void Resize(int columns, int rows);
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }

  ScreenCell Cell(int column, int row) const;
  // A row's text, every column, as UTF-8 (RowText) or as code page 437 codes
  // ('?' where code page 437 lacks the glyph).
  std::string RowText(int row) const;
  std::string RowCp437(int row) const;
  int CursorColumn() const;
  int CursorRow() const;
  bool CursorVisible() const { return cursorVisible_; }
  bool AltScreen() const { return altScreen_; }

  // Terminal replies (to a status query, say) go here; PtyProgram sends them on.
  std::function<void(std::string_view)> Reply;

 private:
  friend struct EmulatorCallbacks;
  VTerm* vt_;
  VTermScreen* screen_;
  int columns_, rows_;
  bool cursorVisible_ = true;
  bool altScreen_ = false;
};

// The child runs under LC_ALL=C.UTF-8 and without NO_COLOR unless Env sets
// them (or Unset removes LC_ALL), whatever the caller's environment holds.
struct PtyOptions {
  std::vector<std::string> Args;                         // argv[1] ...
  std::vector<std::pair<std::string, std::string>> Env;  // set in the child
  std::vector<std::string> Unset;                        // removed in the child
  std::string WorkDir;                                   // empty: the test's own
  int Columns = 80;
  int Rows = 25;
  std::string Term = "xterm-256color";  // empty: TERM unset
};

class PtyProgram {
 public:
  static constexpr int DefaultTimeoutMs = 10000;

  explicit PtyProgram(const std::string& path, PtyOptions options = {});
  // The child runs body in-process (a fork of the test) instead of a program,
  // and ends with its result; the options' Args are not used.
  explicit PtyProgram(const std::function<int()>& body, PtyOptions options = {});
  // A child still running is killed (SIGKILL) and reaped.
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  pid_t Pid() const { return pid_; }
  int MasterFd() const { return master_; }

  // Bytes as a terminal sends them for keys: "\x1b[B" Down, "\x7f" Backspace,
  // "\r" Enter, "\x03" Ctrl-C.
  void Type(std::string_view bytes);
  // Resizes the window (the child gets SIGWINCH) and the emulator with it.
  void Resize(int columns, int rows);
  // Sends a signal to the child.
  void Signal(int sig);

  // Waits until cond() holds, pumping output meanwhile.
  bool WaitUntil(const std::function<bool()>& cond, int timeoutMs = DefaultTimeoutMs);
  // The row's text (UTF-8) contains text.
  bool WaitForText(int row, std::string_view text, int timeoutMs = DefaultTimeoutMs);
  // Somewhere on the screen.
  bool WaitForScreenText(std::string_view text, int timeoutMs = DefaultTimeoutMs);
  bool WaitForCell(int column, int row, char32_t codePoint, int timeoutMs = DefaultTimeoutMs);
  bool WaitForCursor(int column, int row, int timeoutMs = DefaultTimeoutMs);
  // The raw output from offset on contains bytes.
  bool WaitForOutput(std::string_view bytes, std::size_t from = 0,
                     int timeoutMs = DefaultTimeoutMs);
  // The child ended; its output is then read to the end.
  bool WaitForExit(int timeoutMs = DefaultTimeoutMs);
  // Reads what output there is now, without waiting.
  void Pump();

  bool Exited() const { return exited_; }
  // The exit code; 128 + n when signal n ended it; -1 while it runs.
  int ExitCode() const;
  int RawStatus() const { return status_; }  // as waitpid gave it
  bool EndedBySignal(int sig) const;

  const Emulator& Screen() const { return emulator_; }
  ScreenCell Cell(int column, int row) const { return emulator_.Cell(column, row); }
  std::string RowText(int row) const { return emulator_.RowText(row); }
  std::string RowCp437(int row) const { return emulator_.RowCp437(row); }
  std::string ScreenText() const;  // every row, each followed by "\n"
  int CursorColumn() const { return emulator_.CursorColumn(); }
  int CursorRow() const { return emulator_.CursorRow(); }

  // Everything the child sent to the terminal, byte for byte.
  const std::string& Output() const { return output_; }

  // The terminal's modes (tcgetattr on the master side gives the slave's line
  // discipline on Linux): as they were before the child started, and now.
  const struct termios& ModesAtStart() const { return startModes_; }
  struct termios ModesNow() const;

 private:
  // Opens the pty and forks; the child, its terminal set up, calls inChild.
  void Start(const PtyOptions& options, const std::function<void()>& inChild);
  bool PumpFor(int timeoutMs);  // one wait of at most timeoutMs
  void Reap(bool block);

  Emulator emulator_;
  std::string output_;
  int master_ = -1;
  int pidfd_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  bool outputEnded_ = false;
  int status_ = 0;
  struct termios startModes_ {};
};

// The programs' file chooser on a terminal of 80 columns or more: waits for
// the highlight bar on the first list row (screen row 7), steps Down to
// screen row `row`, waits for the bar there and types `enter`. A step that
// does not come is a test failure.
void PickChooserRow(PtyProgram& run, int row, const char* enter = "\r");

// Whether two sets of terminal modes are the same (flags, control characters,
// speeds).
bool SameModes(const struct termios& a, const struct termios& b);
std::string DescribeModes(const struct termios& t);
