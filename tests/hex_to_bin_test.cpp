#include "ihex/hex_to_bin.h"

#include <gtest/gtest.h>

#include "core/hex_codec.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/texts.h"
#include "support/failing_file_system.h"
#include "support/files.h"
#include "support/ihex_run.h"

namespace zam {
namespace {

using test::ihexLinear;
using test::ihexRecord;
using test::ihexSegment;
using test::kIhexEnd;

constexpr size_t kMiB = 1048576;

std::vector<uint8_t> sequence(size_t n, uint8_t first = 0) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(first + i);
  return v;
}

// The record with its mark ':' replaced by `mark`.
std::string marked(std::string record, char mark) {
  record[0] = mark;
  return record;
}
// The record without its line end, then `after` and the line end.
std::string followed(const std::string& record, const std::string& after) {
  return record.substr(0, record.size() - 2) + after + "\r\n";
}

// The summary box of a run, with the size and the sum as it shows them, and the sum of the image.
std::string summary(const std::string& size, const std::string& sum,
                    const std::vector<uint8_t>& image) {
  return "HEX to Bin 変換終了．\r出力データサイズ: " + size +
         "Byte\r変換時間: 0:00:00\rトータルサム: " + sum + "\r" + test::imageSumLine(image);
}

struct Placed {
  uint64_t at;
  std::vector<uint8_t> bytes;
};

struct PlacementCase {
  const char* what;
  std::string source;
  size_t size;
  std::vector<Placed> placed;  // applied in order over 0xFF
  const char* sizeShown;       // the size as the summary groups it
  const char* sum;             // the byte sum as the summary shows it
};

std::vector<PlacementCase> placementCases() {
  const auto b16 = sequence(16, 0x10);
  const auto b32 = sequence(32, 0x40);
  std::string first256;
  for (int a = 0; a < 256; a += 16)
    first256 += ihexRecord(0, static_cast<uint16_t>(a), sequence(16, static_cast<uint8_t>(a)));
  std::string sameAddress;
  const std::vector<uint8_t> ff255(255, 0xFF);
  for (int i = 0; i < 300; ++i) sameAddress += ihexRecord(0, 0, ff255);
  std::string spaced = "; written by hand\n" + ihexRecord(0, 0, {0x55}) + " \t; note\n\n\r";
  std::string lf = ihexRecord(0, 1, {0x66});
  spaced += lf.substr(0, lf.size() - 2) + "\n";

  return {
      {"the end record alone", kIhexEnd, 65536, {}, "65,536", "0000000000"},
      {"data at 0x0000-0x00FF, no address record",
       first256 + kIhexEnd,
       65536,
       {{0, sequence(256)}},
       "65,536",
       "0000007F80"},
      {"segment 0x1000 ahead of the data",
       ihexSegment(0x1000) + ihexRecord(0, 0, {1, 2, 3}) + kIhexEnd,
       131072,
       {{0x10000, {1, 2, 3}}},
       "131,072",
       "0000000006"},
      {"segment 0x0800",
       ihexSegment(0x0800) + ihexRecord(0, 0, {0x42}) + kIhexEnd,
       65536,
       {{0x8000, {0x42}}},
       "65,536",
       "0000000042"},
      {"linear 0x0001",
       ihexLinear(0x0001) + ihexRecord(0, 0, {0x42}) + kIhexEnd,
       131072,
       {{0x10000, {0x42}}},
       "131,072",
       "0000000042"},
      {"linear 0x0010 and data",
       ihexLinear(0x0010) + ihexRecord(0, 0, {7, 8}) + kIhexEnd,
       2 * kMiB,
       {{0x100000, {7, 8}}},
       "2,097,152",
       "000000000F"},
      {"linear 0x0010 and no data",
       ihexLinear(0x0010) + kIhexEnd,
       2 * kMiB,
       {},
       "2,097,152",
       "0000000000"},
      {"a gap of unused banks is 0xFF",
       ihexLinear(0x0030) + ihexRecord(0, 0, {1}) + kIhexEnd,
       4 * kMiB,
       {{0x300000, {1}}},
       "4,194,304",
       "0000000001"},
      {"an unused bank after a bank holding data is 0xFF, not that bank's bytes",
       ihexRecord(0, 0, {1, 2}) + ihexLinear(0x0020) + kIhexEnd,
       3 * kMiB,
       {{0, {1, 2}}},
       "3,145,728",
       "0000000003"},
      {"segment 3 selected, no data",
       ihexSegment(0x3000) + kIhexEnd,
       262144,
       {},
       "262,144",
       "0000000000"},
      {"segment 1 gives 128 KiB",
       ihexSegment(0x1000) + kIhexEnd,
       131072,
       {},
       "131,072",
       "0000000000"},
      {"segment 4 gives 512 KiB",
       ihexSegment(0x4000) + kIhexEnd,
       524288,
       {},
       "524,288",
       "0000000000"},
      {"segment 7 gives 512 KiB",
       ihexSegment(0x7000) + kIhexEnd,
       524288,
       {},
       "524,288",
       "0000000000"},
      {"segment 8 gives 1 MiB",
       ihexSegment(0x8000) + kIhexEnd,
       kMiB,
       {},
       "1,048,576",
       "0000000000"},
      {"segment 15 gives 1 MiB",
       ihexSegment(0xF000) + kIhexEnd,
       kMiB,
       {},
       "1,048,576",
       "0000000000"},
      {"the segment 0 flag is not consulted",
       ihexLinear(0) + ihexSegment(0) + kIhexEnd,
       65536,
       {},
       "65,536",
       "0000000000"},
      // A record carries its own bytes on past 64 KiB; the next one lands at its own address.
      {"a record across the end of segment 0, then address 0",
       ihexRecord(0, 0xFFF8, b16) + ihexRecord(0, 0, {0xAA, 0xBB}) + kIhexEnd,
       131072,
       {{0xFFF8, b16}, {0, {0xAA, 0xBB}}},
       "131,072",
       "00000002DD"},
      {"a record across 64 KiB, then one at 0x0100, as objcopy reads them",
       ":10FFF800000102030405060708090A0B0C0D0E0F81\r\n:01010000A559\r\n:00000001FF\r\n",
       131072,
       {{0xFFF8, sequence(16)}, {0x100, {0xA5}}},
       "131,072",
       "000000011D"},
      {"a record across the end of segment 15 of bank 0",
       ihexSegment(0xF000) + ihexRecord(0, 0xFFF8, b16) + kIhexEnd,
       2 * kMiB,
       {{0xFFFF8, b16}},
       "2,097,152",
       "0000000178"},
      {"the same address twice",
       ihexRecord(0, 0x10, {1, 2}) + ihexRecord(0, 0x10, {3, 4}) + kIhexEnd,
       65536,
       {{0x10, {3, 4}}},
       "65,536",
       "000000000A"},
      // Type-02 values of any paragraph (what 8086 tools write): every record at its own address,
      // in any order.
      {"a segment value of any paragraph places each record at its own address",
       ihexSegment(0x0FFF) + ihexRecord(0, 0x0020, {1, 2, 3, 4}) + ihexRecord(0, 0, {9}) + kIhexEnd,
       131072,
       {{0x10010, {1, 2, 3, 4}}, {0xFFF0, {9}}},
       "131,072",
       "0000000013"},
      {"records out of order under a segment value of any paragraph",
       ihexSegment(0x1234) + ihexRecord(0, 0xF000, {1, 2}) + ihexRecord(0, 0x0010, {3}) +
           ihexRecord(0, 0xDCBE, {4, 5, 6}) + kIhexEnd,
       262144,
       {{0x21340, {1, 2}}, {0x12350, {3}}, {0x1FFFE, {4, 5, 6}}},
       "262,144",
       "0000000015"},
      {"a record without data stores nothing and moves nothing",
       ihexSegment(0x0FFF) + ihexRecord(0, 0x0010, {}) + ihexRecord(0, 0, {9}) + kIhexEnd,
       65536,
       {{0xFFF0, {9}}},
       "65,536",
       "0000000009"},
      {"a segment number past 15 goes on into the next MiB, not round within the bank",
       ihexLinear(0x0005) + ihexSegment(0xF000) + ihexRecord(0, 0, {0x77}) + kIhexEnd,
       2 * kMiB,
       {{0x140000, {0x77}}},
       "2,097,152",
       "0000000077"},
      {"a record across the end of a MiB, then records back in the MiB before it",
       ihexSegment(0xF000) + ihexRecord(0, 0xFFF0, b32) + ihexRecord(0, 0x10, {1}) +
           ihexRecord(0, 0xFFEF, {2}) + kIhexEnd,
       2 * kMiB,
       {{0xFFFF0, b32}, {0xF0010, {1}}, {0xFFFEF, {2}}},
       "2,097,152",
       "00000009F3"},
      {"a start offset beyond 0xFFFF in segment 15 lands in the next bank",
       ihexSegment(0xFFFF) + ihexRecord(0, 0x0010, {5}) + kIhexEnd,
       2 * kMiB,
       {{0x100000, {5}}},
       "2,097,152",
       "0000000005"},
      {"a start offset beyond 0xFFFF that also runs past the next segment",
       ihexSegment(0x0FFF) + ihexRecord(0, 0xFFFF, b32) + kIhexEnd,
       262144,
       {{0x1FFEF, b32}},
       "262,144",
       "00000009F0"},
      {"linear and segment values combined",
       ihexLinear(0x0002) + ihexSegment(0x1000) + ihexRecord(0, 5, {0x11}) + kIhexEnd,
       262144,
       {{0x30005, {0x11}}},
       "262,144",
       "0000000011"},
      // objcopy always writes 02:0000 ahead of its first type-04 record, so only a table shows
      // that a linear record keeps the segment value before it.
      {"a linear record after a non-zero segment record adds to it",
       ihexSegment(0x2000) + ihexLinear(0x0001) + ihexRecord(0, 5, {0x22}) + kIhexEnd,
       262144,
       {{0x30005, {0x22}}},
       "262,144",
       "0000000022"},
      {"a bank left and entered again keeps its bytes",
       ihexLinear(0x0010) + ihexRecord(0, 0, {1}) + ihexLinear(0) + ihexRecord(0, 0, {2}) +
           ihexLinear(0x0010) + ihexRecord(0, 1, {3}) + kIhexEnd,
       2 * kMiB,
       {{0, {2}}, {0x100000, {1, 3}}},
       "2,097,152",
       "0000000006"},
      {"a linear record that selects the current bank again",
       ihexLinear(0x0011) + ihexRecord(0, 0, {1}) + ihexLinear(0x0012) + ihexRecord(0, 0, {2}) +
           kIhexEnd,
       2 * kMiB,
       {{0x110000, {1}}, {0x120000, {2}}},
       "2,097,152",
       "0000000003"},
      {"text between records is skipped",
       spaced + kIhexEnd,
       65536,
       {{0, {0x55, 0x66}}},
       "65,536",
       "00000000BB"},
      // Only a line that would be a valid record with ':' in front is a damaged record.
      {"comments, text after a record, and lines that would be no record are skipped",
       "; 0100000055AA\r\n;0100000055AB\r\n;01000000\r\n;0100000055AAFF\r\n;0600000055\r\n" +
           followed(ihexRecord(0, 0, {0x55}), " ;0100000055AA") + "X0100000055\r\n" +
           ";010000065599\r\n" + kIhexEnd,
       65536,
       {{0, {0x55}}},
       "65,536",
       "0000000055"},
      {"text after the end record is never read",
       ihexRecord(0, 0, {0x55}) + kIhexEnd + ";CRC=12AB34CD\r\n;0100000055AA\r\n" +
           marked(ihexRecord(0, 0, {1}), ';'),
       65536,
       {{0, {0x55}}},
       "65,536",
       "0000000055"},
      {"a sum that carries past 2^24", sameAddress + kIhexEnd, 65536, {}, "65,536", "000129A92C"},
      {"lower-case digits",
       ":02abcd00effe99\r\n:00000001ff\r\n",
       65536,
       {{0xABCD, {0xEF, 0xFE}}},
       "65,536",
       "00000001ED"},
  };
}

// The value of a hexadecimal digit of either case; -1 for any other character.
int digitValue(int c) {
  const std::string upper = "0123456789ABCDEF", lower = "0123456789abcdef";
  for (int v = 0; v < 16; ++v)
    if (c == upper[v] || c == lower[v]) return v;
  return -1;
}

// Long fields are decoded 16 bytes at a time: every byte value at every place of two blocks and
// a rest decodes to the digits' values, and any character that is no digit is refused.
TEST(HexDecode, AgreesWithTheDigitTableForEveryCharacterAtEveryPlace) {
  const unsigned n = 40;
  std::string digits;
  for (unsigned k = 0; k < n; ++k)
    digits += ihexRecord(0, 0, {static_cast<uint8_t>(k * 37)}).substr(9, 2);
  for (int c = 0; c < 256; ++c) {
    for (unsigned at = 0; at < 2 * n; ++at) {
      std::string s = digits;
      s[at] = static_cast<char>(c);
      std::vector<uint8_t> want(n), got(n);
      unsigned wantSum = 0, gotSum = 0;
      bool valid = digitValue(c) >= 0;
      for (unsigned k = 0; k < n; ++k) {
        want[k] = static_cast<uint8_t>((digitValue(s[2 * k] & 0xFF) & 15) * 16 +
                                       (digitValue(s[2 * k + 1] & 0xFF) & 15));
        wantSum += want[k];
      }
      bool ok = decodeHexBytes(reinterpret_cast<const uint8_t*>(s.data()), got.data(), n, gotSum);
      ASSERT_EQ(ok, valid) << "character " << c << " at " << at;
      if (valid) {
        ASSERT_TRUE(got == want) << "character " << c << " at " << at;
        ASSERT_EQ(gotSum, wantSum);
      }
    }
  }
}

// Both ways of setting banks aside: in turn with the records, and on a thread of their own while
// the records go on (with processors to spare).
TEST(HexToBin, PlacesEveryByteAndCutsToTheRomSize) {
  for (bool aside : {false, true})
    for (auto& c : placementCases()) {
      SCOPED_TRACE(std::string(c.what) + (aside ? ", banks saved aside" : ""));
      test::TempFolder dir;
      test::writeFile(dir / "src.hex", c.source);
      test::ConvertRun r(dir.path(), "src.hex", "out.bin");
      r.frame.setOutputWhileReading(aside);
      ASSERT_EQ(r.run(), RunEnding::Succeeded);
      std::vector<uint8_t> want(c.size, 0xFF);
      for (const auto& p : c.placed)
        std::copy(p.bytes.begin(), p.bytes.end(), want.begin() + static_cast<ptrdiff_t>(p.at));
      std::vector<uint8_t> got = test::readBytes(dir / "out.bin");
      ASSERT_EQ(got.size(), c.size);
      EXPECT_TRUE(got == want);
      EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"out.bin", "src.hex"}))
          << "no work file stays";
      auto messages = r.host.messages();
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0].text, summary(c.sizeShown, c.sum, want));
      EXPECT_EQ(messages[0].title, "Finish!!");
      EXPECT_EQ(messages[0].icon, Icon::Information);
    }
}

struct BadCase {
  const char* what;
  std::string source;
  std::string message;  // after "src.hex "
};

std::string csum(int n) { return std::to_string(n) + text::kChecksumError + "\r" + text::kAbort; }
std::string badRec(int n) { return std::to_string(n) + text::kBadRecordType + "\r" + text::kAbort; }
std::string beyondTop(int n) { return std::to_string(n) + text::kBeyond4G + "\r" + text::kAbort; }
std::string damaged(int n) { return std::to_string(n) + text::kDamagedMark + "\r" + text::kAbort; }

const std::string kM1 = std::string(text::kHasNoEndRecord) + "\r" + text::kCannotConvertCorrectly;
const std::string kM2 = std::string(text::kNoEndRecord) + "\r" + text::kCannotConvert;

TEST(HexToBin, RefusesMalformedSourcesAndLeavesNothingBehind) {
  const std::string one = ihexRecord(0, 0, {1});
  std::string noLineEnd = one.substr(0, one.size() - 2);
  const BadCase cases[] = {
      {"checksum one off", one + ":0100010055AA\r\n" + kIhexEnd, csum(2)},
      {"checksum one off in a type-02 record", ":020000021000ED\r\n" + kIhexEnd, csum(1)},
      {"a record cut off by the end of the source", one + ":10000000010203", csum(2)},
      {"a lone ':' at the end", one + ":", csum(2)},
      {"type 03", one + ihexRecord(3, 0, {0, 0, 0, 0}) + kIhexEnd, badRec(2)},
      {"type 05", ihexRecord(5, 0, {0, 0, 0, 0}) + kIhexEnd, badRec(1)},
      // Records of the common lengths with more text behind them are read a faster way; their
      // type counts there too.
      {"type 05 of 16 bytes with its checksum",
       one + ihexRecord(5, 0, sequence(16)) + ihexRecord(0, 0x40, sequence(32)) + kIhexEnd,
       badRec(2)},
      {"type 03 of 32 bytes with its checksum",
       one + ihexRecord(3, 0, sequence(32)) + ihexRecord(0, 0x40, sequence(32)) + kIhexEnd,
       badRec(2)},
      {"type 03 cut off after its type", ":00000003", badRec(1)},
      {"no end record, with a final line end", one, kM2},
      {"no end record, no final line end", noLineEnd, kM1},
      {"an empty source", "", kM1},
      {"no record at all", "hello\r\n", kM2},
      {"a blank inside the data", ":0200000001 2FB\r\n" + kIhexEnd, csum(1)},
      {"a letter beyond F inside the data", ":02000000G102FB\r\n" + kIhexEnd, csum(1)},
      {"a ':' inside the data", ":0200000001:2FB\r\n" + kIhexEnd, csum(1)},
      {"a line end inside the header", ":0200\r\n" + kIhexEnd, csum(1)},
      {"an end record with a data byte", ":0100000155A9\r\n", csum(1)},
      {"a record beyond the top of 4 GiB",
       ihexLinear(0xFFFF) + ihexRecord(0, 0xFFF8, sequence(16)) + kIhexEnd, beyondTop(2)},
      {"a start offset beyond the top of 4 GiB",
       ihexLinear(0xFFFF) + ihexSegment(0x0FFF) + ihexRecord(0, 0x0010, {1}) + kIhexEnd,
       beyondTop(3)},
      {"a checksum error after two bank changes",
       ihexLinear(0x10) + one + ihexLinear(0x20) + ":0100000055AB\r\n" + kIhexEnd, csum(4)},
      {"a segment number past 15 from the top MiB",
       ihexLinear(0xFFF5) + ihexSegment(0xF000) + ihexRecord(0, 0, {1}) + kIhexEnd, beyondTop(3)},
      // A damaged record mark: the record it stands for is named, whatever its place.
      {"a data record whose ':' became ';'",
       one + marked(ihexRecord(0, 0x1000, sequence(16)), ';') + kIhexEnd, damaged(2)},
      {"a damaged mark on the first line", marked(ihexRecord(0, 0, {1}), 'x') + kIhexEnd,
       damaged(1)},
      {"a damaged mark behind a comment and a blank line",
       "; a comment\r\n\r\n" + marked(ihexRecord(0, 0, {1}), ' ') + kIhexEnd, damaged(1)},
      {"a damaged segment record", one + marked(ihexSegment(0x1000), '.') + kIhexEnd, damaged(2)},
      {"a damaged mark with lower-case digits, line feeds only", one + "#0100010055a9\n" + kIhexEnd,
       damaged(2)},
      {"a damaged end record as the last line", one + marked(kIhexEnd, ';'), damaged(2)},
      {"a damaged end record at the very end", one + "=00000001FF", damaged(2)},
      {"a damaged mark in a run of records of the fast path's length",
       ihexRecord(0, 0, sequence(16)) + marked(ihexRecord(0, 0x10, sequence(16)), ';') +
           ihexRecord(0, 0x20, sequence(16)) + kIhexEnd,
       damaged(2)},
      // Digits behind a record's checksum: the record is longer than its count says.
      {"a digit after a data record's checksum", followed(one, "0") + kIhexEnd, csum(1)},
      {"two records' worth of digits behind a count of one",
       ":0100000001FE00000001FF\r\n" + kIhexEnd, csum(1)},
      {"a digit after a segment record's checksum",
       one + followed(ihexSegment(0x1000), "A") + kIhexEnd, csum(2)},
      {"a digit after the end record's checksum", one + followed(kIhexEnd, "0"), csum(2)},
      {"a lower-case digit after a checksum in a run of the fast path's length",
       ihexRecord(0, 0, sequence(16)) + followed(ihexRecord(0, 0x10, sequence(16)), "f") +
           ihexRecord(0, 0x20, sequence(16)) + kIhexEnd,
       csum(2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempFolder dir;
    test::writeFile(dir / "src.hex", c.source);
    test::writeFile(dir / "out.bin", "EARLIER");
    test::ConvertRun r(dir.path(), "src.hex", "out.bin");
    EXPECT_EQ(r.run(), RunEnding::Failed);
    auto messages = r.host.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "src.hex " + c.message);
    EXPECT_EQ(messages[0].title, "Error");
    EXPECT_EQ(messages[0].icon, Icon::Error);
    EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"out.bin", "src.hex"}));
    EXPECT_EQ(test::readFile(dir / "out.bin"), "EARLIER");
    EXPECT_FALSE(r.host.cancelEnabled);
    EXPECT_FALSE(r.host.convertEnabled);
    EXPECT_EQ(r.host.value, 0);
  }
}

// A long source of data records from address 0 on, each `size` bytes, in segment 0 and on by
// carries; the source's text spans several of the reader's blocks.
std::string longSource(size_t records, unsigned size, const std::string& lineEnd = "\r\n") {
  std::string source;
  for (size_t k = 0; k < records; ++k) {
    std::string r =
        ihexRecord(0, static_cast<uint16_t>(k * size), sequence(size, static_cast<uint8_t>(k * 3)));
    source += r.substr(0, r.size() - 2) + lineEnd;
  }
  return source;
}

// A record that goes wrong deep inside a long run of plain records (at the first record, around
// the ends of the reader's blocks, at the last) gets the same message and number as anywhere.
TEST(HexToBin, RecordErrorsDeepInLongSourcesKeepTheirMessageAndNumber) {
  struct Fault {
    const char* what;
    std::function<void(std::string& record)> apply;
    std::function<std::string(int)> message;
  };
  const Fault faults[] = {
      {"the checksum one off", [](std::string& r) { r[r.size() - 3] ^= 1; }, csum},
      {"a letter beyond F among the data", [](std::string& r) { r[12] = 'G'; }, csum},
      {"a blank among the data", [](std::string& r) { r[r.size() - 6] = ' '; }, csum},
      {"a non-digit in the count", [](std::string& r) { r[2] = ':'; }, csum},
      {"a non-digit in the address", [](std::string& r) { r[5] = '\xB0'; }, csum},
      {"type 03", [](std::string& r) { r[8] = '3'; }, badRec},
      {"a line end inside the data", [](std::string& r) { r[20] = '\n'; }, csum},
      {"its ':' became ';'", [](std::string& r) { r[0] = ';'; }, damaged},
      {"a digit after its checksum", [](std::string& r) { r.insert(r.size() - 2, "7"); }, csum},
  };
  for (unsigned size : {16u, 32u}) {
    const size_t records = 3000;
    const std::string good = longSource(records, size);
    const size_t line = 13 + 2 * size;
    for (size_t k : {size_t{0}, size_t{1}, 65536 / line - 1, 65536 / line, 65536 / line + 1,
                     2 * 65536 / line, records - 1}) {
      for (const auto& f : faults) {
        SCOPED_TRACE(std::to_string(size) + "-byte records, record " + std::to_string(k + 1) +
                     ": " + f.what);
        std::string record = good.substr(k * line, line);
        f.apply(record);
        std::string source = good.substr(0, k * line) + record + good.substr((k + 1) * line);
        test::TempFolder dir;
        test::writeFile(dir / "src.hex", source + kIhexEnd);
        test::ConvertRun r(dir.path(), "src.hex", "out.bin");
        EXPECT_EQ(r.run(), RunEnding::Failed);
        auto messages = r.host.messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "src.hex " + f.message(static_cast<int>(k + 1)));
        EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"src.hex"}));
      }
    }
  }
}

// A long source of records of the sizes given in turn, laid out from address 0 on: a record that
// starts in another segment than the one before comes after its segment record, one that runs
// past a segment's end carries its own bytes on.
struct Laid {
  std::string source;
  std::vector<uint8_t> image;
};
Laid laidOut(size_t records, const std::vector<unsigned>& sizes, const std::string& lineEnd) {
  Laid out;
  for (size_t k = 0; k < records; ++k) {
    const size_t at = out.image.size();
    const auto data = sequence(sizes[k % sizes.size()], static_cast<uint8_t>(k * 3));
    if (at / 65536 != (at - (k > 0 ? sizes[(k - 1) % sizes.size()] : 0)) / 65536)
      out.source += ihexSegment(static_cast<uint16_t>(at / 65536 * 0x1000));
    std::string r = ihexRecord(0, static_cast<uint16_t>(at), data);
    out.source += r.substr(0, r.size() - 2) + lineEnd;
    out.image.insert(out.image.end(), data.begin(), data.end());
  }
  return out;
}

// Long sources of every kind of line end, of lower-case digits, of records of other lengths and
// of records that carry into the next segment convert as their records say.
TEST(HexToBin, LongSourcesOfEveryShapeConvertAsTheirRecordsSay) {
  struct Shape {
    const char* what;
    Laid laid;
    size_t romSize;         // the destination's size
    const char* sizeShown;  // the same as the summary groups it
    const char* sum;        // the byte sum as the summary shows it
  };
  Laid lower = laidOut(9000, {16}, "\r\n");
  std::transform(lower.source.begin(), lower.source.end(), lower.source.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  Laid comments = laidOut(9000, {32, 16, 7}, "\r\n; a comment\r\n");
  const Shape shapes[] = {
      {"16-byte records, CR LF", laidOut(9000, {16}, "\r\n"), 262144, "262,144", "0001178D00"},
      {"32-byte records, CR LF", laidOut(9000, {32}, "\r\n"), 524288, "524,288", "00022F4200"},
      {"16-byte records, LF", laidOut(9000, {16}, "\n"), 262144, "262,144", "0001178D00"},
      {"32-byte records, no line ends", laidOut(9000, {32}, ""), 524288, "524,288", "00022F4200"},
      {"16-byte records, blank lines between", laidOut(9000, {16}, "\r\n\r\n"), 262144, "262,144",
       "0001178D00"},
      {"lower-case digits", lower, 262144, "262,144", "0001178D00"},
      {"records of 32, 16 and 7 bytes, comments between", comments, 262144, "262,144",
       "0001405904"},
      {"records of 16 and 255 bytes that carry", laidOut(3000, {16, 255, 16, 16}, "\r\n"), 262144,
       "262,144", "0001B9DDB0"},
  };
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.what);
    test::TempFolder dir;
    test::writeFile(dir / "src.hex", shape.laid.source + kIhexEnd);
    test::ConvertRun r(dir.path(), "src.hex", "out.bin");
    ASSERT_EQ(r.run(), RunEnding::Succeeded);
    auto want = shape.laid.image;
    want.resize(shape.romSize, 0xFF);
    EXPECT_TRUE(test::readBytes(dir / "out.bin") == want);
    EXPECT_EQ(r.host.messages()[0].text, summary(shape.sizeShown, shape.sum, want));
  }
}

TEST(HexToBin, PollsAtEachSegmentRecordWithTheSourcePosition) {
  test::TempFolder dir;
  std::string source;
  for (int s = 0; s < 5; ++s) {
    source += ihexSegment(static_cast<uint16_t>(s * 0x1000));
    for (int a = 0; a < 256; ++a)
      source +=
          ihexRecord(0, static_cast<uint16_t>(a * 255), sequence(255, static_cast<uint8_t>(a)));
  }
  source += kIhexEnd;
  test::writeFile(dir / "src.hex", source);
  test::ConvertRun r(dir.path(), "src.hex", "out.bin");
  ASSERT_EQ(r.run(), RunEnding::Succeeded);

  std::vector<double> want = {0};  // the start
  for (size_t at = source.find(":02000002"); at != std::string::npos;
       at = source.find(":02000002", at + 1))
    want.push_back(static_cast<double>((at + 9) / 65536));
  want.push_back(static_cast<double>(source.size() / 65536));  // the summary: the maximum
  want.push_back(0);                                           // the ending
  EXPECT_EQ(r.host.values(), want);
  EXPECT_EQ(r.host.maximum, static_cast<double>(source.size() / 65536));
  EXPECT_EQ(r.host.count(test::HostCall::Pump), 1 + 5) << "Convert's pump and one per type 02";
  EXPECT_EQ(test::readBytes(dir / "out.bin").size(), 524288u);
}

// The same with records of 16 and 32 bytes, a segment record at every 64 KiB as our own files
// have them: the poll sees the exact position however the records between were read.
TEST(HexToBin, PollsSeeTheExactPositionBetweenRecordsOfEveryLength) {
  for (unsigned size : {16u, 32u, 7u}) {
    SCOPED_TRACE(std::to_string(size) + "-byte records");
    test::TempFolder dir;
    std::string source;
    for (uint32_t at = 0; at < 0x100000; at += size) {
      if (at / 65536 != (at + size - 1) / 65536 || at % 65536 == 0)
        source += ihexSegment(static_cast<uint16_t>((at + size - 1) / 65536 * 0x1000));
      const uint32_t in = at % 65536 + size > 65536 ? 0 : at % 65536;
      if (in == 0 && at % 65536 != 0) continue;  // a record that would carry: left out
      source += ihexRecord(0, static_cast<uint16_t>(in), sequence(size, static_cast<uint8_t>(at)));
    }
    source += kIhexEnd;
    test::writeFile(dir / "src.hex", source);
    test::ConvertRun r(dir.path(), "src.hex", "out.bin");
    ASSERT_EQ(r.run(), RunEnding::Succeeded);
    std::vector<double> want = {0};
    for (size_t at = source.find(":02000002"); at != std::string::npos;
         at = source.find(":02000002", at + 1))
      want.push_back(static_cast<double>((at + 9) / 65536));
    want.push_back(static_cast<double>(source.size() / 65536));
    want.push_back(0);
    EXPECT_EQ(r.host.values(), want);
  }
}

// Intel HEX of an image from address 0 in records of `size` data bytes. With `segments`, a
// type-04 record at every MiB and a type-02 record at every 64 KiB, as our own writer lays it
// out; else a type-04 record before the first record of every 64 KiB unit and no type-02 record,
// as srec_cat, objcopy (above 1 MiB) and --linear write it.
std::string imageHex(const std::vector<uint8_t>& image, unsigned size, bool segments) {
  std::string out;
  size_t unit = SIZE_MAX;  // the 64 KiB unit the last type-04 record set
  for (size_t at = 0; at < image.size(); at += size) {
    if (segments && at % kMiB == 0) out += ihexLinear(static_cast<uint16_t>(at >> 16));
    if (segments && at % 65536 == 0)
      out += ihexSegment(static_cast<uint16_t>((at >> 16) % 16 * 0x1000));
    if (!segments && at >> 16 != unit) {
      unit = at >> 16;
      out += ihexLinear(static_cast<uint16_t>(unit));
    }
    const size_t end = std::min(at + size, image.size());
    out +=
        ihexRecord(0, static_cast<uint16_t>(at),
                   {image.begin() + static_cast<long>(at), image.begin() + static_cast<long>(end)});
  }
  return out + kIhexEnd;
}

// A source without type-02 records polls at the record after each type-04 record and wherever
// 64 KiB of the source have passed since the last poll point, whatever the length of its
// records: the progress bar moves and Cancel ends the run there.
TEST(HexToBin, ASourceWithoutSegmentRecordsPollsEvery64KiBOfTheSource) {
  const std::vector<uint8_t> image = test::randomBytes(2 * kMiB + 1000, 21);
  for (unsigned size : {32u, 16u, 255u}) {
    SCOPED_TRACE(std::to_string(size) + "-byte records");
    const std::string source = imageHex(image, size, false);
    test::TempFolder dir;
    test::writeFile(dir / "src.hex", source);
    test::ConvertRun r(dir.path(), "src.hex", "out.bin");
    std::vector<uint64_t> at;  // the source's position at each poll point
    r.host.onPump = [&](int i) {
      if (i > 0) at.push_back(r.frame.source().position());
    };
    ASSERT_EQ(r.run(), RunEnding::Succeeded);
    EXPECT_TRUE(test::readBytes(dir / "out.bin") == [&] {
      std::vector<uint8_t> want(image);
      want.resize(3 * kMiB, 0xFF);
      return want;
    }());
    ASSERT_GE(at.size(), source.size() / 65536);
    const uint64_t line = 13 + 2 * size;
    EXPECT_LT(at[0], 40u) << "the record after the first type-04 record";
    for (size_t k = 1; k < at.size(); ++k)
      EXPECT_LE(at[k] - at[k - 1], 65536 + line) << "poll " << k;
    EXPECT_LE(source.size() - at.back(), 65536 + line);
    std::vector<double> want = {0};
    for (uint64_t p : at) want.push_back(static_cast<double>(p / 65536));
    want.push_back(static_cast<double>(source.size() / 65536));
    want.push_back(0);
    EXPECT_EQ(r.host.values(), want);

    // Cancel at the tenth poll point: the run ends there.
    test::writeFile(dir / "out.bin", "EARLIER");
    test::ConvertRun c(dir.path(), "src.hex", "out.bin");
    c.host.onPump = [&](int i) {
      if (i == 10) c.frame.cancel();
    };
    EXPECT_EQ(c.run(), RunEnding::Canceled);
    EXPECT_EQ(c.frame.source().position(), at[9]);
    EXPECT_EQ(test::readFile(dir / "out.bin"), "EARLIER");
    EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"out.bin", "src.hex"}));
  }
}

// A source with type-02 records polls at each of them and nowhere else, also where type-04
// records come before them (our own layout), where data records come first (objcopy's below
// 1 MiB) and where a single type-02 record leads type-04 records.
TEST(HexToBin, ASourceWithSegmentRecordsPollsAtThemOnly) {
  const std::vector<uint8_t> image = test::randomBytes(3 * kMiB + 77, 22);
  std::string objcopy;  // 16-byte records, a type-02 record from the second 64 KiB on
  for (size_t at = 0; at < 600000; at += 16) {
    if (at % 65536 == 0 && at > 0) objcopy += ihexSegment(static_cast<uint16_t>(at >> 4));
    objcopy += ihexRecord(0, static_cast<uint16_t>(at), sequence(16, static_cast<uint8_t>(at)));
  }
  objcopy += kIhexEnd;
  const struct {
    const char* what;
    std::string source;
  } rows[] = {
      {"our own layout", imageHex(image, 32, true)},
      {"objcopy below 1 MiB", objcopy},
      {"one type-02 record, then type-04 records",
       ihexSegment(0) +
           imageHex(std::vector<uint8_t>(image.begin(), image.begin() + 2 * kMiB), 32, false)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    test::TempFolder dir;
    test::writeFile(dir / "src.hex", row.source);
    test::ConvertRun r(dir.path(), "src.hex", "out.bin");
    // Where the source stands at each poll point while the records are read; those of the
    // output, where the work file's banks are copied into the destination, come after them.
    const uint64_t end = row.source.rfind(kIhexEnd);
    std::vector<uint64_t> at;
    r.host.onPump = [&](int i) {
      if (i > 0 && r.frame.source().position() < end) at.push_back(r.frame.source().position());
    };
    ASSERT_EQ(r.run(), RunEnding::Succeeded);
    std::vector<uint64_t> want;
    for (size_t p = row.source.find(":02000002"); p != std::string::npos;
         p = row.source.find(":02000002", p + 1))
      want.push_back(p + 9);
    EXPECT_EQ(at, want) << "one poll point per type 02";
    std::vector<double> values = {0};
    for (uint64_t p : want) values.push_back(static_cast<double>(p / 65536));
    const std::vector<double> got = r.host.values();
    ASSERT_GE(got.size(), values.size());
    EXPECT_TRUE(std::equal(values.begin(), values.end(), got.begin()));
  }
}

// Writing an image that spans the work file's banks, or a long fill up to the ROM size, polls
// every 64 KiB of the output: Cancel ends the run there, and the earlier destination stays.
TEST(HexToBin, ALongOutputPollsEvery64KiB) {
  const struct {
    const char* what;
    std::string source;
    uint64_t romSize;
    int outputPolls;  // poll points while the image is written
  } rows[] = {
      {"banks out of order",
       ihexSegment(0) + ihexLinear(0x20) + ihexRecord(0, 0, {2}) + ihexLinear(0) +
           ihexRecord(0, 0, {1}) + kIhexEnd,
       0, 3 * 16 - 1},
      {"a fill up to 8M", ihexSegment(0) + ihexRecord(0, 0, {1}) + kIhexEnd, 8 * kMiB, 8 * 16 - 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ConversionSettings settings;
    settings.romSize = row.romSize;
    test::TempFolder dir;
    test::writeFile(dir / "src.hex", row.source);
    test::ConvertRun r(dir.path(), "src.hex", "out.bin");
    r.request.settings = settings;
    ASSERT_EQ(r.run(), RunEnding::Succeeded);
    EXPECT_EQ(r.host.count(test::HostCall::Pump), 2 + row.outputPolls)
        << "Convert's pump, the type-02 record's and those of the output";

    test::writeFile(dir / "out.bin", "EARLIER");
    test::ConvertRun c(dir.path(), "src.hex", "out.bin");
    c.request.settings = settings;
    c.host.onPump = [&](int i) {
      if (i == 20) c.frame.cancel();
    };
    EXPECT_EQ(c.run(), RunEnding::Canceled);
    EXPECT_LE(c.frame.dest().position(), 20 * 65536u) << "written on after the cancel";
    EXPECT_EQ(c.host.count(test::HostCall::Pump), 21);
    EXPECT_EQ(test::readFile(dir / "out.bin"), "EARLIER");
    EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"out.bin", "src.hex"}));
  }
}

TEST(HexToBin, CancelAtASegmentRecordRemovesBankFilesAndKeepsTheEarlierDestination) {
  test::TempFolder dir;
  test::writeFile(dir / "src.hex", ihexLinear(0x10) + ihexSegment(0) + ihexRecord(0, 0, {1}) +
                                       ihexSegment(0x1000) + ihexRecord(0, 0, {2}) + kIhexEnd);
  test::writeFile(dir / "out.bin", "EARLIER");
  test::ConvertRun r(dir.path(), "src.hex", "out.bin");
  // Pump 0 is the Convert command's; pump 2 is the poll of the second type-02 record.
  r.host.onPump = [&](int i) {
    if (i == 2) r.frame.cancel();
  };
  EXPECT_EQ(r.run(), RunEnding::Canceled);
  auto messages = r.host.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "変換中止します．\r経過時間 0:00:00");
  EXPECT_EQ(messages[0].title, "Canceled");
  EXPECT_EQ(r.frame.state().recordNumber, 4);
  EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"out.bin", "src.hex"}));
  EXPECT_EQ(test::readFile(dir / "out.bin"), "EARLIER");
  EXPECT_EQ(r.host.value, 0);
}

TEST(HexToBin, AMissingSourceTouchesNothing) {
  test::TempFolder dir;
  test::writeFile(dir / "out.bin", "EARLIER");
  test::ConvertRun r(dir.path(), "gone.hex", "out.bin");
  r.host.value = 7;
  EXPECT_EQ(r.run(), RunEnding::NoInput);
  auto messages = r.host.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "入力ファイルがありません");
  EXPECT_EQ(test::readFile(dir / "out.bin"), "EARLIER");
  EXPECT_TRUE(r.host.cancelEnabled) << "the no-input exit of a text reader only closes files";
  EXPECT_EQ(r.host.value, 7);
}

TEST(HexToBin, FileFailuresEndTheRunWithTheirBoxAndLeaveNothingBehind) {
  // A work file's box names its folder (the destination's) and the system's reason.
  const auto work = [](const char* what, int code) {
    return [what, code](const std::filesystem::path& folder) {
      return os::utf8(folder) + " " + what + "\r" + test::reasonOf(code);
    };
  };
  const std::string twoBanks = ihexLinear(0x10) + ihexRecord(0, 0, {1}) + kIhexEnd;
  std::string badSum = ihexRecord(0, 0x10, {5, 6});
  badSum[badSum.size() - 3] ^= 1;
  std::string laterBanks;
  for (uint16_t bank = 2; bank < 6; ++bank)
    laterBanks += ihexLinear(static_cast<uint16_t>(bank * 0x10)) + ihexRecord(0, 0, {7});
  struct FaultCase {
    const char* what;
    std::string source;
    std::function<void(test::Faults&)> fault;
    std::function<std::string(const std::filesystem::path& folder)> message;
  };
  const FaultCase cases[] = {
      {"the work file cannot be created", twoBanks, [](test::Faults& f) { f.workCreate = true; },
       work(text::kWorkCreate, EACCES)},
      {"a bank cannot be saved at a linear record", twoBanks,
       [](test::Faults& f) { f.workWrite = 0; }, work(text::kWorkWrite, ENOSPC)},
      {"a bank cannot be saved at the end record", twoBanks,
       [](test::Faults& f) { f.workWrite = 1; }, work(text::kWorkWrite, ENOSPC)},
      {"a bank cannot be read back on entering it", ihexLinear(0x10) + ihexLinear(0) + kIhexEnd,
       [](test::Faults& f) { f.workRead = 0; }, work(text::kWorkRead, EIO)},
      {"a bank cannot be read back at the end record", twoBanks,
       [](test::Faults& f) { f.workRead = 1; }, work(text::kWorkRead, EIO)},
      // A bank saved aside whose save fails is learnt later, but whatever the records after it
      // do (fail, or end without an end record), the box is the save's, as in turn.
      {"a bank cannot be saved, then a checksum error in the next bank",
       ihexRecord(0, 0, {1}) + ihexLinear(0x10) + badSum, [](test::Faults& f) { f.workWrite = 0; },
       work(text::kWorkWrite, ENOSPC)},
      {"a bank cannot be saved, then no end record",
       ihexRecord(0, 0, {1}) + ihexLinear(0x10) + ihexRecord(0, 0, {2}),
       [](test::Faults& f) { f.workWrite = 0; }, work(text::kWorkWrite, ENOSPC)},
      {"a bank cannot be saved, then records in four banks more and the end",
       ihexRecord(0, 0, {1}) + ihexLinear(0x10) + ihexRecord(0, 0, {2}) + laterBanks + kIhexEnd,
       [](test::Faults& f) { f.workWrite = 1; }, work(text::kWorkWrite, ENOSPC)},
      {"a carry past segment 15 cannot save its bank",
       ihexSegment(0xF000) + ihexRecord(0, 0xFFFF, {1, 2}) + kIhexEnd,
       [](test::Faults& f) { f.workWrite = 0; }, work(text::kWorkWrite, ENOSPC)},
      {"the work file holding the image cannot be put in place", twoBanks,
       [](test::Faults& f) {
         f.adopt = true;
         f.place = true;
       },
       [](const std::filesystem::path&) {
         return std::string("out.bin ") + text::kCannotReplace + "\r" + text::kDestUnchanged;
       }},
      {"the last bank cannot be saved into the work file that becomes the image", twoBanks,
       [](test::Faults& f) {
         f.adopt = true;
         f.workWrite = 1;
       },
       work(text::kWorkWrite, ENOSPC)},
      {"the source cannot be read", twoBanks, [](test::Faults& f) { f.readAt = 20; },
       [](const std::filesystem::path&) {
         return std::string("src.hex ") + text::kReadError + "\r" + text::kAbort;
       }},
      {"the destination cannot be written", twoBanks, [](test::Faults& f) { f.writeAt = 4096; },
       [](const std::filesystem::path&) {
         return std::string("out.bin ") + text::kWriteError + "\r" + text::kDestUnchanged;
       }},
  };
  for (bool aside : {false, true})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (aside ? ", banks saved aside" : ""));
      test::TempFolder dir;
      test::writeFile(dir / "src.hex", c.source);
      test::writeFile(dir / "out.bin", "EARLIER");
      test::ConvertRun r(dir.path(), "src.hex", "out.bin");
      r.frame.setOutputWhileReading(aside);
      test::FailingFileSystem files;
      c.fault(files.faults);
      r.frame.slots().setFileSystem(files);
      EXPECT_EQ(r.run(), RunEnding::Failed);
      auto messages = r.host.messages();
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0].text, c.message(dir.path()));
      EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"out.bin", "src.hex"}));
      EXPECT_EQ(test::readFile(dir / "out.bin"), "EARLIER");
    }
}

#ifndef _WIN32
// Banks saved in address order leave the image in the work file, which becomes the destination:
// nothing is read back from it (a read that would fail is never made), and the image is whole.
// (Windows copies the banks instead.)
TEST(HexToBin, AWorkFileInAddressOrderBecomesTheImageWithoutBeingReadBack) {
  test::TempFolder dir;
  test::writeFile(dir / "src.hex", ihexRecord(0, 0, {1}) + ihexLinear(0x10) +
                                       ihexRecord(0, 0xFFFF, {2}) + ihexLinear(0x20) + kIhexEnd);
  test::writeFile(dir / "out.bin", "EARLIER");
  test::ConvertRun r(dir.path(), "src.hex", "out.bin");
  test::FailingFileSystem files;
  files.faults.adopt = true;
  files.faults.workRead = 0;
  r.frame.slots().setFileSystem(files);
  ASSERT_EQ(r.run(), RunEnding::Succeeded) << r.host.messages().at(0).text;
  std::vector<uint8_t> want(3 * kMiB, 0xFF);
  want[0] = 1;
  want[kMiB + 0xFFFF] = 2;
  EXPECT_TRUE(test::readBytes(dir / "out.bin") == want);
  EXPECT_EQ(files.count("createWorkFile"), 1);
  EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"out.bin", "src.hex"}));
}
#endif

// The banks wait in a work file of the run that no name leads to: a source, a hard link to it
// or a destination that has a bank file's old name is converted like any other.
TEST(HexToBin, NamesOfBankFilesAreNamesLikeAnyOther) {
  const std::string toBank1 =
      ihexRecord(0, 0, {1}) + ihexLinear(0x10) + ihexRecord(0, 0, {2}) + kIhexEnd;
  std::vector<uint8_t> image(2 * kMiB, 0xFF);
  image[0] = 1;
  image[kMiB] = 2;
  struct Case {
    const char* what;
    const char* source;
    const char* link;  // a hard link to the source, or null
    const char* dest;
  };
  const Case cases[] = {
      {"the source is called ~[0].tmp", "~[0].tmp", nullptr, "out.bin"},
      {"~[0].tmp is a hard link to the source", "src.hex", "~[0].tmp", "out.bin"},
      {"the destination is called ~[1].tmp", "src.hex", nullptr, "~[1].tmp"},
      {"the destination is called ~[0].tmp", "src.hex", nullptr, "~[0].tmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempFolder dir;
    test::writeFile(dir / c.source, toBank1);
    if (c.link) std::filesystem::create_hard_link(dir / c.source, dir / c.link);
    test::writeFile(dir / c.dest, "EARLIER");
    const auto before = test::listFolder(dir.path());
    test::ConvertRun r(dir.path(), c.source, c.dest);
    EXPECT_EQ(r.run(), RunEnding::Succeeded);
    EXPECT_EQ(r.host.messages().at(0).title, "Finish!!");
    EXPECT_EQ(test::listFolder(dir.path()), before);
    EXPECT_EQ(test::readFile(dir / c.source), toBank1);
    if (c.link) {
      EXPECT_EQ(test::readFile(dir / c.link), toBank1);
    }
    EXPECT_TRUE(test::readBytes(dir / c.dest) == image);
  }
}

TEST(HexToBin, ABankFileLeftFromAnEarlierRunIsNeverRead) {
  test::TempFolder dir;
  test::writeFile(dir / "~[1].tmp", std::vector<uint8_t>(kMiB, 0x00));
  test::writeFile(dir / "src.hex", ihexLinear(0x10) + ihexRecord(0, 0, {1}) + kIhexEnd);
  test::ConvertRun r(dir.path(), "src.hex", "out.bin");
  ASSERT_EQ(r.run(), RunEnding::Succeeded);
  std::vector<uint8_t> want(2 * kMiB, 0xFF);
  want[kMiB] = 1;
  EXPECT_TRUE(test::readBytes(dir / "out.bin") == want);
}

}  // namespace
}  // namespace zam
