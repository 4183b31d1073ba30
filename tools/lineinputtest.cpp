// Test program for the terminal tests of the line input box: asks with the
// pairer's prompt and class set 7, then prints the whole result as hex bytes
// (code page 437) between [RESULT] and [END].
#include <cstdio>
#include <string>

#include "platform/base/runtime.h"
#include "platform/console/video.h"
#include "platform/start/program.h"
#include "textui/lineinput.h"
#include "textui/screen.h"

namespace {

void Body() {
  ClearScreen();
  CurrentFrame = DoubleFrame;
  Text result = LineInput("Output filename (without extension) : ", Digits | Letters | NoSpace);
  std::string line = "[RESULT]";
  for (std::size_t i = 0; i < result.size(); ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", result[i]);
    line += hex;
  }
  line += "[END]\n";
  ConsoleWrite(line);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, 200000, Body); }
