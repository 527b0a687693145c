// The calling thread's CPU time, for benchmarks that time a path and its baseline on their
// own: other work on a shared machine counts in neither.
#pragma once

#include <time.h>

namespace bench {

// The calling thread's CPU time in nanoseconds.
inline double thread_cpu_ns() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

}  // namespace bench
