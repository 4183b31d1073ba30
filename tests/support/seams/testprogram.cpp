#include "support/seams/testprogram.h"

#include "platform/base/runtime.h"
#include "platform/dosfs/files.h"

namespace {

int RunTestRun(const char* name, const std::vector<std::string>& args, std::size_t heapLimit,
               const std::function<void()>& body) {
  CaptureOutput(true);
  ConsoleCaptured().clear();
  ErrorsCaptured().clear();
  ProgramStartUp(name, args, heapLimit);
  int code = 0;
  try {
    body();
  } catch (const ProgramEnd& end) {
    code = end.ExitCode;
    // As a run from a script ends in RunProgram.
    if (RunsWithoutScreen() && code != 0) FileEraseUnfinished();
  }
  // Nothing of an in-process run stays open, as the end of a process would
  // leave nothing.
  FileHandlesEnd();
  return code;
}

}  // namespace

int RunTestProgram(const std::vector<std::string>& args, std::size_t heapLimit,
                   const std::function<void()>& body) {
  return RunTestRun("program", args, heapLimit, body);
}

int RunTestProgram(const std::vector<std::string>& args, const ProgramInfo& program) {
  return RunTestRun(program.Name, args, program.HeapLimit, [&] {
    bool answered = false;
    const ProgramRun run = ProgramTakeCommandLine(program, args, answered);
    RuntimeSetWithoutScreen(run.WithoutScreen);
    if (!answered) run.Body();
  });
}
