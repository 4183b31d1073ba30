// Calcpack on any input file, in its default form of call: it takes every
// framed text (0x00, text without 0x00, 0x00 0x2D) that fits and refuses every
// other file; a refusal leaves nothing in the folder; a written variable file
// is laid out whole: its size field and the object's length word match the
// object, the checksum is the sum of the length word and the object, and the
// object is a framed text again, byte for byte the input when the text is
// plain ASCII.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "calcpack/packager.h"
#include "scratch.h"

namespace {

constexpr std::size_t MaxObject = 65518, Overhead = 0x5A, ObjectAt = 0x58;

unsigned Word(const std::string& f, std::size_t at) {
  return static_cast<unsigned char>(f[at]) | static_cast<unsigned char>(f[at + 1]) << 8;
}

bool IsFramedText(const std::string& o) {
  if (o.size() < 3 || o.size() > MaxObject || o[0] != '\0' ||
      o.compare(o.size() - 2, 2, std::string("\0-", 2)) != 0)
    return false;
  return o.find('\0', 1) == o.size() - 2;
}

void CheckVariableFile(const std::string& f, const std::string& input) {
  if (f.size() < Overhead + 3) std::abort();
  std::size_t length =
      static_cast<unsigned char>(f[0x56]) << 8 | static_cast<unsigned char>(f[0x57]);
  if (f.size() != Overhead + length) std::abort();
  if (Word(f, 0x4C) + (Word(f, 0x4E) << 16) != f.size()) std::abort();
  if (Word(f, 0x3C) != 0x52 || Word(f, 0x50) != 0x5AA5) std::abort();
  std::string object = f.substr(ObjectAt, length);
  if (!IsFramedText(object) || object.size() > input.size()) std::abort();
  unsigned sum = 0;
  for (std::size_t i = 0x56; i < ObjectAt + length; ++i) sum += static_cast<unsigned char>(f[i]);
  if (Word(f, ObjectAt + length) != (sum & 0xFFFF)) std::abort();
  bool ascii = true;
  for (unsigned char c : input) ascii = ascii && c < 0x80;
  if (ascii && object != input) std::abort();
}

}  // namespace

// Input: one byte (bit 0: the rest is the whole file; otherwise the rest is
// the text, framed here), then the bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string input = data[0] & 1 ? rest : std::string(1, '\0') + rest + std::string("\0-", 2);
  std::string in = ScratchWrite("in.dat", input);
  std::string out = ScratchFolder() + "/out.89s";
  std::ostringstream said, errors;
  int code = RunCalcpack({in, out, "main"}, said, errors);
  bool accepted = IsFramedText(input);
  if (code != (accepted ? 0 : 1)) std::abort();
  if (accepted) CheckVariableFile(ScratchRead(out), input);
  // Nothing but the input and the variable file, and no variable file after a refusal.
  for (const std::string& name : ScratchNames())
    if (name != "in.dat" && !(accepted && name == "out.89s")) std::abort();
  std::remove(out.c_str());
  return 0;
}
