#include "platform/base/clock.h"

#include <time.h>
#include "platform/base/syscalls.h"

std::int64_t MonotonicMicroseconds() {
  timespec now{};
  Sys.ClockGettime(CLOCK_MONOTONIC, &now);
  return std::int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}
