#include "core/background_io.h"

#include <cerrno>
#include <chrono>
#include <new>
#include <system_error>
#include <utility>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "core/os/process.h"

namespace zam {

namespace {

constexpr std::align_val_t kPage{4096};

uint8_t* pageAlignedBlocks(size_t bytes) { return new (kPage) uint8_t[bytes]; }

}  // namespace

void PageAlignedDelete::operator()(uint8_t* blocks) const { ::operator delete[](blocks, kPage); }

// ---- ReadAhead ----

ReadAhead::ReadAhead(size_t blockSize, int blocks)
    : blockSize_(blockSize),
      blocks_(blocks),
      memory_(pageAlignedBlocks(blockSize * static_cast<size_t>(blocks))),
      slots_(new Slot[static_cast<size_t>(blocks)]) {}

ReadAhead::~ReadAhead() { stop(); }

bool ReadAhead::start(ReadFn& fn) {
  stop();
  produced_ = 1;
  taken_ = 1;
  ended_ = false;
  stopping_ = false;
  read_ = std::move(fn);
  try {
    thread_ = std::thread(&ReadAhead::readLoop, this);
  } catch (const std::system_error&) {
    fn = std::move(read_);
    read_ = nullptr;
    return false;
  }
  return true;
}

void ReadAhead::readLoop() {
  for (;;) {
    uint64_t k;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Block k takes the place of block k - blocks_, which the reader must have given back.
      changed_.wait(lock, [&] { return stopping_ || produced_ + 1 < taken_ + blocks_; });
      if (stopping_) return;
      k = produced_;
    }
    Slot s;
    int64_t r = read_(blockAt(k), blockSize_, s.error);
    if (r > 0) {
      s.size = static_cast<size_t>(r);
    } else if (r < 0 && s.error == 0) {
      s.error = EIO;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      slots_[k % blocks_] = s;
      ++produced_;
      ended_ = r <= 0;
    }
    changed_.notify_all();
    if (r <= 0) return;
  }
}

ReadAhead::Block ReadAhead::next() {
  std::unique_lock<std::mutex> lock(mutex_);
  const uint64_t k = taken_;
  if (ended_ && k >= produced_) {
    // Past the last block: its outcome again (the end of the file, or the failure).
    const Slot& last = slots_[(produced_ - 1) % blocks_];
    return Block{blockAt(produced_ - 1), 0, last.error};
  }
  ++taken_;  // gives back block k - 1
  changed_.notify_all();
  changed_.wait(lock, [&] { return produced_ > k; });
  const Slot& s = slots_[k % blocks_];
  return Block{blockAt(k), s.size, s.error};
}

void ReadAhead::stop() {
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  read_ = nullptr;
  produced_ = taken_ = 0;
  ended_ = false;
  stopping_ = false;
}

// ---- WriteBehind ----

namespace {

// How long the writer spins for the writing thread before it sleeps: a block of 256 KiB takes
// that thread about 100 to 150 microseconds, and a writer that sleeps costs it a wake-up call
// for every block, which in a virtual machine also wakes the writer's processor.
constexpr auto kSpinLimit = std::chrono::microseconds(200);

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#else
  std::this_thread::yield();
#endif
}

}  // namespace

WriteBehind::WriteBehind(size_t blockSize, int blocks)
    : blockSize_(blockSize),
      blocks_(blocks),
      memory_(pageAlignedBlocks(blockSize * static_cast<size_t>(blocks))),
      jobs_(new Job[static_cast<size_t>(blocks)]) {}

WriteBehind::~WriteBehind() { abandon(); }

void WriteBehind::begin(WriteFn fn) {
  abandon();
  write_ = std::move(fn);
  handed_ = written_ = collected_ = awaited_ = 0;
  error_ = 0;
  failed_ = false;
}

void WriteBehind::writeOne(uint64_t k) {
  Job& job = jobs_[k % blocks_];
  int error = 0;
  const uint8_t* data = job.data ? job.data : blockAt(k);
  if (!failed_ && !skipping_ && !write_(data, job.size, error)) failed_ = true;
  job.error = error;
}

void WriteBehind::writeLoop() {
  for (;;) {
    uint64_t k;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_.wait(lock, [&] { return stopping_ || written_ < handed_; });
      if (written_ == handed_) return;  // stopping, and nothing is left
      k = written_;
    }
    writeOne(k);
    bool wake;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      written_.store(written_ + 1, std::memory_order_release);
      // Waking the writer costs this thread a system call (and in a virtual machine the
      // writer's processor a wake-up), so it is woken only once what it waits for is written.
      wake = awaited_ != 0 && written_ >= awaited_;
      if (wake) awaited_ = 0;
    }
    if (wake) room_.notify_one();
  }
}

int WriteBehind::collect(uint64_t upTo) {
  if (thread_.joinable() && spin_) {
    const auto until = std::chrono::steady_clock::now() + kSpinLimit;
    while (written_.load(std::memory_order_acquire) < upTo &&
           std::chrono::steady_clock::now() < until)
      relax();
  }
  if (thread_.joinable() && written_.load(std::memory_order_acquire) < upTo) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (written_ < upTo) {
      awaited_ = upTo;
      room_.wait(lock, [&] { return written_ >= upTo; });
    }
  }
  for (; collected_ < upTo; ++collected_) {
    const Job& job = jobs_[collected_ % blocks_];
    if (job.error != 0 && error_ == 0) error_ = job.error;
  }
  return error_;
}

int WriteBehind::collectForNext() {
  // The next block takes the place of the block handed over blocks_ blocks ago.
  return handed_ >= static_cast<uint64_t>(blocks_) ? collect(handed_ - blocks_ + 1) : error_;
}

void WriteBehind::submit(size_t n, const uint8_t* data) {
  jobs_[handed_ % blocks_] = Job{n, 0, data};
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++handed_;
    }
    work_.notify_one();
  } else {
    writeOne(handed_);
    ++handed_;
    ++written_;
  }
}

void WriteBehind::startThread() {
  if (thread_.joinable() || handed_ != written_) return;
  stopping_ = false;
  // With one processor the thread could not run while the writer spins.
  spin_ = os::availableProcessors() > 1;
  try {
    thread_ = std::thread(&WriteBehind::writeLoop, this);
  } catch (const std::system_error&) {
    // No thread: the block is written here and now.
  }
}

int WriteBehind::handOver(size_t n) {
  startThread();
  submit(n);
  return collectForNext();
}

int WriteBehind::handOverMemory(const uint8_t* data, size_t n) {
  startThread();
  submit(n, data);
  // The turn of a block: at most blocks_ pieces wait.
  return collectForNext();
}

int WriteBehind::drain() { return collect(handed_); }

int WriteBehind::finish(size_t n) {
  if (n > 0) submit(n);
  join();
  return collect(handed_);
}

int WriteBehind::writeNow(const uint8_t* data, size_t n) {
  int error = 0;
  if (!failed_ && !write_(data, n, error)) {
    failed_ = true;
    if (error_ == 0) error_ = error;
  }
  return error_;
}

void WriteBehind::abandon() {
  skipping_ = true;
  join();
  skipping_ = false;
  collected_ = written_ = handed_;
}

void WriteBehind::join() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_one();
  thread_.join();
  stopping_ = false;
}

}  // namespace zam
