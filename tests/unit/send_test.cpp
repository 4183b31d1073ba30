// The sending library in the test's own process: what it leaves behind.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <sstream>

#include "calcpack/refusal.h"
#include "calcpack/send.h"
#include "calcpack/varfile.h"
#include "support/tempdir.h"

namespace {

// The link libraries' start sets the locale from the environment; the
// program's own stays as it was. The virtual cable of an emulator that is not
// running fails to open, after the libraries have started, and touches no
// device.
TEST(SendLibrary, LeavesTheLocaleAsItWas) {
  TempDir dir;
  const Bytes object = {0x00, 'a', 0x00, 0x2D};
  const Bytes file = BuildVarFile(object, "main", "fr", CalcForm::Ti89);
  WriteBytes(dir / "fr.89s", std::string(file.begin(), file.end()));
  setenv("LC_ALL", "C.UTF-8", 1);
  ASSERT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
  std::ostringstream out;
  std::string refused;
  try {
    SendFiles({dir / "fr.89s"}, "VTi", "", out);
  } catch (const PackRefusal& r) {
    refused = r.Message;
  }
  unsetenv("LC_ALL");
  EXPECT_NE(refused, "") << "the emulator's cable opened";
  EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
  EXPECT_EQ(out.str(), "");
}

}  // namespace
