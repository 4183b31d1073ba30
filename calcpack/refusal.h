// How a Calcpack run ends early: one line for standard error and an exit code.
// Every check that refuses the run throws a PackRefusal; RunCalcpack catches it,
// prints the line and returns the code. Whatever the check left on disk was
// cleaned up before the throw.
#pragma once
#include <string>

struct PackRefusal {
  std::string Message;  // without the program's name and without a line end
  int ExitCode = 1;
};

[[noreturn]] inline void Refuse(std::string message) { throw PackRefusal{std::move(message), 1}; }
