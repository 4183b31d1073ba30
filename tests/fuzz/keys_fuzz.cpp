// The key decoder on any byte string: decoding it in chunks, with the timeout
// after the last chunk, gives the codes of decoding it at once; after the
// timeout no byte is pending; every code is a byte or the Ctrl-Break code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/console/keyboard.h"

namespace {

std::vector<int> DecodeAll(std::string_view bytes, std::string_view chunkSizes) {
  KeyDecoder decoder;
  std::vector<int> codes;
  std::size_t i = 0;
  for (std::size_t k = 0; i < bytes.size(); ++k) {
    // Chunk sizes 1 to 8 taken in turn from the input's first bytes.
    std::size_t n = chunkSizes.empty() ? bytes.size() : 1 + (chunkSizes[k % chunkSizes.size()] & 7);
    n = std::min(n, bytes.size() - i);
    DecodeBytes(decoder, bytes.substr(i, n), codes);
    i += n;
  }
  DecodeTimeout(decoder, codes);
  if (!decoder.Pending.empty()) std::abort();
  // A second timeout with nothing pending adds nothing.
  std::size_t before = codes.size();
  DecodeTimeout(decoder, codes);
  if (codes.size() != before) std::abort();
  return codes;
}

}  // namespace

// Input: one byte n (0 to 7), n bytes of chunk sizes, then the terminal bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view all(reinterpret_cast<const char*>(data), size);
  std::size_t n = std::min<std::size_t>(data[0] & 7, size - 1);
  std::string_view sizes = all.substr(1, n), bytes = all.substr(1 + n);

  std::vector<int> whole = DecodeAll(bytes, {});
  for (int code : whole)
    if (code != KeyBreak && (code < 0 || code > 255)) std::abort();
  if (DecodeAll(bytes, sizes) != whole) std::abort();
  if (DecodeAll(bytes, std::string_view("\0", 1)) != whole) std::abort();  // one byte at a time
  return 0;
}
