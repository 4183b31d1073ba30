// The dictionary exporter: the chosen dictionary's records become the
// calculator text file NAME.dat, which the packager turns into NAME.89s.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "calctext/packoptions.h"
#include "cmdline/options.h"
#include "platform/base/text.h"
#include "platform/start/program.h"

constexpr std::size_t DioexportHeapLimit = 65536;

// The file name in a chosen path: after the last "\" or ":", up to the first
// ".", at most 8 characters.
Text NamePart(const Text& path);

// The script form's output name: the host file name after the last "/",
// without its last extension ("vocabulary.dio" gives "vocabulary").
std::string HostNamePart(const std::string& path);

// What the command line asks for. The two numbers are read from the DOS
// command tail, as the screen form has always taken them.
struct DioexportRequest {
  std::int32_t HeaderOffset = 0;
  std::int32_t RecordSize = 0;
  std::string DictionaryPath;  // the third operand; empty for the screen form
  PackOptions Packing;         // what the script form asks of the packager
};

// The operands must be two numbers (decimal or "$" hexadecimal), the record
// size at least 1, and may name the dictionary as a third (the form without a
// screen, which the run says); anything else is refused before the screen
// is touched.
ProgramRun DioexportTakeCommandLine(const CommandLine& line);

// The whole run once the arguments passed the check: from the clearing of the
// screen to the hand-off, or without a screen on the dictionary named.
void DioexportMain(const DioexportRequest& request);
