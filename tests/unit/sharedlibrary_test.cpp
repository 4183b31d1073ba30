// System libraries loaded on first need: the copy the process already has is
// the one used, and a library or symbol that is missing ends the run with a
// line that names it.
#include <glib.h>
#include <gtest/gtest.h>

#include "platform/base/sharedlibrary.h"
#include "support/seams/capture.h"
#include "support/seams/testprogram.h"

namespace {

struct Loaded {
  int Code = 0;
  void* Address = nullptr;
  std::string Errors;
};

Loaded Load(const char* soname, const char* symbol) {
  Loaded l;
  l.Code = RunTestProgram({}, 65536, [&] { l.Address = SharedLibrarySymbol(soname, symbol); });
  l.Errors = ErrorsCaptured();
  return l;
}

TEST(SharedLibrary, UsesTheLoadedCopyOrSaysWhatIsMissing) {
  // The tests link glib (Calcpack's code does): the symbol is the linked one.
  const Loaded glib = Load("libglib-2.0.so.0", "g_utf8_normalize");
  EXPECT_EQ(glib.Code, 0) << glib.Errors;
  EXPECT_EQ(glib.Address, reinterpret_cast<void*>(&g_utf8_normalize));

  const Loaded missing = Load("libcalctools-none.so.0", "x");
  EXPECT_EQ(missing.Code, 1);
  EXPECT_EQ(
      missing.Errors.rfind("program: the library libcalctools-none.so.0 cannot be loaded (", 0), 0u)
      << missing.Errors;

  const Loaded symbol = Load("libglib-2.0.so.0", "g_no_such_symbol");
  EXPECT_EQ(symbol.Code, 1);
  EXPECT_EQ(symbol.Errors, "program: the library libglib-2.0.so.0 lacks g_no_such_symbol\n");
}

}  // namespace
