#include "calctext/handoff.h"

#include "calctext/packager.h"
#include "platform/dosfs/files.h"

void WriteAndHandOff(const CalcTextTarget& target, const std::function<void(CalcTextOut)>& write,
                     std::size_t sizeHint, const std::function<void()>& closed) {
  if (target.Given.empty()) {
    FileHandle file = CreateCalcText(target.Typed);
    write(CalcTextOut(file));
    FileClose(file);
    if (closed) closed();
    RunPackager(target.Typed, target.ScreenWords);
    return;
  }
  std::string text;
  text.reserve(sizeHint);
  write(CalcTextOut(text));
  FileHandle file = FileCreateHostLocked(target.Given + ".dat");
  FileWriteWhole(file, text);
  FileClose(file, Repeat(2));
  if (closed) closed();
  RunPackagerOnHost(target.Given, target.Packing, Repeat(2));
}
