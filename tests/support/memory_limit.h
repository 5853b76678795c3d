#pragma once

#include <cstdint>

namespace zam::test {

// The most memory a test process, and every program it starts, may take: a reader that runs
// away then fails its test at once instead of taking the machine's memory.
inline constexpr uint64_t kTestMemoryLimit = uint64_t{4} << 30;

// Sets that limit for this process and the programs it starts: the data limit of the system
// (RLIMIT_DATA), or under AddressSanitizer, whose shadow memory the data limit would refuse,
// its own limit of the resident memory. Nothing on Windows: the Windows build's tests run under
// wine, and the script that starts wine (cmake/wine-run.sh.in) sets the data limit for it.
void limitMemory();

}  // namespace zam::test
