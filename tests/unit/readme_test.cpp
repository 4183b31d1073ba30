// The README's examples of what the programs print, compared with what the
// build prints: a stale line there is a failed test here.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "dioexport/help.h"
#include "platform/base/runtime.h"
#include "platform/base/syscalls.h"
#include "platform/console/keyboard.h"
#include "platform/console/video.h"
#include "platform/dosfs/drives.h"
#include "platform/dosfs/drivetable.h"
#include "platform/start/program.h"
#include "support/seams/capture.h"
#include "support/seams/keyscript.h"
#include "support/seams/testprogram.h"
#include "support/tempdir.h"

namespace {

// The indented lines of the README's example block that follows the line
// holding `lead`, without their indentation.
std::vector<std::string> ExampleAfter(const std::string& lead) {
  std::istringstream readme(ReadBytes(SOURCE_ROOT "/README.md"));
  std::vector<std::string> block;
  bool found = false;
  for (std::string line; std::getline(readme, line);) {
    if (!found) {
      found = line.find(lead) != std::string::npos;
    } else if (line.rfind("    ", 0) == 0) {
      block.push_back(line.substr(4));
    } else if (!block.empty()) {
      break;
    }
  }
  return block;
}

// The host's open, after the dictionary it is asked for has gone: another
// program took it away between the pick and the open.
int OpenAfterTheDictionaryIsGone(const char* path, int flags, mode_t mode) {
  const std::string p = path;
  if (p == "FR.dio" || (p.size() > 7 && p.substr(p.size() - 7) == "/FR.dio")) unlink(path);
  return SysDefaults().Open(path, flags, mode);
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// The README's report of a failed file operation is that of a dictionary
// picked in C:\home\anna that is gone when dioexport opens it: C: is the
// host's root in a real run, a temporary folder here, whose path is left out
// of the line that names the host path.
TEST(Readme, RuntimeErrorExampleIsWhatTheBuildPrints) {
  const std::vector<std::string> example =
      ExampleAfter("A failed file operation ends a program with a line such as");
  ASSERT_EQ(example.size(), 2u);

  TempDir root;
  WriteBytes(root.Path + "/home/anna/FR.dio", std::string(80, 'x'));
  DriveReset();
  DriveMap('C', root.Path);
  ChangeDirectory(Text("\\home\\anna"));
  Sys.Open = OpenAfterTheDictionaryIsGone;
  KeyScript({0, 80, 13});  // Down past "..", Enter on FR.dio
  const int code = RunTestProgram({"0", "40"}, DioexportProgram);
  Sys.Open = SysDefaults().Open;
  DriveReset();
  EXPECT_EQ(code, 2);

  const char* stale =
      "the README's example under \"When something fails\" is stale: put the "
      "line the build prints there";
  EXPECT_EQ(FirstLine(ConsoleCaptured()), example[0]) << stale;
  std::string explained = FirstLine(ErrorsCaptured());
  const std::size_t at = explained.find(root.Path);
  if (at != std::string::npos) explained.erase(at, root.Path.size());
  EXPECT_EQ(explained, example[1]) << stale;
}

}  // namespace
