// The signals a child of RunInterpreter starts with: the default action of
// those this program ignores while it runs or catches, none blocked, and the
// ones this program was itself started with ignored still ignored.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/base/runtime.h"
#include "platform/start/process.h"
#include "support/tempdir.h"

namespace {

void Caught(int) {}

// The hexadecimal signal set of a line of the child's /proc status.
unsigned long long StatusSet(const std::string& status, const std::string& field) {
  std::istringstream in(status);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field + ":", 0) == 0)
      return std::stoull(line.substr(field.size() + 1), nullptr, 16);
  ADD_FAILURE() << "no " << field << " in " << status;
  return 0;
}

bool Has(unsigned long long set, int sig) { return (set >> (sig - 1)) & 1; }

}  // namespace

TEST(ProcessSignals, ChildGetsDefaultsButKeepsWhatThisProgramWasStartedWithIgnored) {
  TempDir dir;
  const std::string out = dir / "status";
  struct sigaction caught = {}, ignored = {}, oldTerm, oldUsr1;
  caught.sa_handler = Caught;
  ignored.sa_handler = SIG_IGN;
  sigaction(SIGTERM, &caught, &oldTerm);
  sigaction(SIGUSR1, &ignored, &oldUsr1);  // as a parent may hand it down
  sigset_t blocked, oldMask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR2);
  sigprocmask(SIG_BLOCK, &blocked, &oldMask);
  RuntimeSetWithoutScreen(true);
  ChildResult child = RunInterpreter(
      Text("/bin/sh"), std::vector<std::string>{"-c", "cat /proc/self/status > " + out});
  RuntimeSetWithoutScreen(false);
  sigprocmask(SIG_SETMASK, &oldMask, nullptr);
  sigaction(SIGTERM, &oldTerm, nullptr);
  sigaction(SIGUSR1, &oldUsr1, nullptr);
  ASSERT_TRUE(child.Started && child.Ended);
  ASSERT_EQ(child.Status, 0);
  std::ifstream in(out);
  const std::string status((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // cat's status: the shell passes on the dispositions it was started with.
  const unsigned long long ign = StatusSet(status, "SigIgn"), blk = StatusSet(status, "SigBlk");
  EXPECT_FALSE(Has(ign, SIGINT));
  EXPECT_FALSE(Has(ign, SIGQUIT));
  EXPECT_FALSE(Has(ign, SIGTERM));
  EXPECT_TRUE(Has(ign, SIGUSR1));
  EXPECT_EQ(blk, 0u);
}
