// Bytes the terminal receives for one step of a file list's highlight bar:
// pairlists' chooser, and `dialog --fselect` for comparison when it is
// installed, on the same folder in a pseudo-terminal (80 x 25). A step is one
// Down from the first file to the second or one Up back, each counted until
// the program has been quiet for a while. Run by hand: build/presenter_bench.
// Not part of the tests; the time per iteration includes the quiet waits.
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "support/pty.h"
#include "support/tempdir.h"

namespace {

constexpr int QuietMs = 80;

// Pumps until no output came for QuietMs; returns the output's size then.
std::size_t WaitQuiet(PtyProgram& p) {
  for (;;) {
    std::size_t before = p.Output().size();
    p.WaitUntil([] { return false; }, QuietMs);
    if (p.Output().size() == before || p.Exited()) return p.Output().size();
  }
}

// A folder of files only, F00001.TXT ..., so that both programs list the same
// names and the first two files are the step measured.
void MakeFolder(const TempDir& dir) {
  for (int i = 1; i <= 30; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%05d.TXT", i);
    WriteBytes(dir / name, "x");
  }
}

// Down as the terminal sends it: in application cursor mode (which dialog
// asks for) ESC O B, otherwise ESC [ B; Up the same.
std::string Arrow(const PtyProgram& p, char letter) {
  bool application = p.Output().find("\x1b[?1h") != std::string::npos;
  return std::string(application ? "\x1bO" : "\x1b[") + letter;
}

void MeasureSteps(benchmark::State& state, PtyProgram& p) {
  double bytes = 0, steps = 0;
  for (auto _ : state) {
    for (char letter : {'B', 'A'}) {
      std::size_t before = WaitQuiet(p);
      p.Type(Arrow(p, letter));
      bytes += static_cast<double>(WaitQuiet(p) - before);
      steps += 1;
    }
  }
  state.counters["bytes_per_step"] = steps > 0 ? bytes / steps : 0;
}

void OurChooserStep(benchmark::State& state) {
  TempDir dir;
  MakeFolder(dir);
  PtyOptions o;
  o.WorkDir = dir.Path;
  PtyProgram p(BUILD_ROOT "/pairlists", o);
  if (!p.WaitForText(8, "F00001.TXT")) {
    state.SkipWithError("the chooser did not come up");
    return;
  }
  // The list begins with \..; one Down puts the bar on the first file.
  WaitQuiet(p);
  p.Type(Arrow(p, 'B'));
  MeasureSteps(state, p);
}

void DialogFselectStep(benchmark::State& state) {
  const char* dialog = "/usr/bin/dialog";
  if (access(dialog, X_OK) != 0) {
    state.SkipWithError("dialog is not installed");
    return;
  }
  TempDir dir;
  MakeFolder(dir);
  PtyOptions o;
  o.WorkDir = dir.Path;
  o.Args = {"--fselect", dir.Path + "/", "20", "60"};
  PtyProgram p(dialog, o);
  if (!p.WaitForScreenText("F00001.TXT")) {
    state.SkipWithError("dialog did not come up");
    return;
  }
  // Tab moves the focus round the directory list, the buttons and the file
  // list; the file list has it when the cursor stands on its first row, on
  // the right half, where the bar then is on the first file.
  int firstRow = 0;
  while (firstRow < 24 && p.RowText(firstRow).find("F00001.TXT") == std::string::npos) ++firstRow;
  WaitQuiet(p);
  for (int tabs = 0; tabs < 8 && !(p.CursorRow() == firstRow && p.CursorColumn() >= 40); ++tabs) {
    p.Type("\t");
    WaitQuiet(p);
  }
  if (p.CursorRow() != firstRow || p.CursorColumn() < 40) {
    state.SkipWithError("the file list of dialog did not get the focus");
    return;
  }
  MeasureSteps(state, p);
}

BENCHMARK(OurChooserStep)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(DialogFselectStep)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
