#include "decks/zstdread.h"

#include <zstd.h>

#include <algorithm>
#include <cstdlib>

std::string DecodeZstd(std::string_view frames, std::string_view what, UnpackBudget& budget,
                       void (*refuse)(const std::string& reason)) {
  ZSTD_DStream* stream = ZSTD_createDStream();
  if (stream == nullptr) {
    refuse("zstd does not start");
    std::abort();
  }
  // A first frame that says its size gets that much room (and a byte more,
  // so that its end is met without growing the buffer), but never more than
  // four times the data at first: a header may claim any size.
  const unsigned long long said = ZSTD_getFrameContentSize(frames.data(), frames.size());
  const std::uint64_t ordinary = std::max<std::uint64_t>(frames.size() * 4, 1 << 16);
  const std::uint64_t start =
      said < ZSTD_CONTENTSIZE_ERROR ? std::min<std::uint64_t>(said + 1, ordinary) : ordinary;
  std::string out;
  ZSTD_inBuffer in{frames.data(), frames.size(), 0};
  std::size_t produced = 0, left = 1;
  std::string failure;
  bool past = false;
  // A frame's end (left 0) is the end only where the data ends; else the
  // next frame follows. Without input, a frame not ended that leaves room in
  // the output is cut short.
  while (left != 0 || in.pos < in.size) {
    if (!MakeRoom(out, produced, start, budget, said < ZSTD_CONTENTSIZE_ERROR ? said + 1 : 0)) {
      past = true;
      break;
    }
    ZSTD_outBuffer o{out.data(), out.size(), produced};
    left = ZSTD_decompressStream(stream, &o, &in);
    produced = o.pos;
    if (ZSTD_isError(left)) {
      failure = ZSTD_getErrorName(left);
      break;
    }
    if (left != 0 && in.pos == in.size && produced < out.size()) {
      failure = "the data ends within a frame";
      break;
    }
  }
  ZSTD_freeDStream(stream);
  if (past || produced > budget.Left) {
    refuse(PastBudget(what, budget));
    std::abort();
  }
  if (!failure.empty()) {
    refuse(std::string(what) + " does not decode as zstd: " + failure);
    std::abort();
  }
  out.resize(produced);
  budget.Left -= produced;
  return out;
}
