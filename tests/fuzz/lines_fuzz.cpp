// The line reader on any file: it ends; every line holds at most 255
// characters and no CR, LF or Ctrl-Z; the lines are those of the data before
// the first Ctrl-Z, split at CR or LF (one LF after a CR skipped), each cut to
// 255; and past the end every line is empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pairlists/linereader.h"
#include "pairlists/pairlists.h"
#include "platform/base/runtime.h"
#include "platform/dosfs/drives.h"
#include "platform/start/program.h"
#include "scratch.h"
#include "support/seams/testprogram.h"

namespace {

// The lines the rules give, worked out on the bytes in memory.
std::vector<std::string> ExpectedLines(const std::string& bytes) {
  std::string data = bytes.substr(0, bytes.find('\x1a'));
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < data.size()) {
    std::size_t eol = data.find_first_of("\r\n", at);
    std::size_t end = eol == std::string::npos ? data.size() : eol;
    lines.push_back(data.substr(at, std::min<std::size_t>(end - at, 255)));
    at = eol == std::string::npos ? data.size() : eol + 1;
    if (eol != std::string::npos && data[eol] == '\r' && at < data.size() && data[at] == '\n') ++at;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  DriveReset();  // C: is the host root, so a host path is a DOS path
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string path = ScratchWrite("lines.txt", bytes);
  std::vector<std::string> lines;
  int code = RunTestProgram({}, PairlistsHeapLimit, [&] {
    LineReader reader;
    ReaderOpen(reader, Text(path));
    // Every line but the last takes at least its line end from the data.
    while (!ReaderAtEnd(reader)) {
      if (lines.size() > size) std::abort();
      lines.push_back(ReaderLine(reader).Str());
    }
    for (int i = 0; i < 2; ++i)
      if (!ReaderLine(reader).empty() || !ReaderAtEnd(reader)) std::abort();
    ReaderClose(reader);
  });
  if (code != 0) std::abort();
  for (const std::string& line : lines)
    if (line.size() > 255 || line.find_first_of("\r\n\x1a") != std::string::npos) std::abort();
  if (lines != ExpectedLines(bytes)) std::abort();
  return 0;
}
