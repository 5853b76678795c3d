#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace zam {

// The blocks' memory starts on a page of its own, wherever the allocator would have put it: in a
// long-lived process whose toolkit has allocated and freed much before a run, a block of this
// size comes from anywhere in the heap, and the system's copies into it (read() of the source)
// took longer. The Intel HEX reader's run of a 1 GiB image in the window took 8 % more processor
// time than the same run in zam, most of it in those copies; from a page's start, 2 %. This gives
// that memory back.
struct PageAlignedDelete {
  void operator()(uint8_t* blocks) const;
};

// A ring of equal blocks that a thread of its own fills from a file while the reader works on an
// earlier block. The reader gets the blocks in the file's order, each with the outcome of its own
// read, exactly as if it had read them one after the other itself: a failure of the thread's
// read shows only when the reader reaches its block.
class ReadAhead {
 public:
  // Reads up to n bytes into dst: the count (0 at the end of the file), or -1 with the failure's
  // code in error.
  using ReadFn = std::function<int64_t(uint8_t* dst, size_t n, int& error)>;
  struct Block {
    const uint8_t* data = nullptr;
    size_t size = 0;  // 0 at the end of the file and after a failure
    int error = 0;    // the failure's code, else 0
  };

  ReadAhead(size_t blockSize, int blocks);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  size_t blockSize() const { return blockSize_; }
  // The first block, which the reader fills itself before the thread starts.
  uint8_t* firstBlock() { return memory_.get(); }
  // While the reader holds the first block, the thread begins to read the following ones with
  // fn, which it takes over. False, with fn left to the reader, when no thread could be started;
  // the reader then goes on reading itself.
  bool start(ReadFn& fn);
  bool running() const { return thread_.joinable(); }
  // The next block once it has been read; the block before it goes back to the thread.
  Block next();
  // Ends the thread after the read it is in; every block is free again.
  void stop();

 private:
  struct Slot {
    size_t size = 0;
    int error = 0;
  };
  void readLoop();
  uint8_t* blockAt(uint64_t index) { return memory_.get() + (index % blocks_) * blockSize_; }

  const size_t blockSize_;
  const int blocks_;
  std::unique_ptr<uint8_t[], PageAlignedDelete> memory_;
  std::unique_ptr<Slot[]> slots_;
  ReadFn read_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t produced_ = 0;  // blocks read so far (the first block counts as read)
  uint64_t taken_ = 0;     // blocks the reader has taken; it holds block taken_ - 1
  bool ended_ = false;     // the thread has read its last block (end of file or failure)
  bool stopping_ = false;
};

// A ring of equal blocks that a thread of its own writes to a file while the writer fills the
// next block. Blocks are written in the order they were handed over; once one fails, none after
// it is written. A block's outcome is learnt when its memory is taken again, or at finish(), so
// that a failure shows at the same point of the output on every run, however fast the thread.
class WriteBehind {
 public:
  // Writes all n bytes, or fails with the failure's code in error.
  using WriteFn = std::function<bool(const uint8_t* data, size_t n, int& error)>;

  WriteBehind(size_t blockSize, int blocks);
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  size_t blockSize() const { return blockSize_; }
  // Starts a file: its blocks go to fn. The thread starts with the first block handed over (or
  // never, when everything fits one block and finish() writes it).
  void begin(WriteFn fn);
  // The block being filled.
  uint8_t* current() { return blockAt(handed_); }
  // The memory of all the blocks, for a piece larger than a block while nothing waits.
  uint8_t* memory() { return memory_.get(); }
  // Hands over the first n bytes of current() and makes the next block current, once the thread
  // has finished with it. The code of the first failure learnt so far, else 0.
  int handOver(size_t n);
  // Hands over the first n bytes of current() as the last block (written here when no thread
  // runs) and waits until every block has been written or skipped: the code of the first
  // failure, else 0. No thread is left running.
  int finish(size_t n);
  // Writes n bytes from the caller's memory here and now; call finish() first. Skipped after a
  // failure. The code of the first failure, else 0.
  int writeNow(const uint8_t* data, size_t n);
  // Hands n bytes of the caller's memory over to be written in their turn, as a block would be;
  // the memory must stay as it is until drain() or finish() has returned. Call it with nothing
  // in current(). The code of the first failure learnt so far, else 0.
  int handOverMemory(const uint8_t* data, size_t n);
  // Waits until everything handed over has been written or skipped: the code of the first
  // failure learnt so far, else 0.
  int drain();
  // Blocks and pieces handed over so far, and those of them whose outcome has been learnt: the
  // memory of those is free again. Neither waits.
  uint64_t handedOver() const { return handed_; }
  uint64_t collected() const { return collected_; }
  // A failure of the writer's own, learnt as a block's would be: the first one is returned from
  // here on.
  void noteFailure(int code) {
    if (error_ == 0) error_ = code;
  }
  // Ends the file without writing what is still waiting; no thread is left running.
  void abandon();

 private:
  struct Job {
    size_t size = 0;
    int error = 0;
    const uint8_t* data = nullptr;  // the caller's memory (handOverMemory), else the block's
  };
  void writeLoop();
  void writeOne(uint64_t index);
  // Hands the block at handed_ (n bytes, or the caller's memory) to the thread, or writes it
  // here when there is none.
  void submit(size_t n, const uint8_t* data = nullptr);
  // Starts the thread for a file's second block.
  void startThread();
  void join();
  uint8_t* blockAt(uint64_t index) { return memory_.get() + (index % blocks_) * blockSize_; }
  // Waits until the blocks before upTo are written and learns their outcomes.
  int collect(uint64_t upTo);
  // The collect() after a block was handed over: the next block must be free.
  int collectForNext();

  const size_t blockSize_;
  const int blocks_;
  std::unique_ptr<uint8_t[], PageAlignedDelete> memory_;
  std::unique_ptr<Job[]> jobs_;
  WriteFn write_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable work_;  // the thread waits here for blocks to write
  std::condition_variable room_;  // the writer waits here for blocks written
  uint64_t handed_ = 0;           // blocks handed over so far
  // Blocks the thread has finished: changed under the mutex, read without it by a spinning
  // writer, which then also sees the outcomes of those blocks.
  std::atomic<uint64_t> written_{0};
  uint64_t awaited_ = 0;    // while the writer waits: the written_ that wakes it; else 0
  uint64_t collected_ = 0;  // blocks whose outcome the writer has learnt
  int error_ = 0;           // the first failure learnt
  bool failed_ = false;     // the writing side's own view: a block has failed, skip the rest
  bool stopping_ = false;
  bool spin_ = false;                  // the writer spins a while before it waits for the thread
  std::atomic<bool> skipping_{false};  // abandon(): blocks still waiting are not written
};

}  // namespace zam
