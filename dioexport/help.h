// What dioexport tells about itself: its usage line and --help text, and the
// record the runtime starts it from.
#pragma once
#include "platform/start/program.h"

extern const ProgramInfo DioexportProgram;
