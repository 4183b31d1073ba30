// The line input box end to end: build/lineinputtest asks with the pairer's prompt and
// class set 7 in a real pseudo-terminal and prints the result as
// "[RESULT]hex bytes[END]". Keys are typed as a terminal sends them: UTF-8
// for é, 0x7F for Backspace, "\r" for Enter, escape sequences for the arrows
// and function keys.
#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "support/pty.h"

namespace {

const char* const Prompt = "Output filename (without extension) : ";  // 38 characters
constexpr int Row = 12;
const std::string Tool = BUILD_ROOT "/lineinputtest";

// Starts the tool and waits until the box with its empty field is up.
void Start(PtyProgram& p) {
  ASSERT_TRUE(p.WaitForText(Row, Prompt)) << p.ScreenText();
  ASSERT_TRUE(p.WaitUntil([&] {
    const ScreenCell c = p.Cell(67, Row);
    return c.Cp437 == 0xDB && c.FgDos == 1 && c.BgDos == 1;
  })) << p.ScreenText();
}

// The field of the 38-character prompt, columns 51 to 67: full blocks blue
// on blue, except the shown characters (code page 437 codes) from column 52
// and the marker 0xFA after them, yellow on blue.
bool FieldShows(const PtyProgram& p, const std::string& shown) {
  for (int col = 51; col <= 67; ++col) {
    const ScreenCell c = p.Cell(col, Row);
    int i = col - 52;
    int want;
    int fg;
    if (i >= 0 && i < static_cast<int>(shown.size())) {
      want = static_cast<unsigned char>(shown[i]);
      fg = 14;
    } else if (!shown.empty() && i == static_cast<int>(shown.size())) {
      want = 0xFA;
      fg = 14;
    } else {
      want = 0xDB;
      fg = 1;
    }
    if (c.Cp437 != want || c.FgDos != fg || c.BgDos != 1) return false;
  }
  return true;
}

bool WaitForField(PtyProgram& p, const std::string& shown) {
  return p.WaitUntil([&] { return FieldShows(p, shown); });
}

// What the tool printed between [RESULT] and [END], once it has ended.
std::string Result(PtyProgram& p) {
  EXPECT_TRUE(p.WaitForExit()) << p.ScreenText();
  const std::string& out = p.Output();
  std::size_t from = out.find("[RESULT]");
  std::size_t to = out.find("[END]", from);
  if (from == std::string::npos || to == std::string::npos) return "<no result>";
  from += 8;
  return out.substr(from, to - from);
}

TEST(LineInputE2E, DrawsTheBoxAndLeavesTheCursorAlone) {
  PtyProgram p(Tool);
  Start(p);
  // The frame white on light grey, columns 10 to 69, rows 10 to 14.
  EXPECT_EQ(p.Cell(10, 10).Utf8, "╔");
  EXPECT_EQ(p.Cell(69, 10).Utf8, "╗");
  EXPECT_EQ(p.Cell(10, 14).Utf8, "╚");
  EXPECT_EQ(p.Cell(69, 14).Utf8, "╝");
  EXPECT_EQ(p.Cell(10, 12).Utf8, "║");
  EXPECT_EQ(p.Cell(10, 10).Attribute(), 0x7F);
  EXPECT_EQ(p.Cell(40, 14).Attribute(), 0x7F);
  // The prompt black on light grey, one grey cell, then the blue field.
  for (int col = 12; col <= 49; ++col) EXPECT_EQ(p.Cell(col, Row).Attribute(), 0x70) << col;
  EXPECT_EQ(p.Cell(50, Row).Attribute(), 0x77);
  EXPECT_TRUE(FieldShows(p, ""));
  EXPECT_EQ(p.Cell(68, Row).Attribute(), 0x77);
  // Outside the box the cleared screen.
  EXPECT_EQ(p.Cell(9, Row).Utf8, " ");
  EXPECT_EQ(p.Cell(70, Row).Utf8, " ");
  // The logic never moves the cursor: it stays where the clearing put it.
  EXPECT_TRUE(p.WaitForCursor(0, 0));
  p.Type("\r");
  EXPECT_EQ(Result(p), "");
  EXPECT_EQ(p.ExitCode(), 0);
}

TEST(LineInputE2E, Utf8BackspaceAndEnter) {
  PtyProgram p(Tool);
  Start(p);
  p.Type("\xC3\xA9");  // é, code page 437 0x82
  ASSERT_TRUE(WaitForField(p, "\x82")) << p.RowText(Row);
  EXPECT_EQ(p.Cell(52, Row).Utf8, "é");
  EXPECT_EQ(p.Cell(53, Row).Utf8, "·");
  p.Type("t\xC3\xA9x");
  ASSERT_TRUE(WaitForField(p, "\x82t\x82x")) << p.RowText(Row);
  p.Type("\x7f");  // Backspace as the terminal sends it
  ASSERT_TRUE(WaitForField(p, "\x82t\x82")) << p.RowText(Row);
  // Refused by class set 7: the space, "-", ".", and å (0x86, not a listed
  // letter); then one more accepted key shows that nothing was inserted.
  p.Type(" -.\xC3\xA5");
  p.Type("5");
  ASSERT_TRUE(WaitForField(p,
                           "\x82t\x82"
                           "5"))
      << p.RowText(Row);
  p.Type("\x7f");
  ASSERT_TRUE(WaitForField(p, "\x82t\x82")) << p.RowText(Row);
  p.Type("\r");
  EXPECT_EQ(Result(p), "82 74 82");
  EXPECT_EQ(p.ExitCode(), 0);
  // The box stays on the screen after Enter.
  EXPECT_NE(p.RowText(Row).find(Prompt), std::string::npos);
}

TEST(LineInputE2E, FieldScrollsAndReturnsTheWholeText) {
  PtyProgram p(Tool);
  Start(p);
  p.Type("abcdefghijklmn");
  ASSERT_TRUE(WaitForField(p, "abcdefghijklmn")) << p.RowText(Row);
  EXPECT_EQ(p.Cell(66, Row).Cp437, 0xFA);
  p.Type("o");
  ASSERT_TRUE(WaitForField(p, "bcdefghijklmno")) << p.RowText(Row);
  p.Type("\x7f");
  ASSERT_TRUE(WaitForField(p, "abcdefghijklmn")) << p.RowText(Row);
  p.Type("op");
  ASSERT_TRUE(WaitForField(p, "cdefghijklmnop")) << p.RowText(Row);
  p.Type("\r");
  EXPECT_EQ(Result(p), "61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F 70");
  EXPECT_EQ(p.ExitCode(), 0);
}

TEST(LineInputE2E, DeletingEverythingLeavesAPlainField) {
  PtyProgram p(Tool);
  Start(p);
  p.Type("abc");
  ASSERT_TRUE(WaitForField(p, "abc"));
  p.Type("\x7f\x7f\x7f\x7f");  // one more than there is: nothing happens
  ASSERT_TRUE(WaitForField(p, "")) << p.RowText(Row);
  p.Type("\r");
  EXPECT_EQ(Result(p), "");
  EXPECT_EQ(p.ExitCode(), 0);
}

TEST(LineInputE2E, ArrowAndFunctionKeysAreDroppedWhole) {
  PtyProgram p(Tool);
  Start(p);
  p.Type("a");
  ASSERT_TRUE(WaitForField(p, "a"));
  // Up (0,72 'H'), Left (0,75 'K'), F1 (0,59), F10 (0,68 'D'), Home, Delete:
  // none of their second codes may be inserted.
  p.Type("\x1b[A");
  p.Type("\x1b[D");
  p.Type("\x1bOP");
  p.Type("\x1b[21~");
  p.Type("\x1b[H");
  p.Type("\x1b[3~");
  p.Type("b");
  ASSERT_TRUE(WaitForField(p, "ab")) << p.RowText(Row);
  p.Type("\r");
  EXPECT_EQ(Result(p), "61 62");
  EXPECT_EQ(p.ExitCode(), 0);
}

// The CPU time the child has used so far, from /proc/<pid>/stat.
double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::size_t close = all.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(all.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  // Fields after the name: state (3) ... utime (14), stime (15).
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Host point: while no key is waiting the box waits for input rather than
// polling, so it uses (next to) no processor time.
TEST(LineInputE2E, WaitingDoesNotSpin) {
  PtyProgram p(Tool);
  Start(p);
  double before = CpuSeconds(p.Pid());
  ASSERT_GE(before, 0);
  auto start = std::chrono::steady_clock::now();
  // A measurement over a stretch of time: the wait pumps output and ends at
  // its time-out (the program must not end meanwhile).
  EXPECT_FALSE(p.WaitUntil([&] { return p.Exited(); }, 600));
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double used = CpuSeconds(p.Pid()) - before;
  EXPECT_LT(used, 0.25 * wall) << "used " << used << " s of CPU in " << wall << " s";
  p.Type("ok\r");
  EXPECT_EQ(Result(p), "6F 6B");
}

TEST(LineInputE2E, CtrlCIsCtrlBreak) {
  PtyProgram p(Tool);
  Start(p);
  p.Type("ab");
  ASSERT_TRUE(WaitForField(p, "ab"));
  p.Type("\x03");
  ASSERT_TRUE(p.WaitForExit()) << p.ScreenText();
  EXPECT_EQ(p.ExitCode(), 255);
  EXPECT_NE(p.Output().find("^C"), std::string::npos);
  EXPECT_EQ(p.Output().find("[RESULT]"), std::string::npos);
}

}  // namespace
