// The host's monotonic clock, for the timed waits of the keyboard and the
// screen.
#pragma once
#include <cstdint>

// Microseconds on the host's monotonic clock, which no change of the date
// moves, counted from an arbitrary start.
std::int64_t MonotonicMicroseconds();
