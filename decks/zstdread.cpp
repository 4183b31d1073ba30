#include "decks/zstdread.h"

#include <zstd.h>

#include <algorithm>
#include <cstdlib>

std::string DecodeZstd(std::string_view frame, std::string_view what, std::uint64_t limit,
                       void (*refuse)(const std::string& reason)) {
  ZSTD_DStream* stream = ZSTD_createDStream();
  if (stream == nullptr) {
    refuse("zstd does not start");
    std::abort();
  }
  // The size the frame's header gives (and a byte more, so that its end is met
  // without growing the buffer), else four times the frame.
  const unsigned long long said = ZSTD_getFrameContentSize(frame.data(), frame.size());
  const std::uint64_t first =
      said < limit ? said + 1 : std::max<std::size_t>(frame.size() * 4, 1 << 16);
  std::string out(std::min<std::uint64_t>(first, limit + 1), '\0');
  ZSTD_inBuffer in{frame.data(), frame.size(), 0};
  std::size_t produced = 0, left = 1;
  std::string failure;
  while (left != 0) {
    if (produced == out.size()) {
      if (out.size() > limit) break;
      out.resize(std::min<std::uint64_t>(out.size() * 2, limit + 1));
    }
    ZSTD_outBuffer o{out.data(), out.size(), produced};
    const std::size_t before = in.pos;
    left = ZSTD_decompressStream(stream, &o, &in);
    produced = o.pos;
    if (ZSTD_isError(left)) {
      failure = ZSTD_getErrorName(left);
      break;
    }
    if (left != 0 && in.pos == in.size && in.pos == before && produced < out.size()) {
      failure = "the frame ends early";
      break;
    }
  }
  ZSTD_freeDStream(stream);
  const std::string name(what);
  if (produced > limit) {
    refuse(
        name + " would unpack past " +
        (limit >= (std::uint64_t{1} << 30) ? std::string("1 GiB") : "100 times its packed size"));
    std::abort();
  }
  if (!failure.empty()) {
    refuse(name + " does not decode as zstd: " + failure);
    std::abort();
  }
  out.resize(produced);
  return out;
}
