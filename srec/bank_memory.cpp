#include "srec/bank_memory.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace zam {
namespace {

constexpr size_t kSpace = size_t{BankMemory::kBankSize} * BankMemory::kBanks;

// Without reuse a run touches the image whole: on Linux it is asked for in huge pages where the
// system gives them on request, which spares the run thousands of page faults. With reuse only a
// few banks are touched, and a huge page would make the first of them fault in 2 MiB: it is asked
// for in small pages even where the system would give huge ones unasked.
uint8_t* allocate(bool reuse) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  void* p = std::aligned_alloc(size_t{1} << 21, kSpace);
  if (p) ::madvise(p, kSpace, reuse ? MADV_NOHUGEPAGE : MADV_HUGEPAGE);
  return static_cast<uint8_t*>(p);
#else
  (void)reuse;
  return new (std::nothrow) uint8_t[kSpace];
#endif
}

}  // namespace

void BankMemory::Free::operator()(uint8_t* p) const {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  std::free(p);
#else
  delete[] p;
#endif
}

BankMemory::BankMemory(bool reuse) : reuse_(reuse), memory_(allocate(reuse)) {}

uint8_t* BankMemory::take(unsigned b) {
  if (!reuse_) return memory_.get() + size_t{b} * kBankSize;
  if (freeCount_ > 0) return free_[--freeCount_];
  return memory_.get() + size_t{touched_++} * kBankSize;
}

}  // namespace zam
