// Both readers with the user's settings: start-address and record-count records, the base, the
// ROM size and the fill; and against what objcopy and srec_cat write.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/texts.h"
#include "support/files.h"
#include "support/ihex_run.h"
#include "support/run.h"

namespace zam {
namespace {

using Bytes = std::vector<uint8_t>;
using test::ihexLinear;
using test::ihexRecord;
using test::ihexSegment;
using test::kIhexEnd;

// Short encoders build record text, Reading runs one conversion of it in a folder of its own, and
// the tests compare the ending, the message, the image and the files left behind. The first two
// tests are tables of a source, its settings and the image or message expected. Their runs of
// records and the bytes expected from them come from the same pattern, so hexRun, motRun and
// runBytes must change together. The tests that start the zam program take exit status 0 as
// success, 1 as a failed conversion and 2 as a usage error. The last test goes back to Reading and
// takes the default run as its reference.
constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMiB = 1024 * kKiB;

// The build supplies the paths as macros. A tool may be absent on the machine, so a test asks
// test::peerAbsence before it uses one and skips with the reason it gets.
const std::string kObjcopy = ZAM_OBJCOPY;
const std::string kSrecCat = ZAM_SREC_CAT;

// Two upper-case digits of the low eight bits; higher bits are masked off. mot relies on that when
// it passes ~sum, which has all its upper bits set.
std::string hex2(unsigned b) {
  static const char kDigits[] = "0123456789ABCDEF";
  return {kDigits[(b >> 4) & 15], kDigits[b & 15]};
}

// One Motorola S record of any type, its count and checksum computed, with a line end.
std::string mot(char type, uint32_t address, const Bytes& data = {}) {
  // The type alone fixes the width of the address field in bytes, and S5 and S6 carry their count
  // in that same field: two bytes for S5, three for S6. Address bits above the width are dropped
  // without a sign, so an S1 record can't name a place from 0x10000 on.
  const int width = type == '2' || type == '6' || type == '8' ? 3
                    : type == '3' || type == '7'              ? 4
                                                              : 2;
  // The count covers the address, the data and the checksum byte, hence the 1. It is a single
  // byte, so with a four-byte address a record can hold at most 250 data bytes before the cast
  // would wrap it.
  Bytes fields{static_cast<uint8_t>(width + data.size() + 1)};
  for (int k = width - 1; k >= 0; --k) fields.push_back(static_cast<uint8_t>(address >> (8 * k)));
  fields.insert(fields.end(), data.begin(), data.end());
  // The checksum is the ones' complement of the low byte of the sum over count, address and data.
  // For mot('1', 0x10, {1, 2}) the fields are 05 00 10 01 02, their sum is 0x18, and the line
  // becomes S10500100102E7.
  unsigned sum = 0;
  std::string line = std::string("S") + type;
  for (uint8_t b : fields) {
    line += hex2(b);
    sum += b;
  }
  return line + hex2(~sum) + "\r\n";
}

// Bytes that rise by one from `first` and wrap from 0xFF to 0x00. A byte that lands one place off
// therefore shows up as a difference, which a constant pattern would hide.
Bytes counting(size_t n, uint8_t first = 0) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + i);
  return b;
}

// The settings one case chooses; what it leaves out keeps the defaults here. A romSize of 0 means
// the automatic size. The rows use designated initializers, which must follow the order of the
// declaration, and the fuzz test fills all four fields by position, so reordering the fields
// breaks or silently changes those cases.
struct Chosen {
  bool allRecords = false;
  uint32_t base = 0;
  uint64_t romSize = 0;
  uint8_t fill = 0xFF;
};

// Settings that are not copied here keep the defaults of ConversionSettings. A new field in Chosen
// has no effect on a run until it is copied here too.
ConversionSettings settingsOf(const Chosen& s) {
  ConversionSettings c;
  c.allRecords = s.allRecords;
  c.base = s.base;
  c.romSize = s.romSize;
  c.fill = s.fill;
  return c;
}

// A piece of the expected image. `at` is the record's address less the base: data at 0x08010000 +
// 0xFFFF with the base 0x08000000 is at 0x1FFFF.
struct Placed {
  uint64_t at;  // from the image's first byte
  Bytes bytes;
};

// Converts `text` as the file "src" to "dst" with the settings; the run's harness.
struct Reading {
  // The folder must be declared before the harness, since members are initialized in that order
  // and the harness is built from the folder's path. Both live as long as the Reading, so a test
  // has to read "dst" before the object goes.
  test::TempFolder dir;
  test::Harness h{dir.path(), "src", "dst", Target::Binary};
  // The whole conversion runs in the constructor: the source is written and the request completed
  // before convert() is called, and the tests then read the outcome from `h`. The first character
  // chooses the reader, a colon for Intel HEX and anything else for Motorola S, so an empty text
  // would go to the Motorola S reader.
  Reading(const std::string& text, const Chosen& setup) {
    test::writeFile(dir / "src", text);
    h.request.sourceKind = text[0] == ':' ? SourceKind::IntelHex : SourceKind::MotorolaS;
    h.request.settings = settingsOf(setup);
    h.frame.setOutputWhileReading(true);  // the Motorola S reader's banks go out while it reads
    h.convert();
  }
};

// The text of a box about record `n`, counted from 1. Address records count as well: after one
// linear record, five data records and another linear record, the next data record is number 8.
// `what` follows the number directly, and "\r" parts the two lines of the box.
std::string recordError(int n, const char* what, const char* second = "処理を中断します．") {
  return "src " + std::to_string(n) + what + "\r" + second;
}
const char kBelow[] = "行目のレコードがベースアドレスより下にあります．";
const char kPastRom[] = "行目のレコードがROMサイズを超えています．";
const char kCount[] = "行目のレコード数がそれまでのデータレコード数と一致しません．";
const char kBadRec[] = "行目に不正な命令レコードがあります．";
const char kCsum[] = "行目チェックサムエラーです．";
const char kNoFilesFrom16M[] = "ZAMは16M以上のファイルを変換できません．";

// Sixteen-byte records of counting bytes from `from` of the segment on, `n` of them: the
// readers' fast paths take runs of these.
std::string hexRun(uint16_t from, int n) {
  // Record i starts at from + 16 * i and its bytes count up from i, so neighbouring records differ
  // and a swapped or repeated one is noticed. The address is cut to 16 bits: a run that went past
  // 0xFFFF would continue at the start of the same segment, not in the next one.
  std::string s;
  for (int i = 0; i < n; ++i)
    s += ihexRecord(0, static_cast<uint16_t>(from + 16 * i), counting(16, static_cast<uint8_t>(i)));
  return s;
}
// The same data as hexRun, but `from` is an absolute address, as S-records have no segment to add.
// The type must be wide enough for the last record's address.
std::string motRun(char type, uint32_t from, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += mot(type, from + 16 * i, counting(16, static_cast<uint8_t>(i)));
  return s;
}

// The bytes that hexRun and motRun place, from `at` of the image on.
Placed runBytes(uint64_t at, int n) {
  // Joins the data of the n records without gaps, so record i begins at `at` + 16 * i with the
  // value i. It has to repeat the pattern of hexRun and motRun exactly.
  Placed p{at, {}};
  for (int i = 0; i < n; ++i) {
    Bytes b = counting(16, static_cast<uint8_t>(i));
    p.bytes.insert(p.bytes.end(), b.begin(), b.end());
  }
  return p;
}

// Successful runs, each compared with an image built from the fill and the placed bytes alone.
// Sizes are written out in the rows rather than computed, so a change in how the readers choose
// the automatic size shows up here.
TEST(ReaderSettings, ImagesFromTheBaseToTheRomSizeInTheFill) {
  struct Row {
    const char* what;
    std::string source;
    Chosen setup;
    uint64_t size;
    uint8_t fill;
    std::vector<Placed> placed;
  };
  // The termination record, S9030000FC. A Motorola S source without one is refused even when its
  // data is in order, so the rows need it, or an S7 record in its place.
  const std::string s9 = mot('9', 0);
  // Where romSize is left out, the expected size is a power of two from 64 KiB up, counted from
  // the base. With the base 0x08030000, four bytes at 0x0803FFFE fill 0xFFFE to 0x10001 of the
  // image; that crosses 64 KiB and gives 128 KiB. With the base 0xFFF70000, the byte at 0xFFFFFFFF
  // is at 0x8FFFF, which needs 1 MiB although the address space ends before that. Segment and
  // linear addresses add up: 0x10000 and 0x20000 select 0x30000.
  const std::vector<Row> rows = {
      // Intel HEX
      {"-a: a start linear and a start segment address, not used for the image",
       ihexRecord(5, 0, {0x08, 0x00, 0x01, 0x01}) + ihexRecord(0, 0x10, {1, 2, 3}) +
           ihexRecord(3, 0, {0x12, 0x34, 0x56, 0x78}) + kIhexEnd,
       {.allRecords = true},
       64 * kKiB,
       0xFF,
       {{0x10, {1, 2, 3}}}},
      {"the fill alone keeps the automatic size",
       ihexSegment(0x1000) + ihexRecord(0, 0, {7}) + kIhexEnd,
       {.fill = 0x00},
       128 * kKiB,
       0x00,
       {{0x10000, {7}}}},
      {"objcopy's layout at 0x08000000",
       ihexLinear(0x0800) + ihexRecord(0, 0, {0xAA, 0xBB}) + ihexLinear(0x0801) +
           ihexRecord(0, 0xFFFF, {0xCC}) + ihexRecord(5, 0, {0x08, 0, 0, 0x09}) + kIhexEnd,
       {.allRecords = true, .base = 0x08000000},
       128 * kKiB,
       0xFF,
       {{0, {0xAA, 0xBB}}, {0x1FFFF, {0xCC}}}},
      {"a base inside a MiB: the size counts from the base, a record carries into the next "
       "segment",
       ihexLinear(0x0803) + ihexRecord(0, 0xFFFE, {1, 2, 3, 4}) + kIhexEnd,
       {.base = 0x08030000},
       128 * kKiB,
       0xFF,
       {{0xFFFE, {1, 2, 3, 4}}}},
      {"the fast path's records in the image from the base",
       ihexLinear(0x0800) + hexRun(0, 64) + kIhexEnd,
       {.base = 0x08000000, .fill = 0x5A},
       64 * kKiB,
       0x5A,
       {runBytes(0, 64)}},
      {"two MiB from the base, read back from the work file",
       ihexLinear(0x0800) + ihexRecord(0, 0, {9}) + ihexLinear(0x0810) +
           ihexRecord(0, 0x0010, {8}) + kIhexEnd,
       {.base = 0x08000000},
       2 * kMiB,
       0xFF,
       {{0, {9}}, {0x100010, {8}}}},
      {"a ROM size of 32K, filled with 0",
       ihexRecord(0, 0x7FF0, counting(16)) + kIhexEnd,
       {.romSize = 32 * kKiB, .fill = 0},
       32 * kKiB,
       0,
       {{0x7FF0, counting(16)}}},
      {"a ROM size of 3M from the base across three banks",
       ihexLinear(0x0010) + ihexRecord(0, 0, {1}) + ihexLinear(0x002F) +
           ihexRecord(0, 0xFFFF, {2}) + kIhexEnd,
       {.base = 0x00100000, .romSize = 3 * kMiB},
       3 * kMiB,
       0xFF,
       {{0, {1}}, {0x1FFFFF, {2}}}},
      {"a ROM size inside bank 0 after a linear record past it: the banks' work file is cut to it",
       ihexRecord(0, 0x10, {1, 2}) + ihexLinear(0x0010) + kIhexEnd,
       {.romSize = 256 * kKiB},
       256 * kKiB,
       0xFF,
       {{0x10, {1, 2}}}},
      {"banks below the base entered again hold the fill, the image's banks their bytes",
       ihexLinear(0x0010) + ihexLinear(0x0020) + ihexRecord(0, 0, {1}) + ihexLinear(0x0000) +
           ihexLinear(0x0030) + ihexRecord(0, 5, {2}) + ihexLinear(0x0010) + ihexLinear(0x0020) +
           ihexRecord(0, 1, {3}) + kIhexEnd,
       {.base = 0x00200000},
       2 * kMiB,
       0xFF,
       {{0, {1, 3}}, {0x100005, {2}}}},
      {"the image's banks out of address order",
       ihexLinear(0x0020) + ihexRecord(0, 0, {2}) + ihexLinear(0x0010) + ihexRecord(0, 0, {1}) +
           kIhexEnd,
       {.base = 0x00100000, .fill = 0x00},
       2 * kMiB,
       0x00,
       {{0, {1}}, {kMiB, {2}}}},
      {"the last 64 KiB of the 4 GiB space",
       ihexLinear(0xFFFF) + ihexRecord(0, 0xFFF0, counting(16)) + kIhexEnd,
       {.base = 0xFFFF0000},
       64 * kKiB,
       0xFF,
       {{0xFFF0, counting(16)}}},
      {"an automatic size that reaches past 4 GiB: fill beyond the top",
       ihexLinear(0xFFFF) + ihexRecord(0, 0xFFFF, {0x42}) + kIhexEnd,
       {.base = 0xFFF70000},
       1 * kMiB,
       0xFF,
       {{0x8FFFF, {0x42}}}},
      {"a segment and a linear record below the base select the base's unit together",
       ihexSegment(0x1000) + ihexLinear(0x0002) + ihexRecord(0, 0, {5}) + kIhexEnd,
       {.base = 0x00030000},
       64 * kKiB,
       0xFF,
       {{0, {5}}}},
      // From a base the image's size follows its data: address records that select units
      // without data (a type-04 record behind a type-02 record of segment 15, as our own writer
      // writes them at each MiB) do not make it larger.
      {"from a base, units selected but without data do not count",
       ihexLinear(0x0800) + ihexRecord(0, 0, {1}) + ihexSegment(0xF000) + ihexLinear(0x0810) +
           ihexSegment(0x0000) + kIhexEnd,
       {.base = 0x08000000},
       64 * kKiB,
       0xFF,
       {{0, {1}}}},
      // Motorola S
      {"-a: S5 and S6 counts of the records so far",
       mot('0', 0, {'h', 'i'}) + mot('5', 0) + mot('1', 0x10, {1, 2}) + mot('2', 0x20, {3}) +
           mot('5', 2) + mot('3', 0x30, {4}) + mot('6', 3) + s9,
       {.allRecords = true},
       64 * kKiB,
       0xFF,
       {{0x10, {1, 2}}, {0x20, {3}}, {0x30, {4}}}},
      {"-a: an S5 count after a run of the fast path's records",
       motRun('1', 0, 250) + mot('5', 250) + motRun('2', 0x10000, 3) + mot('5', 253) + s9,
       {.allRecords = true},
       128 * kKiB,
       0xFF,
       {runBytes(0, 250), runBytes(0x10000, 3)}},
      {"S3 records at 0x08000000 up to 16 MiB from it",
       motRun('3', 0x08000000, 4) + mot('3', 0x08FFFFFE, {0xE1, 0xE2}) + mot('7', 0x08000000),
       {.base = 0x08000000},
       16 * kMiB,
       0xFF,
       {runBytes(0, 4), {0xFFFFFE, {0xE1, 0xE2}}}},
      {"a ROM size inside the fifth bank from the base, and a record without data past it",
       mot('2', 0x110000, {1}) + mot('2', 0x120000, {2}) + mot('2', 0x130000, {3}) +
           mot('2', 0x140000, {4}) + mot('2', 0x147FFF, {5}) + mot('2', 0x170000) + s9,
       {.base = 0x100000, .romSize = 0x48000},
       0x48000,
       0xFF,
       {{0x10000, {1}}, {0x20000, {2}}, {0x30000, {3}}, {0x40000, {4}}, {0x47FFF, {5}}}},
      {"records of 16 bytes from a base back into banks already written out",
       mot('2', 0x110000, {1}) + mot('2', 0x120000, {2}) + mot('2', 0x130000, {3}) +
           mot('2', 0x140000, {4}) + motRun('2', 0x11FFF8, 1) + s9,
       {.base = 0x100000},
       512 * kKiB,
       0xFF,
       {{0x10000, {1}}, {0x20000, {2}}, {0x30000, {3}}, {0x40000, {4}}, runBytes(0x1FFF8, 1)}},
      {"S2 records from a base of 64 KiB",
       mot('2', 0x10000, {1}) + mot('2', 0x2FFFF, {2}) + mot('1', 0x0000) + s9,
       {.base = 0x10000},
       128 * kKiB,
       0xFF,
       {{0, {1}}, {0x1FFFF, {2}}}},
      {"a ROM size of 32K with the fill 0",
       motRun('1', 0x7F00, 16) + s9,
       {.romSize = 32 * kKiB, .fill = 0},
       32 * kKiB,
       0,
       {runBytes(0x7F00, 16)}},
      {"a ROM size of 100 bytes, no multiple of anything",
       mot('1', 0x60, {1, 2, 3, 4}) + s9,
       {.romSize = 100},
       100,
       0xFF,
       {{0x60, {1, 2, 3, 4}}}},
      {"the fill for banks no record claims",
       mot('2', 0x20000, {1}) + s9,
       {.fill = 0x00},
       256 * kKiB,
       0x00,
       {{0x20000, {1}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Reading r(row.source, row.setup);
    // An assertion, because a failed run leaves no image to compare; the box's text is printed to
    // tell why it failed.
    ASSERT_EQ(r.h.frame.lastEnding(), RunEnding::Succeeded) << r.h.onlyMessage();
    // Start from an image that is all fill, so the comparison also covers the gaps, the banks
    // without records and the space after the last byte. A given romSize is taken as it stands,
    // even 100 or 0x48000 bytes.
    Bytes want(row.size, row.fill);
    // Pieces are copied in the order of the row and a later one wins, as a later record does. In
    // the row that goes back into written banks, the 16 bytes at 0x1FFF8 overlap the 2 placed at
    // 0x20000, and the image must hold 8 there. Every piece must end within row.size, since the
    // copy doesn't check it.
    for (const Placed& p : row.placed)
      std::copy(p.bytes.begin(), p.bytes.end(), want.begin() + p.at);
    EXPECT_TRUE(test::readBytes(r.dir / "dst") == want);
    // Nothing but the source and the image may remain: a work file that the reader used for its
    // banks must be gone by the end of the run.
    EXPECT_EQ(test::listFolder(r.dir.path()), (std::vector<std::string>{"dst", "src"}));
  }
}

// Failing runs, each with its complete message, so the record number and the choice of error are
// both fixed. Where a record has two faults, the row also fixes which is reported: a wrong
// checksum is named before a place below the base.
TEST(ReaderSettings, RecordsOutsideTheImageEndTheRunNamingTheRecord) {
  struct Row {
    const char* what;
    std::string source;
    Chosen setup;
    std::string message;
  };
  const std::string s9 = mot('9', 0);
  // Addresses sit right at the limits. A 16-byte record at 0x7FF1 ends at 0x8000, one byte beyond
  // 32K, while the three before it end at 0x7FEF, so record 4 is named. The replace calls
  // overwrite the checksum: an Intel HEX record has nine characters before its data, so it starts
  // at 11 after one data byte and at 17 after four. S504000001FA has a correct checksum, which
  // leaves the width of its count field as the sole fault. The last three rows fail on the
  // settings, so their messages name no record.
  const std::vector<Row> rows = {
      // Intel HEX
      {"data below the base",
       ihexRecord(0, 0, {1}) + kIhexEnd,
       {.base = 0x10000},
       recordError(1, kBelow)},
      {"data below the base after a run in the image",
       ihexLinear(0x0800) + hexRun(0, 5) + ihexLinear(0x07FF) + hexRun(0xFF00, 3) + kIhexEnd,
       {.base = 0x08000000},
       recordError(8, kBelow)},
      {"a record that carries from below the base into it",
       ihexRecord(0, 0xFFFF, {1, 2}) + kIhexEnd,
       {.base = 0x10000},
       recordError(1, kBelow)},
      {"data beyond the ROM size in a run of the fast path",
       hexRun(0x7FC0, 3) + hexRun(0x7FF8, 1) + kIhexEnd,
       {.romSize = 32 * kKiB},
       recordError(4, kPastRom)},
      {"data at the ROM size from the base",
       ihexLinear(0x0800) + hexRun(0, 2) + ihexRecord(0, 0x8000, {1}) + kIhexEnd,
       {.base = 0x08000000, .romSize = 32 * kKiB},
       recordError(4, kPastRom)},
      {"data in the next segment beyond the ROM size",
       ihexRecord(0, 0, {1}) + ihexSegment(0x1000) + hexRun(0, 1) + kIhexEnd,
       {.romSize = 64 * kKiB},
       recordError(3, kPastRom)},
      {"a checksum error comes before the place",
       ihexRecord(0, 0, {1}).replace(11, 2, "00") + kIhexEnd,
       {.base = 0x10000},
       recordError(1, kCsum)},
      {"a start address without -a",
       ihexRecord(5, 0, {0, 0, 0, 0}) + kIhexEnd,
       {},
       recordError(1, kBadRec)},
      {"type 03 without -a",
       ihexRecord(3, 0, {0, 0, 0, 0}) + kIhexEnd,
       {},
       recordError(1, kBadRec)},
      {"a start address of three bytes",
       ihexRecord(5, 0, {0, 0, 0}) + kIhexEnd,
       {.allRecords = true},
       recordError(1, kBadRec)},
      {"a start address at an address field other than 0000",
       ihexRecord(0, 0, {1}) + ihexRecord(3, 0x0010, {0, 0, 0, 0}) + kIhexEnd,
       {.allRecords = true},
       recordError(2, kBadRec)},
      {"a start address with a wrong checksum",
       ihexRecord(5, 0, {0, 0, 0, 1}).replace(17, 2, "00") + kIhexEnd,
       {.allRecords = true},
       recordError(1, kCsum)},
      {"-a takes no other type",
       ihexRecord(6, 0, {0, 0, 0, 0}) + kIhexEnd,
       {.allRecords = true},
       recordError(1, kBadRec)},
      // Motorola S
      {"an S5 count that does not match",
       mot('1', 0, {1}) + mot('1', 1, {2}) + mot('5', 3) + s9,
       {.allRecords = true},
       recordError(3, kCount)},
      {"an S5 count after a run of the fast path that does not match",
       motRun('1', 0, 150) + mot('5', 149) + s9,
       {.allRecords = true},
       recordError(151, kCount)},
      {"an S6 count that does not match",
       mot('1', 0, {1}) + mot('6', 0) + s9,
       {.allRecords = true},
       recordError(2, kCount)},
      {"an S5 record with the count field of S6",
       mot('1', 0, {1}) + "S504000001FA\r\n" + s9,
       {.allRecords = true},
       recordError(2, kBadRec)},
      {"an S6 record with the count field of S5",
       "S6030001FB\r\n" + s9,
       {.allRecords = true},
       recordError(1, kBadRec)},
      {"an S5 record without -a", mot('1', 0, {1}) + mot('5', 1) + s9, {}, recordError(2, kBadRec)},
      {"an S5 record with a wrong checksum",
       "S5030001FF\r\n" + s9,
       {.allRecords = true},
       recordError(1, kCsum)},
      {"-a with no termination record",
       mot('1', 0, {1}) + mot('5', 1),
       {.allRecords = true},
       "src にエンドレコードがありません．\rファイルを変換できません．"},
      {"S1 data below the base", mot('1', 0, {1}) + s9, {.base = 0x10000}, recordError(1, kBelow)},
      {"S3 data below the base after a run of the fast path",
       motRun('3', 0x08000000, 3) + motRun('3', 0x07FFFFF0, 1) + s9,
       {.base = 0x08000000},
       recordError(4, kBelow)},
      {"S3 data at 16 MiB from the base",
       mot('3', 0x09000000, {1}) + s9,
       {.base = 0x08000000},
       recordError(1, "行目のS3レコードに16Mを超えるアドレスが指定されています．",
                   kNoFilesFrom16M)},
      {"S3 data that runs past the top of 4 GiB",
       mot('3', 0xFFFFFFF0, counting(32)) + s9,
       {.base = 0xFFFF0000},
       recordError(1, "行目のレコードが4Gのアドレス範囲を超えています．")},
      {"S3 data of the fast path's length that runs past the top of 4 GiB",
       motRun('3', 0xFFFFFFE0, 1) + motRun('3', 0xFFFFFFF8, 1) + s9,
       {.base = 0xFFF00000},
       recordError(2, "行目のレコードが4Gのアドレス範囲を超えています．")},
      {"S3 data that runs past 16 MiB from the base",
       mot('3', 0x08FFFFFF, {1, 2}) + s9,
       {.base = 0x08000000},
       recordError(1, "行目のレコードが16Mのアドレス範囲を超えています．", kNoFilesFrom16M)},
      {"an S3 record without data in the bank after 16 MiB from a base inside a bank",
       mot('3', 0x08010000, {1}) + mot('3', 0x09050000) + s9,
       {.base = 0x08010000},
       recordError(2, "行目のS3レコードに16Mを超えるアドレスが指定されています．",
                   kNoFilesFrom16M)},
      {"S2 data beyond the ROM size in a run of the fast path",
       motRun('2', 0x7FC0, 3) + motRun('2', 0x7FF1, 1) + s9,
       {.romSize = 32 * kKiB},
       recordError(4, kPastRom)},
      {"S1 data at the ROM size",
       mot('1', 100, {1}) + s9,
       {.romSize = 100},
       recordError(1, kPastRom)},
      // ROM sizes that the window takes but the reader's space does not hold
      {"a Motorola S ROM size past 16 MiB",
       mot('1', 0, {1}) + s9,
       {.romSize = 32 * kMiB},
       "32MのROMサイズは変換できる範囲を超えています．\r16M以下のROMサイズを指定してください．"},
      {"a Motorola S ROM size past 4 GiB from the base",
       mot('1', 0, {1}) + s9,
       {.base = 0xFFFF0000, .romSize = 128 * kKiB},
       "128KのROMサイズは変換できる範囲を超えています．\r64K以下のROMサイズを指定してください．"},
      {"an Intel HEX ROM size past 4 GiB from the base",
       ihexRecord(0, 0, {1}) + kIhexEnd,
       {.base = 0xFFF00000, .romSize = 2 * kMiB},
       "2MのROMサイズは変換できる範囲を超えています．\r1M以下のROMサイズを指定してください．"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Reading r(row.source, row.setup);
    // A failed run shows exactly one box and leaves no partial image behind: the folder holds the
    // source alone.
    EXPECT_EQ(r.h.frame.lastEnding(), RunEnding::Failed);
    EXPECT_EQ(r.h.onlyMessage(), row.message);
    EXPECT_EQ(test::listFolder(r.dir.path()), (std::vector<std::string>{"src"}));
  }
}

// zam with settings that do not fit the conversion: usage errors, nothing converted.
TEST(ReaderSettings, ZamRefusesSettingsOutOfRange) {
  struct Row {
    const char* what;
    std::vector<std::string> args;
  };
  // Each row breaks one rule. The limit on the ROM size depends on the reader, which is why 17M is
  // tried on src.mot, and on the base: from 0xFFFF0000 just 64K remain below 4 GiB, so 128K
  // doesn't fit.
  const Row rows[] = {
      {"a base that is no multiple of 0x10000", {"-b", "0x08000100", "src.hex"}},
      {"a base past 4 GiB", {"-b", "0x100000000", "src.hex"}},
      {"a ROM size of 0", {"--rom-size", "0", "src.hex"}},
      {"a ROM size past 16 MiB for Motorola S", {"--rom-size", "17M", "src.mot"}},
      {"a ROM size past 4 GiB from the base",
       {"-b", "0xFFFF0000", "--rom-size", "128K", "src.hex"}},
      {"a fill above 0xFF", {"--fill", "0x100", "src.mot"}},
      {"-a for a binary source", {"-a", "src.bin"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    test::TempFolder dir;
    // All three sources are valid, so the settings are the one reason left for a refusal.
    test::writeFile(dir / "src.hex", ihexRecord(0, 0, {1}) + kIhexEnd);
    test::writeFile(dir / "src.mot", mot('1', 0, {1}) + mot('9', 0));
    test::writeFile(dir / "src.bin", Bytes{1, 2, 3});
    std::vector<std::string> args{ZAM_CLI, "-q"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    // Status 2 sets a usage error apart from a conversion that started and failed, which gives 1.
    // out.txt and err.txt in the list below are the captured output of the program, not something
    // it converted.
    EXPECT_EQ(test::runProgram(args, "out.txt", "err.txt", dir.path()), 2);
    EXPECT_EQ(test::listFolder(dir.path()),
              (std::vector<std::string>{"err.txt", "out.txt", "src.bin", "src.hex", "src.mot"}));
  }
}

// The image a reader writes: `image` padded with the fill to `size` bytes.
Bytes padded(Bytes image, size_t size, uint8_t fill) {
  // resize also cuts, so `size` must not be smaller than the image; otherwise lost data would go
  // unnoticed in the expected bytes.
  image.resize(size, fill);
  return image;
}

// Runs a program in the folder; its exit status.
int run(const test::TempFolder& dir, const std::vector<std::string>& args) {
  // The programs work in the folder, so the tests pass plain file names. Every call uses the same
  // two names for the output; read err.txt before the next call if its text matters.
  return test::runProgram(args, "out.txt", "err.txt", dir.path());
}

// A small ARM program linked at 0x08000000 with its entry point there, and a second section at
// 0x08012340 that leaves a gap: objcopy writes its Intel HEX with type-04 and type-05 records and
// its S-records with S3 and S7; the image from 0x08000000, filled, is what objcopy writes as
// binary with the same gap fill, padded to the ROM size.
TEST(ReaderSettings, ObjcopyFilesOfAnArmProgramConvertFromTheBase) {
  // Both tools are needed, the compiler for the program and its objcopy for every format derived
  // from it; if either is absent the test is skipped, not failed.
  const std::string gcc = ZAM_ARM_GCC, objcopy = ZAM_ARM_OBJCOPY;
  for (auto [path, name] :
       {std::pair{gcc, "arm-none-eabi-gcc"}, {objcopy, "arm-none-eabi-objcopy"}})
    if (std::string why = test::peerAbsence(path, name); !why.empty()) GTEST_SKIP() << why;
  test::TempFolder dir;
  // The code reads both arrays, so each section has a use. `far` is 16 bytes at 0x12340 from the
  // base, so the data ends at 0x12350: more than 64 KiB, which makes the automatic size 128 KiB,
  // and less than the 96K of the last row.
  test::writeFile(dir / "prog.c",
                  "const unsigned char table[3000] = {1, 2, 3, 4, 5};\n"
                  "__attribute__((section(\".far\"))) const unsigned far[4] = {0xDEADBEEF, 1};\n"
                  "void _start(void) {\n"
                  "  for (;;) {\n"
                  "    volatile unsigned x = table[7] + far[1];\n"
                  "    (void)x;\n"
                  "  }\n"
                  "}\n");
  ASSERT_EQ(
      run(dir, {gcc, "-mcpu=cortex-m3", "-mthumb", "-O1", "-nostdlib", "-Wl,-Ttext=0x08000000",
                "-Wl,--section-start=.far=0x08012340", "-o", "prog.elf", "prog.c"}),
      0)
      << test::readFile(dir / "err.txt");
  ASSERT_EQ(run(dir, {objcopy, "-O", "ihex", "prog.elf", "prog.hex"}), 0);
  ASSERT_EQ(run(dir, {objcopy, "-O", "srec", "--srec-forceS3", "prog.elf", "prog.srec"}), 0);
  const std::string hex = test::readFile(dir / "prog.hex");
  const std::string srec = test::readFile(dir / "prog.srec");
  // Make sure that the files hold the records this test is about; without them the conversions
  // below could pass and prove nothing. The type-04 record selects 0x0800 as the upper half of the
  // address. The start-address records are matched without their last address byte and checksum.
  ASSERT_NE(hex.find(":020000040800F2"), std::string::npos);
  ASSERT_NE(hex.find(":04000005080000"), std::string::npos);
  ASSERT_NE(srec.find("\nS3"), std::string::npos);
  ASSERT_NE(srec.find("\nS705080000"), std::string::npos);

  struct Row {
    const char* what;
    const char* source;
    std::vector<std::string> options;
    // The same byte as `fill`, spelled for objcopy; the row's options repeat it for zam when it
    // isn't the default 0xFF. All of them must agree, or the gap and the padding would differ.
    const char* gapFill;
    size_t size;
    uint8_t fill;
  };
  const Row rows[] = {
      {"Intel HEX, automatic size", "prog.hex", {}, "0xff", 128 * kKiB, 0xFF},
      {"Intel HEX, 1M filled with 0",
       "prog.hex",
       {"--rom-size", "1M", "--fill", "0"},
       "0",
       kMiB,
       0},
      {"S-records, automatic size", "prog.srec", {}, "0xff", 128 * kKiB, 0xFF},
      {"S-records, 96K filled with 0x5A",
       "prog.srec",
       {"--rom-size", "96K", "--fill", "0x5A"},
       "0x5a",
       96 * kKiB,
       0x5A},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The reference is made anew for each row because the gap before the second section takes the
    // row's fill. objcopy stops at the last data byte, and padded() adds the rest.
    ASSERT_EQ(run(dir, {objcopy, "-O", "binary", "--gap-fill", row.gapFill, "prog.elf", "ref.bin"}),
              0);
    const Bytes ref = test::readBytes(dir / "ref.bin");
    // Shows that the second section is in the reference, and with it the gap; a shorter file would
    // leave the fill between the sections untested.
    ASSERT_GT(ref.size(), 0x12340u);
    std::vector<std::string> args{ZAM_CLI, "-q", "-a", "-b", "0x08000000"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    args.insert(args.end(), {"-o", "zam.bin", row.source});
    ASSERT_EQ(run(dir, args), 0) << test::readFile(dir / "err.txt");
    EXPECT_TRUE(test::readBytes(dir / "zam.bin") == padded(ref, row.size, row.fill));
    // Without -a objcopy's start address is a record the Intel HEX reader does not know.
    if (row.source == std::string("prog.hex")) {
      EXPECT_EQ(run(dir, {ZAM_CLI, "-q", "-b", "0x08000000", "-o", "no.bin", row.source}), 1);
    }
  }
}

// srec_cat's Motorola output holds an S5 record count (S6 past 65,535 records) before its S9
// record: with -a it converts to the image. Without -execution-start-address srec_cat writes no
// termination record, and such a file stays refused, as a cut-off one would be.
TEST(ReaderSettings, SrecCatCountsConvertWithAllRecords) {
  if (std::string why = test::peerAbsence(kSrecCat, "srec_cat"); !why.empty()) GTEST_SKIP() << why;
  struct Row {
    size_t size;
    size_t image;
    const char* count;  // the count record srec_cat writes
  };
  // The sizes lead to different images: 40,000 bytes stay within 64 KiB, 100,000 need 128 KiB, and
  // five bytes more than 3 MiB need 4 MiB. The last is also long enough for srec_cat to change
  // from S5 to S6.
  const Row rows[] = {
      {1, 64 * kKiB, "\nS5"},
      {40000, 64 * kKiB, "\nS5"},
      {100000, 128 * kKiB, "\nS5"},
      {3 * kMiB + 5, 4 * kMiB, "\nS6"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.size);
    test::TempFolder dir;
    const Bytes src = test::randomBytes(row.size, static_cast<uint32_t>(row.size));
    test::writeFile(dir / "a.bin", src);
    ASSERT_EQ(run(dir, {kSrecCat, "a.bin", "-binary", "-execution-start-address", "0", "-o",
                        "a.mot", "-motorola"}),
              0);
    // Checked before the conversion, so that a pass means a count record was read and accepted.
    ASSERT_NE(test::readFile(dir / "a.mot").find(row.count), std::string::npos);
    ASSERT_EQ(run(dir, {ZAM_CLI, "-q", "-a", "-o", "a.out", "a.mot"}), 0)
        << test::readFile(dir / "err.txt");
    EXPECT_TRUE(test::readBytes(dir / "a.out") == padded(src, row.image, 0xFF));
    // The same file without -a must fail, since the count record is then an unknown one.
    EXPECT_EQ(run(dir, {ZAM_CLI, "-q", "-o", "b.out", "a.mot"}), 1);

    // This time no start address is given, so the file ends without a termination record, and -a
    // doesn't make up for that.
    ASSERT_EQ(run(dir, {kSrecCat, "a.bin", "-binary", "-o", "c.mot", "-motorola"}), 0);
    EXPECT_EQ(run(dir, {ZAM_CLI, "-q", "-a", "-o", "c.out", "c.mot"}), 1);
    // The program writes the box's text with "\n" where the box has "\r", and ends it with a line
    // feed.
    EXPECT_EQ(test::readFile(dir / "err.txt"),
              "c.mot にエンドレコードがありません．\nファイルを変換できません．\n");
  }
}

// A source whose data ends below 32 KiB, in objcopy's two text formats, becomes exactly 32,768
// bytes with --rom-size 32K.
TEST(ReaderSettings, RomSizeOf32KFromObjcopyFiles) {
  if (std::string why = test::peerAbsence(kObjcopy, "objcopy"); !why.empty()) GTEST_SKIP() << why;
  for (const char* format : {"ihex", "srec"}) {
    SCOPED_TRACE(format);
    test::TempFolder dir;
    // 20,000 bytes would give an automatic size of 64 KiB, so an output of 32 KiB can come from
    // the option alone.
    const Bytes src = test::randomBytes(20000, 32);
    test::writeFile(dir / "a.bin", src);
    ASSERT_EQ(run(dir, {kObjcopy, "-I", "binary", "-O", format, "a.bin", "a.txt"}), 0);
    ASSERT_EQ(run(dir, {ZAM_CLI, "-q", "--rom-size", "32K", "-o", "a.out", "a.txt"}), 0)
        << test::readFile(dir / "err.txt");
    const Bytes out = test::readBytes(dir / "a.out");
    EXPECT_EQ(out.size(), 32768u);
    EXPECT_TRUE(out == padded(src, 32768, 0xFF));
  }
}

// The fuzz corpus of both readers under the settings: every run ends once with one box; what
// converts by default converts to the same image with -a and with its own size as the ROM size
// (which takes the placed image's way of writing); a placed image, when it converts, has exactly
// the ROM size.
TEST(ReaderSettings, FuzzCorpusAgreesWithTheDefaultRuns) {
  struct Outcome {
    RunEnding ending;
    size_t boxes;
    Bytes image;
  };
  // One run reduced to what can be compared. The image is read only after a success, as a failed
  // run leaves no "dst"; it stays empty otherwise.
  auto convert = [](const std::string& text, const Chosen& chosen) {
    Reading r(text, chosen);
    Outcome o{r.h.frame.lastEnding(), r.h.host.messages().size(), {}};
    if (o.ending == RunEnding::Succeeded) o.image = test::readBytes(r.dir / "dst");
    return o;
  };
  int converted = 0;
  for (const char* reader : {"hex_to_bin", "mot_to_bin"}) {
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(ZAM_SOURCE_DIR) / "fuzz" / "corpus" / reader)) {
      SCOPED_TRACE(entry.path().string());
      const std::string text = test::readFile(entry.path());
      // Reading picks the reader by the first character, so a file that would go to the other
      // reader is left out: files under hex_to_bin must begin with a colon, those under mot_to_bin
      // must not. The test for empty comes first because there is no first character to judge by.
      if (text.empty() || (text[0] == ':') != (reader[0] == 'h')) continue;
      const Outcome plain = convert(text, {});
      ASSERT_EQ(plain.boxes, 1u);
      // All records, base 0x10000, a ROM size of 96K and fill 0. Much of the corpus may lie
      // outside that window, so success and failure are both accepted, but no other ending.
      const Outcome placed = convert(text, {true, 0x10000, 96 * kKiB, 0});
      ASSERT_EQ(placed.boxes, 1u);
      ASSERT_TRUE(placed.ending == RunEnding::Succeeded || placed.ending == RunEnding::Failed);
      if (placed.ending == RunEnding::Succeeded) {
        EXPECT_EQ(placed.image.size(), 96 * kKiB);
      }
      const Outcome all = convert(text, {.allRecords = true});
      ASSERT_EQ(all.boxes, 1u);
      // A file refused by default is compared no further, because -a may rightly accept it: a
      // count or start-address record is an error without the option.
      if (plain.ending != RunEnding::Succeeded) continue;
      ++converted;
      EXPECT_EQ(all.ending, RunEnding::Succeeded);
      EXPECT_TRUE(all.image == plain.image);
      // The automatic size given back as an explicit one must change nothing: the data fits by
      // definition and the fill is the same.
      const Outcome sized = convert(text, {.romSize = plain.image.size()});
      EXPECT_EQ(sized.ending, RunEnding::Succeeded);
      EXPECT_TRUE(sized.image == plain.image);
    }
  }
  // Without this the test would pass on a corpus in which no file converts, with none of the
  // images compared.
  EXPECT_GT(converted, 0);
}

}  // namespace
}  // namespace zam
