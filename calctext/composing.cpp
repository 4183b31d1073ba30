#include <glib.h>

#include "calcformat/calclength.h"
#include "platform/base/sharedlibrary.h"

namespace {

// glib's Unicode tables, loaded the first time a text holds a character the
// count must compose: most runs of the programs never count such a text, and
// those do not pay for glib's loading and start-up. Only glib.h's
// declarations are used here, never its symbols, so that nothing links glib
// for the count.
struct UnicodeTables {
  decltype(&g_unichar_combining_class) CombiningClass;
  decltype(&g_utf8_normalize) Normalize;
  decltype(&g_free) Free;
};

const UnicodeTables& Glib() {
  static const UnicodeTables tables = [] {
    constexpr const char* soname = "libglib-2.0.so.0";
    return UnicodeTables{
        reinterpret_cast<decltype(&g_unichar_combining_class)>(
            SharedLibrarySymbol(soname, "g_unichar_combining_class")),
        reinterpret_cast<decltype(&g_utf8_normalize)>(
            SharedLibrarySymbol(soname, "g_utf8_normalize")),
        reinterpret_cast<decltype(&g_free)>(SharedLibrarySymbol(soname, "g_free"))};
  }();
  return tables;
}

int CombiningClass(char32_t cp) { return Glib().CombiningClass(cp); }

char* Composed(const char* utf8, std::size_t length) {
  return Glib().Normalize(utf8, static_cast<gssize>(length), G_NORMALIZE_NFC);
}

void Free(char* text) { Glib().Free(text); }

constexpr ComposingCalls GlibCalls{CombiningClass, Composed, Free};

// Handed down as the program loads, before anything is counted. This file is
// linked into every program and test that links calctext (see
// CMakeLists.txt), whether or not anything names it.
[[maybe_unused]] const bool Handed = (SetComposingCalls(&GlibCalls), true);

}  // namespace
