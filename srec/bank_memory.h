#pragma once

#include <cstdint>
#include <memory>

namespace zam {

// The memory behind the 16 MiB image of a Motorola S run: 256 pieces of one bank (64 KiB) each,
// in one allocation that the system backs only where it is touched.
//   - Without reuse, bank b always has piece b, so that banks in a row lie in a row.
//   - With reuse, a bank gets a piece given back before one never touched. A run whose banks go
//     out while the records are read then touches only the few banks on their way: fresh memory
//     costs a page fault a page, and in a virtual machine often far more.
class BankMemory {
 public:
  static constexpr uint32_t kBankSize = 65536;
  static constexpr unsigned kBanks = 256;

  explicit BankMemory(bool reuse);
  BankMemory(const BankMemory&) = delete;
  BankMemory& operator=(const BankMemory&) = delete;

  // False when the memory could not be had.
  explicit operator bool() const { return memory_ != nullptr; }
  // A piece for bank b, its bytes as they were left. There is always one: at most one piece a
  // bank is out at a time.
  uint8_t* take(unsigned b);
  // A piece that take() gave, free again (with reuse only).
  void giveBack(uint8_t* piece) { free_[freeCount_++] = piece; }
  // Lets go of all the memory; take() may not be called after it.
  void release() { memory_.reset(); }

 private:
  struct Free {
    void operator()(uint8_t* p) const;
  };
  const bool reuse_;
  std::unique_ptr<uint8_t[], Free> memory_;
  unsigned touched_ = 0;  // with reuse: pieces 0 .. touched_ - 1 have been given out
  uint8_t* free_[kBanks];
  unsigned freeCount_ = 0;
};

}  // namespace zam
