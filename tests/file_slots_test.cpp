// The source and destination slots read ahead and write behind in blocks: every byte still
// arrives in order at the position it had, and a failure shows at the same byte as before.
#include "core/file_slots.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/failing_file_system.h"
#include "support/files.h"

namespace zam {
namespace {

constexpr size_t kBlock = SourceSlot::kBlockSize;

// The values run from 0 to 250, and the stretches of 251 start at 0, 1 and 2 in turn: byte 250 is
// 250, byte 251 is 1, byte 502 is 2. The whole repeats only after 753 bytes, so a stretch moved by
// a distance that is no multiple of 753 fails the comparison.
std::string pattern(size_t n) {
  std::string s(n, 0);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251 + (i / 251) % 3);
  return s;
}

// Nothing at all, both sides of a block's end, an exact number of blocks, and sources long enough
// to go through many.
const size_t kSourceSizes[] = {0,          1,          kBlock - 1,     kBlock,
                               kBlock + 1, 2 * kBlock, 5 * kBlock + 3, 23 * kBlock + 100};

// Reads the whole source with every way of reading in turn, checking the position throughout.
std::string readMixed(SourceSlot& src) {
  std::string got;
  // Must hold the largest take below, kBlock + 5 bytes.
  uint8_t scratch[kBlock + 5];
  for (int step = 0;; ++step) {
    // Checked ahead of the end test, so the position at the very end of the source is checked too.
    EXPECT_EQ(src.position(), got.size());
    if (src.atEnd()) break;
    switch (step % 5) {
      case 0:
        got += static_cast<char>(src.get());
        break;
      case 1:
      case 2: {
        const size_t n = step % 5 == 1 ? 300 : kBlock + 5;
        const size_t left = src.length() - got.size();
        // Asks for no more than is left, so a null pointer here is a failure. The bytes are read
        // through the returned pointer, so it does not matter whether they lie in scratch or
        // elsewhere.
        const uint8_t* p = src.take(n < left ? n : left, scratch);
        EXPECT_NE(p, nullptr);
        got.append(reinterpret_cast<const char*>(p), n < left ? n : left);
        break;
      }
      case 3: {
        uint8_t buf[777];
        got.append(reinterpret_cast<const char*>(buf), src.read(buf, sizeof buf));
        break;
      }
      case 4: {
        // Straight from the buffer, as the readers' fast paths take it.
        const size_t n = static_cast<size_t>(src.limit() - src.cursor()) / 2;
        got.append(reinterpret_cast<const char*>(src.cursor()), n);
        src.advanceTo(src.cursor() + n);
        break;
      }
    }
  }
  EXPECT_EQ(src.get(), -1);
  EXPECT_EQ(src.error(), 0);
  return got;
}

TEST(SourceSlot, EveryByteArrivesInOrderAtItsPosition) {
  for (bool ahead : {false, true}) {
    for (size_t size : kSourceSizes) {
      SCOPED_TRACE(std::string(ahead ? "read ahead" : "read in turn") + ", a source of " +
                   std::to_string(size) + " bytes");
      test::TempFolder dir;
      const std::string text = pattern(size);
      test::writeFile(dir / "src", text);
      SourceSlot src;
      ASSERT_TRUE(src.open(dir / "src"));
      if (ahead) src.readAhead();
      EXPECT_EQ(src.length(), size);
      EXPECT_EQ(readMixed(src), text);
      // The slot opens again for a second reading (as the detection does).
      ASSERT_TRUE(src.open(dir / "src"));
      // Reading ahead is asked for after each open, the second one included.
      if (ahead) src.readAhead();
      EXPECT_EQ(readMixed(src), text);
    }
  }
}

TEST(SourceSlot, AReadErrorShowsAtItsByteAndNotBefore) {
  const std::string text = pattern(23 * kBlock + 100);
  const size_t places[] = {0, 1, kBlock - 1, kBlock, kBlock + 1, 3 * kBlock + 7, 23 * kBlock + 99};
  for (bool ahead : {false, true}) {
    for (size_t at : places) {
      SCOPED_TRACE(std::string(ahead ? "read ahead" : "read in turn") + ", a read error at byte " +
                   std::to_string(at));
      test::TempFolder dir;
      test::writeFile(dir / "src", text);
      test::FailingFileSystem fs;
      fs.faults.readAt = static_cast<int64_t>(at);
      SourceSlot src(fs);
      ASSERT_TRUE(src.open(dir / "src"));
      if (ahead) src.readAhead();
      std::string got;
      for (int c; (c = src.get()) >= 0;) {
        // With reading ahead, a later block may have met the fault by now; the bytes before it
        // must still come out with error() at 0.
        EXPECT_EQ(src.error(), 0) << "the error shows before its byte";
        got += static_cast<char>(c);
      }
      EXPECT_EQ(got, text.substr(0, at));
      EXPECT_EQ(src.error(), EIO);
      EXPECT_EQ(src.position(), at);
      EXPECT_EQ(src.get(), -1);
      src.close();
      EXPECT_EQ(src.position(), at) << "closing keeps the position";
    }
  }
}

TEST(SourceSlot, ClosingMidwayStopsTheReadingAndKeepsThePosition) {
  test::TempFolder dir;
  test::writeFile(dir / "src", pattern(40 * kBlock));
  SourceSlot src;
  ASSERT_TRUE(src.open(dir / "src"));
  src.readAhead();
  uint8_t buf[3 * kBlock + 11];
  ASSERT_EQ(src.read(buf, sizeof buf), sizeof buf);
  src.close();
  // The position counts the bytes handed out, not the blocks that were read beyond them.
  EXPECT_EQ(src.position(), sizeof buf);
  EXPECT_EQ(src.get(), -1);
  EXPECT_FALSE(src.isOpen());
}

// Writes the text in every way of writing in turn.
void writeMixed(DestSlot& dest, const std::string& text) {
  size_t at = 0;
  for (int step = 0; at < text.size(); ++step) {
    // The full-disk test writes through here as well, so the position must go on counting the
    // bytes given even after a write has failed. That test learns of the failure from commitTo and
    // error() afterwards.
    EXPECT_EQ(dest.position(), at);
    const size_t left = text.size() - at;
    size_t n;
    switch (step % 5) {
      case 0:
      case 4: {
        // A piece of a block, or one larger than a block (the writer of short records asks for
        // that much).
        const size_t want = step % 5 == 0 ? 9000 : 700000;
        n = left < want ? left : want;
        char* room = dest.reserve(n);
        std::copy(text.begin() + at, text.begin() + at + n, room);
        // The text has to be in the reserved room before this call, which counts its n bytes as
        // written.
        dest.commit(n);
        break;
      }
      case 1:
        n = left < 13 ? left : 13;
        dest.write(text.data() + at, n);
        break;
      case 2:
        // More than three blocks in one call, so a single write has to go over several block ends.
        n = left < 3 * DestSlot::kBlockSize + 7 ? left : 3 * DestSlot::kBlockSize + 7;
        dest.write(text.data() + at, n);
        break;
      default:
        n = left < DestSlot::kBlockSize ? left : DestSlot::kBlockSize;
        dest.write(text.data() + at, n);
        break;
    }
    at += n;
  }
  EXPECT_EQ(dest.position(), text.size());
}

const size_t kDestSizes[] = {0,
                             1,
                             DestSlot::kBlockSize - 1,
                             DestSlot::kBlockSize,
                             DestSlot::kBlockSize + 1,
                             9 * DestSlot::kBlockSize + 5,
                             3 << 20};

TEST(DestSlot, EveryByteIsWrittenInOrder) {
  for (size_t size : kDestSizes) {
    SCOPED_TRACE("a destination of " + std::to_string(size) + " bytes");
    test::TempFolder dir;
    const std::string text = pattern(size);
    DestSlot dest;
    ASSERT_TRUE(dest.create(dir / "dst"));
    writeMixed(dest, text);
    ASSERT_TRUE(dest.commitTo(dir / "dst"));
    EXPECT_EQ(dest.error(), 0);
    EXPECT_EQ(test::readFile(dir / "dst"), text);
    EXPECT_EQ(test::listFolder(dir.path()), std::vector<std::string>{"dst"});
  }
}

TEST(DestSlot, AFullDiskAnywhereFailsTheFileAndLeavesNothing) {
  const std::string text = pattern(3 << 20);
  // The places run from the first byte to the last of the 3 MiB, so the fault also falls where
  // only the final bytes are left to write.
  for (size_t at :
       {size_t{0}, size_t{1}, DestSlot::kBlockSize - 1, DestSlot::kBlockSize,
        DestSlot::kBlockSize + 1, 5 * DestSlot::kBlockSize + 3, (size_t{3} << 20) - 1}) {
    SCOPED_TRACE("a full disk at byte " + std::to_string(at));
    test::TempFolder dir;
    test::writeFile(dir / "dst", "earlier");
    test::FailingFileSystem fs;
    fs.faults.writeAt = static_cast<int64_t>(at);
    DestSlot dest(fs);
    // Creating a file for a path that already exists must leave the earlier one as it is; here
    // commitTo fails, so "earlier" has to survive and no second file may stay in the folder.
    ASSERT_TRUE(dest.create(dir / "dst"));
    writeMixed(dest, text);
    EXPECT_FALSE(dest.commitTo(dir / "dst"));
    EXPECT_EQ(dest.error(), ENOSPC);
    EXPECT_EQ(test::readFile(dir / "dst"), "earlier");
    EXPECT_EQ(test::listFolder(dir.path()), std::vector<std::string>{"dst"});
  }
}

TEST(DestSlot, ADiscardedFileLeavesNothingWhateverWaitsToBeWritten) {
  test::TempFolder dir;
  DestSlot dest;
  ASSERT_TRUE(dest.create(dir / "dst"));
  writeMixed(dest, pattern(5 << 20));
  // Comes straight after the last write, when blocks may still be waiting. Neither dst nor any
  // work file may be in the folder afterwards.
  dest.discard();
  EXPECT_EQ(test::listFolder(dir.path()), std::vector<std::string>{});
  // The slot takes the next file.
  ASSERT_TRUE(dest.create(dir / "dst"));
  // Five bytes fit into writeMixed's first step, so this file goes through a single reserve and
  // commit.
  writeMixed(dest, "again");
  ASSERT_TRUE(dest.commitTo(dir / "dst"));
  EXPECT_EQ(test::readFile(dir / "dst"), "again");
}

}  // namespace
}  // namespace zam
