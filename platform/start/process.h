// DOS process services: the command tail, the environment, and running the
// command interpreter.
#pragma once
#include <string>
#include <vector>

#include "platform/base/text.h"

// The program's arguments joined by single blanks.
Text CommandTail();
void SetCommandTail(const std::vector<std::string>& args);

// The value of an environment variable, UTF-8 turned into code page 437; the
// empty text when it is missing.
Text EnvironmentValue(const char* name);

// Runs a program the way the packager hand-off needs it. The terminal is given
// back first and taken over again afterwards (a run without a screen has none
// and keeps its own signal handling); the child gets default signal handling,
// and no signal blocked, while this program ignores SIGQUIT, as system(3)
// does; a signal this program was started with ignored stays ignored in the
// child. SIGINT, SIGTERM and SIGHUP that reach this program while the child
// runs are passed on to it (a run without a screen passes on none that it
// ignores), and the wait goes on until it has ended: no child outlives the
// program.
// The words are passed whole, each as one argument converted to UTF-8; no
// shell ever parses them.
// - program not empty: that program, its whole name, runs with the words as
//   its arguments;
// - program empty: our own interpreter carries out "/C name words...": the
//   named command, found on PATH, with the remaining words.
struct ChildResult {
  bool Started = false;  // false: the program could not be started
  bool Ended = false;    // false: its end could not be learned (the wait failed)
  int Status = 0;        // its exit code; 128 + n when signal n ended it
  int Signal = 0;        // n when signal n ended it
  int Reached = 0;       // the signal passed on to it that reached this program, or 0
};
ChildResult RunInterpreter(const Text& program, const std::vector<Text>& words);
// The same with words that are host text already (UTF-8 names).
ChildResult RunInterpreter(const Text& program, const std::vector<std::string>& hostWords);

// Ends the program as the signal reaching it would have: the screen forms
// give the terminal back first (SIGINT is their Ctrl-C, exit code 255).
[[noreturn]] void EndAsSignalled(int sig);
