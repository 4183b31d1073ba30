// Calcpack --show and --show --table on any file: whatever it prints, on
// standard output and on standard error, is valid UTF-8 with no control
// character but tab and newline (no C0 code, no DEL, none of U+0080 to
// U+009F), so that no file can drive the terminal it is shown on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "calcformat/utf8.h"
#include "calcpack/groupfile.h"
#include "calcpack/packager.h"
#include "calcpack/varfile.h"
#include "scratch.h"

namespace {

void CheckPrintable(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    const std::size_t n = DecodeUtf8(std::string_view(s).substr(i), cp);
    if (n == 0) std::abort();
    if ((cp < 0x20 && cp != '\t' && cp != '\n') || (cp >= 0x7F && cp <= 0x9F)) std::abort();
    i += n;
  }
}

}  // namespace

// Input: one byte (bit 0: --table; bit 1: the rest is the whole file; bit
// 2: a text variable, whose object is the text's bytes as they are; bit 3:
// a group file, .89g, for the group reader: the whole file named so, or a
// well-formed group of two variables, the text's two halves), then
// either the whole file, or a folder name and a variable name of up to 8
// bytes each (the first byte gives both lengths) and the text, which are
// made into a well-formed variable file so that the fuzzer reaches the
// showing of every byte.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool table = data[0] & 1;
  std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string file = rest;
  if (!(data[0] & 2)) {
    const std::size_t folderLength = (rest[0] & 7) + 1, nameLength = ((rest[0] >> 3) & 7) + 1;
    rest.erase(0, 1);
    if (rest.size() < folderLength + nameLength) return 0;
    const std::string folder = rest.substr(0, folderLength);
    const std::string name = rest.substr(folderLength, nameLength);
    const std::string text = rest.substr(folderLength + nameLength, 65000);
    Bytes object(text.size() + 3, 0x00);
    std::copy(text.begin(), text.end(), object.begin() + 1);
    object.back() = 0x2D;
    if (data[0] & 4) object.assign(text.begin(), text.end());
    const std::uint8_t type = data[0] & 4 ? TextTypeId : StringTypeId;
    Bytes built = BuildVarFile(object, folder, name, CalcForm::Ti89, 0, type);
    if (data[0] & 8) {
      const std::size_t half = object.size() / 2;
      const std::string part = name.substr(0, CalcNameMax - 1);
      built = BuildGroupFile({{part + "1", Bytes(object.begin(), object.begin() + half), type},
                              {part + "2", Bytes(object.begin() + half, object.end()), type}},
                             folder, CalcForm::Ti89, 0);
    }
    file.assign(built.begin(), built.end());
  }
  const char* name = data[0] & 8 ? "x.89g" : data[0] & 4 ? "x.89t" : "x.89s";
  const std::string path = ScratchWrite(name, file);
  std::ostringstream out, err;
  std::vector<std::string> args{"--show", path};
  if (table) args.push_back("--table");
  const int code = RunCalcpack(args, out, err);
  if (code != 0 && code != 1) std::abort();
  CheckPrintable(out.str());
  CheckPrintable(err.str());
  return 0;
}
