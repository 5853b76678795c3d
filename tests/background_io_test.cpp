// The rings under the file slots: blocks reach the reader in the file's order with the outcome
// of their own read, and the writer's failures show at the same point of the output however
// fast the thread is.
#include "core/background_io.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zam {
namespace {

constexpr size_t kBlock = 64;

// A file in memory, read in pieces of at most `piece` bytes; the read that would start at
// `failAt` (if any) fails with code 42.
struct MemoryFile {
  std::string bytes;
  size_t piece = kBlock;
  size_t failAt = SIZE_MAX;
  size_t at = 0;
  ReadAhead::ReadFn reader() {
    return [this](uint8_t* dst, size_t n, int& error) -> int64_t {
      if (at >= failAt) {
        error = 42;
        return -1;
      }
      size_t take = std::min({n, piece, bytes.size() - at});
      if (failAt - at < take) take = failAt - at;
      std::memcpy(dst, bytes.data() + at, take);
      at += take;
      // Now and then the thread is slower than the reader, now and then faster.
      if (at % 5 == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
      return static_cast<int64_t>(take);
    };
  }
};

std::string pattern(size_t n) {
  std::string s(n, 0);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + i / 251);
  return s;
}

// Everything the reader gets: the first block read by hand, then the thread's blocks up to the
// end or a failure (whose code goes to `error`).
std::string readAll(ReadAhead& ahead, MemoryFile& file, int& error, size_t* blocks = nullptr) {
  ReadAhead::ReadFn fn = file.reader();
  int e = 0;
  int64_t r = fn(ahead.firstBlock(), kBlock, e);
  std::string got(reinterpret_cast<const char*>(ahead.firstBlock()), static_cast<size_t>(r));
  EXPECT_TRUE(ahead.start(fn));
  EXPECT_FALSE(fn) << "the thread takes the read over";
  size_t n = 1;
  for (;;) {
    ReadAhead::Block b = ahead.next();
    if (b.size == 0) {
      error = b.error;
      break;
    }
    got.append(reinterpret_cast<const char*>(b.data), b.size);
    ++n;
  }
  // Past the last block its outcome stays.
  ReadAhead::Block again = ahead.next();
  EXPECT_EQ(again.size, 0u);
  EXPECT_EQ(again.error, error);
  if (blocks) *blocks = n;
  return got;
}

TEST(ReadAhead, BlocksComeInTheFilesOrder) {
  const struct {
    const char* what;
    size_t length, piece;
  } rows[] = {
      {"whole blocks", 40 * kBlock, kBlock},
      {"a short last block", 40 * kBlock + 17, kBlock},
      {"reads shorter than a block", 40 * kBlock + 3, 10},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ReadAhead ahead(kBlock, 4);
    MemoryFile file{pattern(row.length), row.piece};
    int error = -1;
    EXPECT_EQ(readAll(ahead, file, error), file.bytes);
    EXPECT_EQ(error, 0);
  }
}

TEST(ReadAhead, AFailureShowsAtItsOwnBlockOnly) {
  for (size_t failAt : {kBlock, 10 * kBlock, 10 * kBlock + 20}) {
    SCOPED_TRACE("failing at " + std::to_string(failAt));
    ReadAhead ahead(kBlock, 4);
    MemoryFile file{pattern(40 * kBlock), kBlock, failAt};
    int error = 0;
    EXPECT_EQ(readAll(ahead, file, error), file.bytes.substr(0, failAt))
        << "every byte before the failure, none after";
    EXPECT_EQ(error, 42);
  }
}

TEST(ReadAhead, StopsMidwayAndStartsAgain) {
  ReadAhead ahead(kBlock, 4);
  MemoryFile first{pattern(400 * kBlock)};
  ReadAhead::ReadFn fn = first.reader();
  int e = 0;
  fn(ahead.firstBlock(), kBlock, e);
  ASSERT_TRUE(ahead.start(fn));
  ahead.next();
  ahead.stop();
  EXPECT_FALSE(ahead.running());
  MemoryFile second{pattern(9 * kBlock + 1)};
  int error = -1;
  EXPECT_EQ(readAll(ahead, second, error), second.bytes);
  EXPECT_EQ(error, 0);
}

// A file written in blocks; the write of the block numbered failBlock (from 0) fails with 42.
struct Sink {
  std::mutex mutex;
  std::vector<std::string> blocks;
  size_t failBlock = SIZE_MAX;
  bool slow = false;
  WriteBehind::WriteFn writer() {
    return [this](const uint8_t* data, size_t n, int& error) {
      if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      std::lock_guard<std::mutex> lock(mutex);
      if (blocks.size() == failBlock) {
        blocks.push_back("<failed>");
        error = 42;
        return false;
      }
      blocks.emplace_back(reinterpret_cast<const char*>(data), n);
      return true;
    };
  }
};

std::string blockText(int k) { return std::string(static_cast<size_t>(k % 50 + 1), 'a' + k % 26); }

// Hands over `count` blocks and gives what each handOver returned.
std::vector<int> handOverBlocks(WriteBehind& behind, int count) {
  std::vector<int> results;
  for (int k = 0; k < count; ++k) {
    std::string t = blockText(k);
    std::memcpy(behind.current(), t.data(), t.size());
    results.push_back(behind.handOver(t.size()));
  }
  return results;
}

TEST(WriteBehind, BlocksAreWrittenInTheOrderHandedOver) {
  WriteBehind behind(kBlock, 4);
  Sink sink;
  behind.begin(sink.writer());
  for (int r : handOverBlocks(behind, 100)) EXPECT_EQ(r, 0);
  std::memcpy(behind.current(), "end", 3);
  EXPECT_EQ(behind.finish(3), 0);
  ASSERT_EQ(sink.blocks.size(), 101u);
  for (int k = 0; k < 100; ++k) EXPECT_EQ(sink.blocks[k], blockText(k));
  EXPECT_EQ(sink.blocks[100], "end");
}

TEST(WriteBehind, AFailureShowsWhenItsBlockComesRoundAndNothingAfterItIsWritten) {
  for (bool slow : {false, true}) {
    SCOPED_TRACE(slow ? "a slow disk" : "a fast disk");
    WriteBehind behind(kBlock, 4);
    Sink sink;
    sink.failBlock = 2;
    sink.slow = slow;
    behind.begin(sink.writer());
    std::vector<int> results = handOverBlocks(behind, 12);
    // Block 2's memory is taken again when block 6 is made current, by the 6th handOver.
    for (int k = 0; k < 12; ++k) EXPECT_EQ(results[k], k < 5 ? 0 : 42) << "handOver " << k;
    EXPECT_EQ(behind.finish(0), 42);
    std::lock_guard<std::mutex> lock(sink.mutex);
    EXPECT_EQ(sink.blocks, (std::vector<std::string>{blockText(0), blockText(1), "<failed>"}));
  }
}

TEST(WriteBehind, AFailureOfTheLastBlockShowsAtTheFinish) {
  WriteBehind behind(kBlock, 4);
  Sink sink;
  sink.failBlock = 1;
  behind.begin(sink.writer());
  EXPECT_EQ(handOverBlocks(behind, 1), std::vector<int>{0});
  EXPECT_EQ(behind.finish(5), 42);
}

TEST(WriteBehind, WritesNowAfterWhatWaitsAndNotAfterAFailure) {
  WriteBehind behind(kBlock, 4);
  Sink sink;
  behind.begin(sink.writer());
  handOverBlocks(behind, 6);
  ASSERT_EQ(behind.finish(0), 0);
  const std::string big(10 * kBlock, 'x');
  EXPECT_EQ(behind.writeNow(reinterpret_cast<const uint8_t*>(big.data()), big.size()), 0);
  ASSERT_EQ(sink.blocks.size(), 7u);
  EXPECT_EQ(sink.blocks[6], big);

  Sink failing;
  failing.failBlock = 0;
  behind.begin(failing.writer());
  handOverBlocks(behind, 1);
  EXPECT_EQ(behind.finish(0), 42);
  EXPECT_EQ(behind.writeNow(reinterpret_cast<const uint8_t*>(big.data()), big.size()), 42);
  EXPECT_EQ(failing.blocks.size(), 1u) << "nothing is written after a failure";
}

TEST(WriteBehind, AbandonLeavesWhatWaitsUnwrittenAndTheRingReusable) {
  WriteBehind behind(kBlock, 4);
  // The write of block 1 goes on only once the test has called abandon(), so that blocks 2 and
  // 3 still wait then, however busy the machine.
  std::atomic<bool> inBlock1{false}, abandoning{false};
  Sink sink;
  behind.begin([&](const uint8_t* data, size_t n, int& error) {
    if (sink.blocks.size() == 1) {
      inBlock1 = true;
      while (!abandoning) std::this_thread::yield();
    }
    return sink.writer()(data, n, error);
  });
  handOverBlocks(behind, 4);
  while (!inBlock1) std::this_thread::yield();
  abandoning = true;
  behind.abandon();
  {
    std::lock_guard<std::mutex> lock(sink.mutex);
    EXPECT_EQ(sink.blocks, (std::vector<std::string>{blockText(0), blockText(1)}));
  }
  Sink next;
  behind.begin(next.writer());
  handOverBlocks(behind, 9);
  EXPECT_EQ(behind.finish(0), 0);
  EXPECT_EQ(next.blocks.size(), 9u);
}

}  // namespace
}  // namespace zam
