#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/background_io.h"

namespace zam {

// A test seam: makes chosen reads and writes of the file slots fail as a broken disk would.
// Positions count bytes of the slot; -1 leaves the slot alone.
struct IoFaults {
  int64_t failReadAt = -1;   // reading the source byte at this position fails (EIO)
  int64_t failWriteAt = -1;  // writing the destination byte at this position fails (ENOSPC)
  int failBankWrite = -1;    // the n-th bank file written in a run (from 0) fails
  int failBankRead = -1;     // the n-th bank file read back in a run (from 0) fails
  bool failCommit = false;   // putting the finished destination in place fails
};

// Slot 1: the source, read front to back in blocks; past the first block, where the run asks
// for it, a thread reads the next blocks while the run works on the current one. The position is
// the number of bytes consumed so far, as if the file were read one byte at a time.
class SourceSlot {
 public:
  static constexpr size_t kBlockSize = 256 << 10;
  static constexpr int kBlocks = 4;

  SourceSlot();
  ~SourceSlot();
  SourceSlot(const SourceSlot&) = delete;
  SourceSlot& operator=(const SourceSlot&) = delete;

  // Opens the file for reading; false with errno-style code in error() when it cannot.
  bool open(const std::filesystem::path& path, const IoFaults* faults = nullptr);
  void close();
  // Reads the source ahead on a thread of its own, from its second block on, until it is
  // closed: for a run that spends more time on the bytes than on reading them (the text
  // readers). Each open() starts without it.
  void readAhead() { readAhead_ = true; }
  bool isOpen() const { return fd_ >= 0; }

  uint64_t length() const { return length_; }
  uint64_t position() const { return bufferPos_ + static_cast<uint64_t>(cur_ - block_); }

  // The next byte, or -1 at the end of the file, after a read error or once the slot is closed.
  int get() {
    if (cur_ < end_) return *cur_++;
    return refillAndGet();
  }
  // True when no byte is left (it may read ahead to find out).
  bool atEnd() { return cur_ == end_ && !refill(); }
  // Reads up to n bytes into dst; fewer only at the end of the file or on an error.
  size_t read(uint8_t* dst, size_t n);

  // n contiguous bytes of the source, consumed: inside the buffer where they lie there, else
  // copied to scratch (room for n). Null when fewer than n bytes are left or a read fails.
  const uint8_t* take(size_t n, uint8_t* scratch) {
    if (static_cast<size_t>(end_ - cur_) >= n) {
      const uint8_t* p = cur_;
      cur_ += n;
      return p;
    }
    return read(scratch, n) == n ? scratch : nullptr;
  }

  enum class Mark { Found, EndedBefore, EndedWhileLooking };
  // Consumes the bytes up to and including the next `mark`, the start of a text record. Ended-
  // Before when no byte was left at all; EndedWhileLooking when the source ended among others.
  Mark skipPast(uint8_t mark) {
    if (cur_ == end_ && !refill()) return Mark::EndedBefore;
    for (;;) {
      const void* at = std::memchr(cur_, mark, static_cast<size_t>(end_ - cur_));
      if (at) {
        cur_ = static_cast<const uint8_t*>(at) + 1;
        return Mark::Found;
      }
      cur_ = end_;
      if (!refill()) return Mark::EndedWhileLooking;
    }
  }

  // Direct access to the buffered bytes for fast scanners: [cursor(), limit()) are unread.
  const uint8_t* cursor() const { return cur_; }
  const uint8_t* limit() const { return end_; }
  void advanceTo(const uint8_t* p) { cur_ = p; }
  // Reads the next block once every buffered byte was consumed; false at the end or on error.
  bool refill();

  // A read failed (not the end of the file): the code of the failure, else 0.
  int error() const { return error_; }
  // Why the last open() failed.
  int openError() const { return openError_; }

 private:
  int refillAndGet();
  int openError_ = 0;

  int fd_ = -1;
  ReadAhead ahead_{kBlockSize, kBlocks};
  bool readAhead_ = false;
  ReadAhead::ReadFn read_;  // reads the next block, until the thread takes it over
  const uint8_t* block_;    // the current block
  const uint8_t* cur_;
  const uint8_t* end_;
  uint64_t bufferPos_ = 0;  // file position of block_[0]
  uint64_t length_ = 0;
  int error_ = 0;
  const IoFaults* faults_ = nullptr;
};

// Slot 2: the destination, written in blocks into a temporary file beside the destination and
// put in its place only when the run has succeeded, so that an earlier file of the destination's
// name survives every failed or cancelled run. Past the first block a thread writes the blocks
// while the run fills the next; a failed write shows when its block's memory comes round again
// (or at the end), which is the same point of the output on every run.
class DestSlot {
 public:
  static constexpr size_t kBlockSize = 256 << 10;
  static constexpr int kBlocks = 4;

  DestSlot();
  ~DestSlot();
  DestSlot(const DestSlot&) = delete;
  DestSlot& operator=(const DestSlot&) = delete;

  // Creates a new, empty temporary file in the folder of dest. False (error() set) on failure.
  bool create(const std::filesystem::path& dest, const IoFaults* faults = nullptr);
  bool isOpen() const { return fd_ >= 0; }
  const std::filesystem::path& tempPath() const { return temp_; }

  uint64_t position() const { return handed_ + used_; }

  // Room for n (at most kRoom) bytes at the end of the block; commit() what was used. More than
  // a block takes the whole memory of the blocks, once every block before has been written.
  static constexpr size_t kRoom = kBlockSize * kBlocks;
  char* reserve(size_t n) {
    if (room_ - used_ < n) {
      if (n > kBlockSize) return reserveWhole(n);
      flush();
    }
    return block_ + used_;
  }
  void commit(size_t n) { used_ += n; }
  void write(const void* data, size_t n);

  // Hands the block over to be written. False once a write is known to have failed; the first
  // error code stays.
  bool flush();
  // Flushes, syncs and closes the temporary file and renames it over dest.
  bool commitTo(const std::filesystem::path& dest);
  // Closes the temporary file (if open) and removes it.
  void discard();
  // Closes the file without removing it; a later discard() still removes it.
  void close();

  // A write failed: the code of the first failure, else 0.
  int error() const { return error_; }
  // Why the last create() or the renaming in commitTo() failed.
  int openError() const { return openError_; }

 private:
  // Waits for every write; false when one has failed.
  bool settle();
  char* reserveWhole(size_t n);
  int openError_ = 0;

  int fd_ = -1;
  WriteBehind behind_{kBlockSize, kBlocks};
  char* block_;               // the block being filled
  size_t room_ = kBlockSize;  // its size: a block, or all of them (reserveWhole)
  size_t used_ = 0;
  uint64_t handed_ = 0;  // bytes handed over to be written
  int error_ = 0;
  std::filesystem::path temp_;
  const IoFaults* faults_ = nullptr;
};

// Slot 3: whole files written or read in one step (the bank files of the Intel HEX reader).
class BankSlot {
 public:
  // Each returns false and sets error() when the file cannot be written or read whole.
  bool writeFile(const std::filesystem::path& path, const uint8_t* data, size_t n);
  bool readFile(const std::filesystem::path& path, uint8_t* data, size_t n);
  void resetCounts() { writes_ = reads_ = 0; }
  void setFaults(const IoFaults* faults) { faults_ = faults; }
  int error() const { return error_; }

 private:
  int writes_ = 0;
  int reads_ = 0;
  int error_ = 0;
  const IoFaults* faults_ = nullptr;
};

// The numbered open files that a run shares.
struct FileSlots {
  SourceSlot source;  // slot 1
  DestSlot dest;      // slot 2
  BankSlot bank;      // slot 3
  IoFaults faults;

  // Closes the source and the destination; the temporary destination stays until discarded.
  void closeAll() {
    source.close();
    dest.close();
  }
};

}  // namespace zam
