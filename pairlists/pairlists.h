// The word-list pairer: line n of the first chosen file becomes the head of
// entry n and line n of the second its translation, in the calculator text
// file NAME.dat that the packager turns into NAME.89s.
#pragma once
#include <cstddef>

#include "pairlists/arguments.h"
#include "platform/start/program.h"

constexpr std::size_t PairlistsHeapLimit = 200000;

// The whole run the request asks for: on the screen, or without one on the
// files it names.
void PairlistsMain(const PairlistsRequest& request);

// The request the command line asks for, and the run that takes it.
ProgramRun PairlistsTakeCommandLine(const CommandLine& line);
