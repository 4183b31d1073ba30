// Loading a part of a program: the package readers found beside the test
// program, and the lines that end a run when a part or its symbol is missing.
#include <gtest/gtest.h>

#include "decks/package.h"
#include "platform/base/programparts.h"
#include "platform/base/runtime.h"
#include "platform/start/program.h"
#include "support/seams/capture.h"
#include "support/seams/testprogram.h"

namespace {

struct Loaded {
  int Code = 0;
  void* Address = nullptr;
  std::string Errors;
};

Loaded Load(const std::string& file, const char* symbol) {
  Loaded l;
  l.Code =
      RunTestProgram({}, 65536, [&] { l.Address = ProgramPartSymbol("pairlists", file, symbol); });
  l.Errors = ErrorsCaptured();
  return l;
}

TEST(ProgramParts, FoundBesideTheProgramOrSaidMissing) {
  const Loaded readers = Load(PackageReaderFile, PackageReaderSymbol);
  EXPECT_EQ(readers.Code, 0) << readers.Errors;
  EXPECT_NE(readers.Address, nullptr);

  const Loaded missing = Load("no-such-part.so", "x");
  EXPECT_EQ(missing.Code, 1);
  EXPECT_EQ(missing.Errors.rfind(
                "pairlists: its part no-such-part.so is not installed (looked for " BUILD_ROOT
                "/no-such-part.so, ",
                0),
            0u)
      << missing.Errors;

  const Loaded symbol = Load(PackageReaderFile, "NoSuchSymbol");
  EXPECT_EQ(symbol.Code, 1);
  EXPECT_EQ(symbol.Errors, "pairlists: pairlists-decks.so lacks NoSuchSymbol\n");
}

}  // namespace
