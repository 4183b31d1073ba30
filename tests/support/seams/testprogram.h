// Programs run in-process for tests, without a terminal: the command tail is
// the words joined by blanks, the screen exists only as VideoMemory, and
// what the run writes to standard output and error is kept (ConsoleCaptured,
// ErrorsCaptured, both emptied at the start). Drives, key scripts and file
// failures are set by the test beforehand. Each returns the exit code.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/start/program.h"
#include "support/seams/capture.h"

int RunTestProgram(const std::vector<std::string>& args, std::size_t heapLimit,
                   const std::function<void()>& body);
// A whole program: its command line parsed and checked, then its body
// (without a screen when the check says so).
int RunTestProgram(const std::vector<std::string>& args, const ProgramInfo& program);
