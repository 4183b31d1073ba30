// The screen demo: clears the screen, selects the double frame, draws two
// boxes with text and a colour strip, and shows the code of every key typed
// and how many keys were read.
// Esc ends it with exit code 0; Ctrl-C ends it as Ctrl-Break (255).
#include <cstdio>

#include "platform/base/runtime.h"
#include "platform/console/keyboard.h"
#include "platform/console/video.h"
#include "platform/start/program.h"
#include "textui/screen.h"

namespace {

void ShowKey(const char* codes, unsigned count) {
  char line[40];
  std::snprintf(line, sizeof line, "Last key: %-10s", codes);
  PutText(22, 14, Text(line), 14, 1);
  std::snprintf(line, sizeof line, "Keys read: %-6u", count);
  PutText(22, 15, Text(line), 14, 1);
}

void Demo() {
  ClearScreen();
  CurrentFrame = DoubleFrame;

  FramedBox(2, 1, 30, 5, 14, 4);
  PutText(4, 3, "DOS text screen demo", 15, 4);

  FramedBox(20, 8, 59, 16, 15, 1);
  PutText(22, 10, "Press any key; Ctrl-C ends", 15, 1);
  PutText(22, 12, "Esc ends with exit code 0", 7, 1);
  unsigned count = 0;
  ShowKey("-", count);

  // The sixteen colours as foreground blocks, then as backgrounds.
  for (std::uint8_t c = 0; c < 16; ++c) {
    HLine(8 + 4 * c, 8 + 4 * c + 2, 19, 0xDB, c, 0);
    HLine(8 + 4 * c, 8 + 4 * c + 2, 20, ' ', 7, c);
  }
  PutText(8, 22, "Glyphs: \x01\x02\x03\x04\x05\x06 \xB0\xB1\xB2\xDB \xFA \x82\x85\x8A", 7, 0);

  for (;;) {
    std::uint8_t c = ReadKey();
    char codes[16];
    if (c == 27) EndProgram(0);
    if (c == 0) {
      std::snprintf(codes, sizeof codes, "0,%u", unsigned(ReadKey()));
    } else {
      std::snprintf(codes, sizeof codes, "%u", unsigned(c));
    }
    ShowKey(codes, ++count);
  }
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(argc, argv, 65536, Demo); }
