// A word list's text as a text variable's lines, on any text: the lines are
// refused only for a 0x0D, hold none, and pack through their word list's text
// into the same lines again; the object laid out of them reads back as them,
// and any bytes read as a text object either are refused or give lines that
// hold no line end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "calcpack/refusal.h"
#include "calcpack/textlines.h"
#include "calcpack/textvar.h"
#include "support/framed.h"

namespace {

bool Refused(const auto& f) {
  try {
    f();
  } catch (const PackRefusal&) {
    return true;
  }
  return false;
}

}  // namespace

// Input: the text (its 0x00 bytes made 0x01, as a string holds none).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  for (char& c : text)
    if (c == '\0') c = '\x01';
  std::vector<std::string> lines;
  const bool refused = Refused([&] { lines = WordListLines(FramedBytes(text), "x"); });
  if (refused != (text.find('\r') != std::string::npos)) std::abort();
  if (!refused) {
    for (const std::string& line : lines)
      if (line.find_first_of(std::string("\r\0", 2)) != std::string::npos) std::abort();
    if (WordListLines(FramedBytes(WordListTextOfLines(lines)), "x") != lines) std::abort();
    if (TextObjectLength(lines) <= MaxObjectLength) {
      const Bytes object = BuildTextObject(lines);
      if (object.size() != TextObjectLength(lines)) std::abort();
      if (TextObjectLines(object, "x") != lines) std::abort();
    }
  }
  // The same bytes taken as a text object of a file.
  std::vector<std::string> read;
  if (!Refused([&] { read = TextObjectLines(Bytes(data, data + size), "x"); }))
    for (const std::string& line : read)
      if (line.find_first_of(std::string("\r\0", 2)) != std::string::npos) std::abort();
  return 0;
}
