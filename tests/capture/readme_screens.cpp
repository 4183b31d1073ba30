// Prints the screens the README shows, as text: the programs are started in
// the pseudo-terminal harness on a copy of examples/, driven with the keys a
// user would press, and the emulator's rows are printed as they stand.
//
//   build/readme_screens
//
// The highlight bar has no text of its own; its row is marked "<- highlight".
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/pty.h"
#include "support/tempdir.h"

namespace {

constexpr int HighlightBackground = 2;  // green, DOS numbering
constexpr int ListLeft = 33, ListRight = 47;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "readme_screens: %s\n", what.c_str());
  std::exit(1);
}

int HighlightRow(const PtyProgram& p) {
  for (int row = 0; row < p.Screen().Rows(); ++row)
    if (p.Cell(ListLeft, row).BgDos == HighlightBackground &&
        p.Cell(ListRight, row).BgDos == HighlightBackground)
      return row;
  return -1;
}

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The rows from the first to the last that hold anything but blanks.
void PrintScreen(const char* title, const PtyProgram& p) {
  std::vector<std::string> rows;
  int first = -1, last = -1;
  for (int row = 0; row < p.Screen().Rows(); ++row) {
    std::string text = TrimRight(p.RowText(row));
    if (!text.empty() && row == HighlightRow(p)) text += "   <- highlight";
    if (!text.empty()) {
      if (first < 0) first = row;
      last = row;
    }
    rows.push_back(text);
  }
  std::printf("--- %s\n", title);
  for (int row = first; row >= 0 && row <= last; ++row) std::printf("%s\n", rows[row].c_str());
}

// Moves the highlight down until its row shows name.
void Highlight(PtyProgram& p, const std::string& name) {
  for (int step = 0; step < 40; ++step) {
    int row = HighlightRow(p);
    if (row >= 0 && p.RowText(row).find(name) != std::string::npos) return;
    p.Type("\x1b[B");
    if (!p.WaitUntil([&] { return HighlightRow(p) != row; })) break;
  }
  Fail("the chooser shows no " + name);
}

// A fresh chooser has its highlight on its first row.
void WaitForFreshChooser(PtyProgram& p, int firstRow) {
  if (!p.WaitUntil([&] { return HighlightRow(p) == firstRow; })) Fail("no chooser");
}

PtyOptions InFolder(const std::string& dir) {
  PtyOptions o;
  o.WorkDir = dir;
  o.Unset = {"COMSPEC"};
  o.Env = {{"PATH", std::string(BUILD_ROOT) + ":/usr/bin:/bin"}};
  return o;
}

}  // namespace

int main() {
  TempDir dir;
  for (const char* name : {"FR.DIO", "francais.txt", "english.txt"})
    WriteBytes(dir / name, ReadBytes(std::string(SOURCE_ROOT) + "/examples/" + name));
  const int firstListRow = 7;

  {
    PtyOptions o = InFolder(dir.Path);
    o.Args = {"0", "40"};
    PtyProgram p(BUILD_ROOT "/dioexport", o);
    WaitForFreshChooser(p, firstListRow);
    Highlight(p, "FR.DIO");
    PrintScreen("dioexport 0 40: the file chooser, Down pressed once", p);
    p.Type("\x1b");
    if (!p.WaitForExit()) Fail("dioexport did not end on Esc");
  }
  {
    PtyProgram p(BUILD_ROOT "/pairlists", InFolder(dir.Path));
    WaitForFreshChooser(p, firstListRow);
    Highlight(p, "francais.txt");
    p.Type("\r");
    WaitForFreshChooser(p, firstListRow);
    Highlight(p, "english.txt");
    p.Type("\r");
    if (!p.WaitForScreenText("Output filename")) Fail("pairlists shows no name box");
    p.Type("animaux");
    if (!p.WaitForScreenText("animaux")) Fail("the name box does not show the name");
    PrintScreen("pairlists: the name box, animaux typed", p);
    p.Type("\r");
    if (!p.WaitForExit()) Fail("pairlists did not end after Enter");
    PrintScreen("pairlists: after Enter", p);
    std::printf("--- exit code %d, animaux.89s %s\n", p.ExitCode(),
                PathExists(dir / "animaux.89s") ? "written" : "missing");
  }
  return 0;
}
