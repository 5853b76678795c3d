#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/background_io.h"
#include "core/os/file_system.h"

namespace zam {

// Slot 1: the source, read front to back in blocks; past the first block, where the run asks
// for it, a thread reads the next blocks while the run works on the current one. The position is
// the number of bytes consumed so far, as if the file were read one byte at a time.
class SourceSlot {
 public:
  static constexpr size_t kBlockSize = 256 << 10;
  static constexpr int kBlocks = 4;

  explicit SourceSlot(os::FileSystem& fs = os::systemFileSystem());
  ~SourceSlot();
  SourceSlot(const SourceSlot&) = delete;
  SourceSlot& operator=(const SourceSlot&) = delete;
  void setFileSystem(os::FileSystem& fs) { fs_ = &fs; }

  // Opens the file for reading; false with the system's failure in openError() when it cannot.
  bool open(const std::filesystem::path& path);
  // Takes n bytes of the caller's memory as the source, read in place; they must stay until the
  // slot is closed or opened again.
  void openMemory(const uint8_t* data, uint64_t n);
  // Reads `file`, an open file of `length` bytes, from where it stands.
  void open(std::unique_ptr<os::File> file, uint64_t length);
  void close();
  // Reads the source ahead on a thread of its own, from its second block on, until it is
  // closed: for a run that spends more time on the bytes than on reading them (the text
  // readers). Each open() starts without it.
  void readAhead() { readAhead_ = true; }
  bool isOpen() const { return file_ != nullptr; }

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

  // Direct access to the buffered bytes for fast scanners: [cursor(), limit()) are unread.
  const uint8_t* cursor() const { return cur_; }
  const uint8_t* limit() const { return end_; }
  void advanceTo(const uint8_t* p) { cur_ = p; }
  // Reads the next block once every buffered byte was consumed; false at the end or on error.
  bool refill();

  // A read failed (not the end of the file): the code of the failure, else 0.
  int error() const { return error_; }
  // Why the last open() failed.
  const os::Error& openError() const { return openError_; }

 private:
  int refillAndGet();
  os::Error openError_;

  os::FileSystem* fs_;
  std::unique_ptr<os::File> file_;
  ReadAhead ahead_{kBlockSize, kBlocks};
  bool readAhead_ = false;
  ReadAhead::ReadFn read_;  // reads the next block, until the thread takes it over
  const uint8_t* block_;    // the current block
  const uint8_t* cur_;
  const uint8_t* end_;
  uint64_t bufferPos_ = 0;  // file position of block_[0]
  uint64_t length_ = 0;
  int error_ = 0;
};

// Slot 2: the destination, written in blocks. A file destination is written into a temporary
// file of its folder and put in its place only when the run has succeeded, so that an earlier
// file of the destination's name survives every failed or cancelled run; a device or a pipe is
// written straight into. Past the first block a thread writes the blocks while the run fills the
// next; a failed write shows when its block's memory comes round again (or at the end), which
// is the same point of the output on every run.
class DestSlot {
 public:
  static constexpr size_t kBlockSize = 256 << 10;
  static constexpr int kBlocks = 4;

  explicit DestSlot(os::FileSystem& fs = os::systemFileSystem());
  ~DestSlot();
  DestSlot(const DestSlot&) = delete;
  DestSlot& operator=(const DestSlot&) = delete;
  void setFileSystem(os::FileSystem& fs) { fs_ = &fs; }

  // Creates the temporary file that will become dest. False (openError() set) on failure.
  bool create(const std::filesystem::path& dest);
  // Opens an existing character device or FIFO to write into. False (openError() set) on
  // failure.
  bool openStream(const std::filesystem::path& dest);
  // Writes into standard output as it is. False (openError() set) on failure.
  bool openStandardOutput();
  bool isOpen() const { return file_ != nullptr; }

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
  // Writes n bytes from the caller's memory at once, after what waits before it, whatever their
  // size: for pieces that would cost more to copy into the blocks than to write (write() takes
  // those of a block or more so).
  void writeNow(const void* data, size_t n);

  // Hands the block over to be written. False once a write is known to have failed; the first
  // error code stays.
  bool flush();

  // Whether the destination is a file that writeAt() can reach (not a device or a pipe).
  bool seekable() const { return temp_ != nullptr; }
  // Hands n bytes of the caller's memory over to be written by the thread at the end of what was
  // written so far, ahead of the run's end: the memory must stay unchanged until waitAhead(), or
  // until aheadDone() says so of the mark returned. A failure of such a write is kept back until
  // the next flush(), write() or commitTo(), so that the run meets it at the point where it
  // writes its output.
  uint64_t writeAhead(const void* data, size_t n);
  // Whether the piece that writeAhead() returned `mark` for has been written (or skipped after a
  // failure), so that its memory is the caller's again; it does not wait.
  bool aheadDone(uint64_t mark) const { return behind_.collected() >= mark; }
  // Waits until the pieces handed over by writeAhead() have been written.
  void waitAhead() { behind_.drain(); }
  // Reads n bytes at offset of what was written back into data, once every write before it is
  // done; for a seekable() destination. A failure is kept back as a failed writeAhead() is.
  bool readBack(uint64_t offset, void* data, size_t n);
  // Writes n bytes at offset, over what was written there before, once every write before it
  // is done; for a seekable() destination. A failure is the destination's write error.
  void writeAt(uint64_t offset, const void* data, size_t n);
  // Writes what still waits and syncs the file, which is then complete but not yet in place.
  // False when a write or the sync failed (error() tells which code).
  bool complete();
  // Completes the file where complete() has not; then puts the temporary file in place over dest
  // with one rename, or closes the device or pipe. False when a write, the sync or the placing
  // failed.
  bool commitTo(const std::filesystem::path& dest);
  // Takes `work` as the temporary file's content, cut to `length` bytes, where nothing has been
  // written yet (os::TempFile::adopt); the position is then `length`. False, with nothing
  // changed, where it cannot.
  bool adopt(std::unique_ptr<os::File>& work, uint64_t length);
  // Closes the file without writing what still waits; a temporary file that was not put in
  // place goes with it.
  void discard();
  void close() { discard(); }

  // A write failed: the code of the first failure, else 0.
  int error() const { return error_; }
  // Why the last create() or openStream() or the placing in commitTo() failed.
  const os::Error& openError() const { return openError_; }

 private:
  // Starts the blocks of a newly opened file.
  void begin();
  // Takes a device, a pipe or standard output, newly opened (null when that failed, with err).
  bool opened(std::unique_ptr<os::File> file, const os::Error& err);
  // Waits for every write; false when one has failed.
  bool settle();
  char* reserveWhole(size_t n);
  os::Error openError_;

  os::FileSystem* fs_;
  std::unique_ptr<os::File> file_;
  os::TempFile* temp_ = nullptr;       // file_ as a temporary file; null for a device or a pipe
  uint64_t completedAt_ = UINT64_MAX;  // position() when complete() last succeeded
  WriteBehind behind_{kBlockSize, kBlocks};
  char* block_;               // the block being filled
  size_t room_ = kBlockSize;  // its size: a block, or all of them (reserveWhole)
  size_t used_ = 0;
  uint64_t handed_ = 0;  // bytes handed over to be written
  int error_ = 0;
};

// Slot 3: the banks that the Intel HEX reader sets aside, in one work file of the run. The work
// file is created at the first save, in the folder given to begin(); it holds each bank saved
// at the place given to it at its first save (banks in the order they were first saved, so
// that it grows only by the banks used), and it goes when the slot is closed.
class BankSlot {
 public:
  enum class Failure { None, Create, Write, Read };

  explicit BankSlot(os::FileSystem& fs = os::systemFileSystem()) : fs_(&fs) {}
  void setFileSystem(os::FileSystem& fs) { fs_ = &fs; }

  // A new run: no bank saved yet; the work file will be made in `folder`.
  void begin(const std::filesystem::path& folder);
  // Writes or reads back the n bytes of bank `bank`; false, with failure() set, when the work
  // file cannot be created, written or read (or the bank was never saved).
  bool save(int bank, const uint8_t* data, size_t n);
  bool load(int bank, uint8_t* data, size_t n);
  // The work file goes.
  void close();
  // Whether the work file holds banks first .. first + count - 1 at its places 0 .. count - 1,
  // each saved: then its first bytes are those banks' image, in order.
  bool holdsInOrder(int first, int count) const;

  Failure failure() const { return failure_; }
  const os::Error& error() const { return error_; }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  friend struct FileSlots;
  bool fail(Failure what, os::Error err);

  os::FileSystem* fs_;
  std::filesystem::path folder_;
  std::unique_ptr<os::File> file_;
  std::vector<int32_t> place_;  // the place of each bank in the work file, -1 if none
  int32_t places_ = 0;
  Failure failure_ = Failure::None;
  os::Error error_;
};

// The numbered open files that a run shares.
struct FileSlots {
  SourceSlot source;  // slot 1
  DestSlot dest;      // slot 2
  BankSlot bank;      // slot 3

  // The file system that every slot uses (a test may give one that fails as told).
  os::FileSystem& fileSystem() const { return *fs_; }
  void setFileSystem(os::FileSystem& fs) {
    fs_ = &fs;
    source.setFileSystem(fs);
    dest.setFileSystem(fs);
    bank.setFileSystem(fs);
  }

  // Where the work file holds banks first .. first + count - 1 in order, it becomes the
  // destination, cut to `length` bytes, instead of being copied into it; false where it does
  // not (nothing has changed then).
  bool destFromBanks(int first, int count, uint64_t length) {
    return bank.holdsInOrder(first, count) && dest.adopt(bank.file_, length);
  }

  // Closes every slot; an unplaced temporary destination and the work file go with them.
  void closeAll() {
    source.close();
    dest.close();
    bank.close();
  }

 private:
  os::FileSystem* fs_ = &os::systemFileSystem();
};

}  // namespace zam
