// A program's main and its in-process form for tests: the start-up of every
// service of the layer, the body, and the end. It sits above all of them and
// hands the runtime what it needs from above.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/runtime.h"

// A program's main: help and version, the argument check, start-up on the
// real terminal (the size check, raw mode, signal handlers, the text
// attribute; SIGCHLD set to its default so that the packager's end can be
// learned whatever the parent handed down), the body, and the end. Returns
// the exit code.
int RunProgram(int argc, char** argv, const ProgramInfo& program);
// The same for a tool without help, version or argument check.
int RunProgram(int argc, char** argv, std::size_t heapLimit, void (*body)());

// The same for tests, in-process and without a terminal: the command tail is
// the words joined by blanks, the screen exists only as VideoMemory, console
// output is kept (ConsoleCaptured). Drives, key scripts and file failures are
// set by the test beforehand. Returns the exit code.
int RunTestProgram(const std::vector<std::string>& args, std::size_t heapLimit,
                   const std::function<void()>& body);
// A whole program in-process: its argument check, then its body.
int RunTestProgram(const std::vector<std::string>& args, const ProgramInfo& program);
