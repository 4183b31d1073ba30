// Test program for the terminal tests of the file chooser: clears the screen,
// runs the chooser with the mask given as its argument ("*.*" without one) and
// prints the result and the current directory afterwards:
//   [RESULT]C:\DICT\FR.DIO       [END]
//   [DIR]C:\DICT[END]
#include <string>

#include "platform/base/runtime.h"
#include "platform/console/video.h"
#include "platform/dosfs/drives.h"
#include "platform/start/process.h"
#include "platform/start/program.h"
#include "textui/chooser.h"
#include "textui/screen.h"

namespace {

void Body() {
  ClearScreen();
  CurrentFrame = DoubleFrame;
  Text mask = CommandTail();
  if (mask.empty()) mask = "*.*";
  Text result = ChooseFile(mask);
  ConsoleWrite("[RESULT]" + result.Str() + "[END]\n");
  ConsoleWrite("[DIR]" + CurrentDirectory().Str() + "[END]\n");
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, 200000, Body); }
