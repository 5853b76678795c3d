/*
 * Allocates large blocks, aligned to 2 MiB with page advice on Linux and by plain new elsewhere;
 * each block must go back through freeLarge, which matches the allocator.
 */
#include "core/os/memory.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace zam::os {

#if defined(__linux__) && defined(MADV_HUGEPAGE)
uint8_t* allocateLarge(size_t bytes, bool hugePages) {
  constexpr size_t kHugePage = size_t{1} << 21;
  // Rounded up to whole 2 MiB units: 3 MiB takes 4 MiB.
  void* p = std::aligned_alloc(kHugePage, (bytes + kHugePage - 1) / kHugePage * kHugePage);
  // Only advice: if it is refused, the block is still usable.
  if (p) ::madvise(p, bytes, hugePages ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
  return static_cast<uint8_t*>(p);
}

void freeLarge(uint8_t* block) { std::free(block); }
#else
uint8_t* allocateLarge(size_t bytes, bool) { return new (std::nothrow) uint8_t[bytes]; }

void freeLarge(uint8_t* block) { delete[] block; }
#endif

}  // namespace zam::os
