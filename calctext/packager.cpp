#include "calctext/packager.h"

#include "calctext/calctext.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/video.h"

namespace {

constexpr int NotStarted = 127;
constexpr int EndUnknown = 126;

}  // namespace

std::vector<Text> PackagerWords(const Text& outputName) {
  // A name that begins with "-" would be taken for an option: in the
  // current directory's own form it can only be a file.
  Text here = !outputName.empty() && outputName[0] == '-' ? Text("./") : Text();
  return {Text("/C"), Text("Calcpack"), here + CalcTextName(outputName),
          here + outputName + Text(".89s"), Text("main")};
}

void RunPackager(const Text& outputName, Place at) {
  Text interpreter = EnvironmentValue("COMSPEC");
  ChildResult child = RunInterpreter(interpreter, PackagerWords(outputName));
  Text dat = CalcTextName(outputName);
  if (!child.Started || !child.Ended || child.Status != 0) {
    // The user's only output must not be erased after a failed packaging, and
    // the message must not promise a file the packager took away.
    std::string why =
        child.Ended || !child.Started ? "" : " (the packager's end could not be learned)";
    std::string file = Cp437ToUtf8(dat.Str());
    ConsoleWrite(FileIsThere(dat) ? "Packaging failed" + why + "; the calculator text file " +
                                        file + " was kept.\n"
                                  : "Packaging failed" + why + "; the calculator text file " +
                                        file + " is gone, nothing was kept.\n");
    EndProgram(!child.Started ? NotStarted : !child.Ended ? EndUnknown : child.Status);
  }
  FileErase(dat, at);
  FileUnlock();
}
