#include "srec/bank_memory.h"

#include "core/os/memory.h"

namespace zam {
namespace {

constexpr size_t kSpace = size_t{BankMemory::kBankSize} * BankMemory::kBanks;

}  // namespace

void BankMemory::Free::operator()(uint8_t* p) const { os::freeLarge(p); }

// Without reuse a run touches the image whole: huge pages spare it thousands of page faults.
// With reuse only a few banks are touched, and a huge page would make the first of them fault in
// 2 MiB.
BankMemory::BankMemory(bool reuse) : reuse_(reuse), memory_(os::allocateLarge(kSpace, !reuse)) {}

uint8_t* BankMemory::take(unsigned b) {
  if (!reuse_) return memory_.get() + size_t{b} * kBankSize;
  if (freeCount_ > 0) return free_[--freeCount_];
  return memory_.get() + size_t{touched_++} * kBankSize;
}

}  // namespace zam
