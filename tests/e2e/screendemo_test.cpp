// The screen demo in a real pseudo-terminal, read through libvterm: the box's
// glyphs and colours at their cells, the cursor at the top-left, keys typed as
// a terminal sends them, Ctrl-C as Ctrl-Break, the terminal given back on
// every end, the size check, and the redraw after a resize.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "support/hex.h"
#include "support/pty.h"

namespace {

const std::string Demo = BUILD_ROOT "/screendemo";

bool DemoDrawn(PtyProgram& p) {
  return p.WaitUntil([&] {
    return p.Cell(20, 8).Utf8 == "\u2554" &&
           p.RowText(14).find("Last key: -") != std::string::npos && p.CursorColumn() == 0 &&
           p.CursorRow() == 0;
  });
}

void ExpectTerminalGivenBack(const PtyProgram& p) {
  struct termios now = p.ModesNow();
  EXPECT_TRUE(SameModes(now, p.ModesAtStart()))
      << "at start: " << DescribeModes(p.ModesAtStart()) << "\nat end:   " << DescribeModes(now);
  EXPECT_TRUE(p.Screen().CursorVisible());
  EXPECT_FALSE(p.Screen().AltScreen());
  for (const char* alt : {"\x1b[?1049h", "\x1b[?1047h", "\x1b[?47h"})
    EXPECT_EQ(p.Output().find(alt), std::string::npos) << "alternate screen " << Hex(alt);
}

TEST(ScreenDemo, DrawsTheBoxWithItsGlyphsAndColours) {
  PtyProgram p(Demo);
  ASSERT_TRUE(DemoDrawn(p)) << p.ScreenText();

  // The big box: FramedBox(20, 8, 59, 16, 15, 1), white frame on blue.
  struct Expect {
    int Col, Row;
    const char* Glyph;
  };
  for (Expect e : {Expect{20, 8, "\u2554"},
                   {59, 8, "\u2557"},
                   {20, 16, "\u255A"},
                   {59, 16, "\u255D"},
                   {21, 8, "\u2550"},
                   {40, 16, "\u2550"},
                   {20, 9, "\u2551"},
                   {59, 15, "\u2551"}}) {
    ScreenCell c = p.Cell(e.Col, e.Row);
    EXPECT_EQ(c.Utf8, e.Glyph) << "at " << e.Col << "," << e.Row;
    EXPECT_EQ(c.FgDos, 15) << "at " << e.Col << "," << e.Row;
    EXPECT_EQ(c.BgDos, 1) << "at " << e.Col << "," << e.Row;
    EXPECT_EQ(c.FgAnsi, 15);
    EXPECT_EQ(c.BgAnsi, 4);  // DOS blue is ANSI colour 4
  }
  // Inside: full blocks, blue on blue; the text white on blue.
  ScreenCell inside = p.Cell(50, 11);
  EXPECT_EQ(inside.Utf8, "\u2588");
  EXPECT_EQ(inside.Attribute(), 0x11);
  EXPECT_EQ(p.RowCp437(10).substr(22, 26), "Press any key; Ctrl-C ends");
  EXPECT_EQ(p.Cell(22, 10).Attribute(), 0x1F);

  // The small box: yellow frame on red.
  ScreenCell small = p.Cell(2, 1);
  EXPECT_EQ(small.Utf8, "\u2554");
  EXPECT_EQ(small.Attribute(), 0x4E);
  EXPECT_EQ(small.FgAnsi, 11);  // yellow is bright brown: ANSI 3 + 8
  EXPECT_EQ(small.BgAnsi, 1);   // DOS red is ANSI colour 1

  // The colour strip: DOS colour c at column 8 + 4c of row 19.
  for (int c = 0; c < 16; ++c) {
    ScreenCell block = p.Cell(8 + 4 * c, 19);
    EXPECT_EQ(block.Utf8, "\u2588");
    EXPECT_EQ(block.FgDos, c) << "colour " << c;
    // Light grey on black is 0x07, drawn in the terminal's own colours.
    EXPECT_EQ(block.FgAnsi, c == 7 ? -1 : AnsiFromDos(c)) << "colour " << c;
    EXPECT_EQ(p.Cell(8 + 4 * c, 20).BgDos, c) << "colour " << c;
  }
  // Glyph pictures, the middle dot and é.
  EXPECT_EQ(p.RowText(22).substr(0, 8), "        ");
  EXPECT_NE(p.RowText(22).find("\u263A\u263B\u2665\u2666\u2663\u2660"), std::string::npos);
  EXPECT_NE(p.RowText(22).find("\u00B7 \u00E9\u00E0\u00E8"), std::string::npos);

  // The rest of the cleared screen: blanks in the terminal's own colours.
  ScreenCell blank = p.Cell(79, 24);
  EXPECT_EQ(blank.Utf8, " ");
  EXPECT_EQ(blank.FgAnsi, -1);
  EXPECT_EQ(blank.BgAnsi, -1);

  // The cursor stands at the top-left corner, shown.
  EXPECT_EQ(p.CursorColumn(), 0);
  EXPECT_EQ(p.CursorRow(), 0);
  EXPECT_TRUE(p.Screen().CursorVisible());
  EXPECT_EQ(p.Output().find("\x1b[?1049h"), std::string::npos);
  EXPECT_FALSE(p.Exited());

  // While it runs the terminal is in raw mode: no echo, no canonical input,
  // of the signal keys only the suspend key, no CR-to-NL on input; output
  // processing kept.
  struct termios raw = p.ModesNow();
  EXPECT_FALSE(SameModes(raw, p.ModesAtStart()));
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON), 0u) << DescribeModes(raw);
  EXPECT_NE(raw.c_lflag & ISIG, 0u) << DescribeModes(raw);
  EXPECT_EQ(raw.c_cc[VINTR], _POSIX_VDISABLE);
  EXPECT_EQ(raw.c_cc[VQUIT], _POSIX_VDISABLE);
  EXPECT_EQ(raw.c_cc[VSUSP], p.ModesAtStart().c_cc[VSUSP]);
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u) << DescribeModes(raw);
  EXPECT_NE(raw.c_oflag & OPOST, 0u) << DescribeModes(raw);
}

TEST(ScreenDemo, ShowsTheCodesOfTypedKeys) {
  PtyProgram p(Demo);
  ASSERT_TRUE(DemoDrawn(p)) << p.ScreenText();
  struct Key {
    const char* Bytes;
    const char* Shown;
  };
  for (Key k : {Key{"a", "97"},
                {"\x1b[A", "0,72"},
                {"\x1bOB", "0,80"},
                {"\x1b[4~", "0,79"},
                {"\x1b[1;5D", "0,75"},
                {"\xc3\xa9", "130"},
                {"\x7f", "8"},
                {"\n", "10"},
                {"\r\n", "13"},
                {"\r", "13"},
                {"\x1b[[A", "0,59"},
                {"\x1b[21~", "0,68"},
                {"\x1b[99~z", "122"}}) {
    p.Type(k.Bytes);
    std::string want = std::string("Last key: ") + k.Shown + " ";
    EXPECT_TRUE(p.WaitForText(14, want)) << "typed " << Hex(k.Bytes) << "\n" << p.RowText(14);
  }
  // NUL (Ctrl-@) is 0, 3, not the start of an extended key.
  p.Type(std::string(1, '\0'));
  EXPECT_TRUE(p.WaitForText(14, "Last key: 0,3 ")) << p.RowText(14);
  // A sequence in three writes.
  p.Type("\x1b[");
  p.Type("1;5");
  p.Type("C");
  EXPECT_TRUE(p.WaitForText(14, "Last key: 0,77 ")) << p.RowText(14);
  // Every key wait leaves the cursor at the top-left.
  EXPECT_TRUE(p.WaitForCursor(0, 0));
  EXPECT_FALSE(p.Exited());
}

// A pasted CR LF is one Enter; an LF alone is Ctrl-J. The count of keys read
// tells one Enter from two.
TEST(ScreenDemo, PastedCrLfIsOneKey) {
  PtyProgram p(Demo);
  ASSERT_TRUE(DemoDrawn(p)) << p.ScreenText();
  p.Type("x\r\n");
  ASSERT_TRUE(p.WaitForText(15, "Keys read: 2 ")) << p.ScreenText();
  p.Type("\n");
  ASSERT_TRUE(p.WaitForText(15, "Keys read: 3 ")) << p.ScreenText();
  EXPECT_TRUE(p.WaitForText(14, "Last key: 10 ")) << p.RowText(14);
  p.Type("\r\n\r\na");
  EXPECT_TRUE(p.WaitForText(14, "Last key: 97 ")) << p.RowText(14);
  EXPECT_TRUE(p.WaitForText(15, "Keys read: 6 ")) << p.RowText(15);
}

TEST(ScreenDemo, CtrlCEndsAsCtrlBreak) {
  PtyProgram p(Demo);
  ASSERT_TRUE(DemoDrawn(p)) << p.ScreenText();
  p.Type("\x03");
  ASSERT_TRUE(p.WaitForExit());
  EXPECT_EQ(p.ExitCode(), 255);
  // "^C" where the cursor stood, then the cursor under what the demo drew
  // (its lowest row is 22), where the shell's prompt comes.
  EXPECT_EQ(p.RowText(0).substr(0, 3), "^C ") << p.ScreenText();
  EXPECT_EQ(p.CursorRow(), 23);
  EXPECT_EQ(p.CursorColumn(), 0);
  // The screen stays as it was drawn.
  EXPECT_EQ(p.Cell(20, 8).Utf8, "\u2554");
  ExpectTerminalGivenBack(p);
}

TEST(ScreenDemo, EscEndsWithZero) {
  PtyProgram p(Demo);
  ASSERT_TRUE(DemoDrawn(p)) << p.ScreenText();
  p.Type("a");
  ASSERT_TRUE(p.WaitForText(14, "Last key: 97 "));
  p.Type("\x1b");  // a lone Esc: told from a sequence by the short wait
  ASSERT_TRUE(p.WaitForExit());
  EXPECT_EQ(p.ExitCode(), 0);
  EXPECT_EQ(p.RowText(0).substr(0, 2), "  ");  // an ordinary end writes nothing
  EXPECT_EQ(p.Cell(59, 16).Utf8, "\u255D");
  ExpectTerminalGivenBack(p);
}

// Every signal that ends a process by default and can be caught: the
// terminal is given back whole (modes, US-ASCII character set, colours,
// cursor shown under what the demo drew, its lowest row being 22), and the
// program ends by that signal. The faults are sent, not provoked: the
// sanitizer build has handlers of its own for real ones.
TEST(ScreenDemo, SignalsGiveTheTerminalBack) {
  struct rlimit noCore = {0, 0};
  setrlimit(RLIMIT_CORE, &noCore);  // QUIT, ABRT, SEGV and the others dump none
  // clang-format off
  const int signals[] = {
      SIGHUP, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2,
      SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,
      SIGPWR, SIGSYS, SIGRTMIN, SIGRTMIN + 1, SIGRTMAX - 1, SIGRTMAX,
  };
  // clang-format on
  for (int sig : signals) {
    SCOPED_TRACE("signal " + std::to_string(sig) + " (" + strsignal(sig) + ")");
    PtyProgram p(Demo);
    ASSERT_TRUE(DemoDrawn(p)) << p.ScreenText();
    std::size_t before = p.Output().size();
    p.Signal(sig);
    ASSERT_TRUE(p.WaitForExit());
    EXPECT_TRUE(p.EndedBySignal(sig)) << "status " << p.RawStatus();
    ExpectTerminalGivenBack(p);
    std::string tail = p.Output().substr(before);
    EXPECT_NE(tail.find("\x1b(B"), std::string::npos) << Hex(tail);
    EXPECT_NE(tail.find("\x1b[0m"), std::string::npos) << Hex(tail);
    EXPECT_EQ(p.CursorRow(), 23);
    EXPECT_EQ(p.CursorColumn(), 0);
  }
}

TEST(ScreenDemo, SigintIsTheDosCtrlC) {
  PtyProgram p(Demo);
  ASSERT_TRUE(DemoDrawn(p)) << p.ScreenText();
  p.Signal(SIGINT);
  ASSERT_TRUE(p.WaitForExit());
  EXPECT_EQ(p.ExitCode(), 255);
  EXPECT_EQ(p.Output().find("^C"), std::string::npos);  // without the text
  ExpectTerminalGivenBack(p);
}

TEST(ScreenDemo, RedrawnAfterAResize) {
  PtyProgram p(Demo);
  ASSERT_TRUE(DemoDrawn(p)) << p.ScreenText();
  std::size_t before = p.Output().size();
  p.Resize(100, 30);
  ASSERT_TRUE(p.WaitForOutput("\x1b[H\x1b[2J", before)) << Hex(p.Output().substr(before));
  EXPECT_TRUE(DemoDrawn(p)) << p.ScreenText();
  EXPECT_EQ(p.Cell(59, 16).Utf8, "\u255D");
  // Still reading keys.
  p.Type("b");
  EXPECT_TRUE(p.WaitForText(14, "Last key: 98 "));
}

TEST(ScreenDemo, WorksWithTermUnset) {
  PtyOptions o;
  o.Term = "";
  PtyProgram p(Demo, o);
  ASSERT_TRUE(DemoDrawn(p)) << p.ScreenText();
  EXPECT_EQ(p.Cell(20, 8).Attribute(), 0x1F);
  p.Type("\x03");
  ASSERT_TRUE(p.WaitForExit());
  EXPECT_EQ(p.ExitCode(), 255);
}

// The one line of a refusal fits in 79 columns.
void ExpectOneShortLine(const std::string& message) {
  EXPECT_EQ(message.find('\n'), message.size() - 1) << "one line: " << message;
  EXPECT_LE(message.size(), 80u) << message;
  EXPECT_NE(message.find("80 x 24"), std::string::npos) << message;
}

TEST(ScreenDemo, TooSmallTerminalIsRefused) {
  for (auto [columns, rows] : {std::pair{60, 20}, {79, 24}, {80, 23}}) {
    PtyOptions o;
    o.Columns = columns;
    o.Rows = rows;
    PtyProgram p(Demo, o);
    ASSERT_TRUE(p.WaitForExit());
    EXPECT_EQ(p.ExitCode(), 1);
    std::string size = std::to_string(columns) + " x " + std::to_string(rows);
    EXPECT_NE(p.Output().find(size), std::string::npos) << p.ScreenText();
    EXPECT_EQ(p.Output().find("\x1b[2J"), std::string::npos);  // nothing drawn
    EXPECT_EQ(p.Output().find("\u2554"), std::string::npos);
    std::string message = p.Output();
    // The terminal's output processing sends the line end as CR LF.
    if (message.size() >= 2 && message.substr(message.size() - 2) == "\r\n")
      message.replace(message.size() - 2, 2, "\n");
    ExpectOneShortLine(message);
    EXPECT_TRUE(SameModes(p.ModesNow(), p.ModesAtStart()));
  }
}

TEST(ScreenDemo, EightyByTwentyFourIsEnough) {
  PtyOptions o;
  o.Rows = 24;
  PtyProgram p(Demo, o);
  ASSERT_TRUE(DemoDrawn(p)) << p.ScreenText();
  EXPECT_EQ(p.Cell(2, 1).Utf8, "\u2554");  // not scrolled
  p.Type("\x1b");
  ASSERT_TRUE(p.WaitForExit());
  EXPECT_EQ(p.ExitCode(), 0);
  EXPECT_EQ(p.Cell(2, 1).Utf8, "\u2554");
  EXPECT_EQ(p.CursorRow(), 23);  // under the glyph row, the last one
}

// Smaller than 80 x 24 while it runs: one line says so; big enough again, the
// whole screen is back, and keys read meanwhile were not lost.
TEST(ScreenDemo, ResizeBelowTheMinimumAndBack) {
  PtyProgram p(Demo);
  ASSERT_TRUE(DemoDrawn(p)) << p.ScreenText();
  p.Resize(60, 20);
  ASSERT_TRUE(p.WaitForText(0, "Make the terminal at least 80 x 24")) << p.ScreenText();
  p.Type("q");
  p.Pump();
  for (int row = 1; row < 20; ++row) EXPECT_EQ(p.RowText(row), std::string(60, ' ')) << row;
  p.Resize(80, 24);
  ASSERT_TRUE(p.WaitForText(14, "Last key: 113 ")) << p.ScreenText();
  EXPECT_EQ(p.Cell(20, 8).Utf8, "\u2554");
  EXPECT_EQ(p.RowText(0), std::string(80, ' '));
  EXPECT_EQ(p.Cell(59, 16).Utf8, "\u255D");
  p.Type("b");
  EXPECT_TRUE(p.WaitForText(14, "Last key: 98 "));
}

TEST(ScreenDemo, NoTerminalIsRefused) {
  // A new session without a controlling terminal, standard error a pipe.
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setsid();
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(err[1], 2);
    close(err[0]);
    execl(Demo.c_str(), Demo.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(err[1]);
  std::string message;
  char buf[512];
  ssize_t n;
  while ((n = read(err[0], buf, sizeof buf)) > 0) message.append(buf, static_cast<std::size_t>(n));
  close(err[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  ExpectOneShortLine(message);
}

}  // namespace
