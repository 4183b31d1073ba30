// The script forms read a file whole only up to a limit: a device that never
// ends is refused there in one line, exit code 1, never by an abort.
#include <gtest/gtest.h>

#include "support/detached.h"
#include "support/tempdir.h"

namespace {

TEST(InputLimits, EndlessInputsAreRefusedAtTheLimit) {
  TempDir dir;
  DetachedOptions o;
  o.WorkDir = dir.Path;
  const struct {
    std::vector<std::string> Args;
    const char* Err;
  } cases[] = {
      {{"--table", "/dev/zero", "x"},
       "pairlists: /dev/zero: larger than 256 MiB; nothing was written\n"},
      {{"/dev/zero", "/dev/null", "x"},
       "pairlists: /dev/zero: larger than 256 MiB; nothing was written\n"},
      {{"--table", "--list", "/dev/zero"},
       "pairlists: /dev/zero: larger than 256 MiB; nothing was written\n"},
  };
  for (const auto& c : cases) {
    const Detached run = RunWithoutTerminal(BUILD_ROOT "/pairlists", c.Args, o);
    EXPECT_EQ(run.ExitCode, 1) << c.Args[1];
    EXPECT_EQ(run.Err, c.Err);
    EXPECT_FALSE(PathExists(dir / "x.dat"));
  }
}

}  // namespace
