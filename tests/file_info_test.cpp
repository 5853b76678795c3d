// zam info's look inside a file and zam compare's images, against the conversion that reads the
// same records and against srec_info.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/compare.h"
#include "app/convert.h"
#include "app/file_info.h"
#include "core/crc32.h"
#include "core/texts.h"
#include "support/files.h"
#include "support/run.h"

namespace zam {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const std::string kSrecCat = ZAM_SREC_CAT;
const std::string kSrecInfo = ZAM_SREC_INFO;

// Runs inspectFile with a test Run's frame and request and expects the host to have shown no
// message, so a failed look may report only through the returned FileInfo.
FileInfo inspect(const test::TempFolder& dir, const std::string& name, SourceFormat format,
                 const ConversionSettings& settings = {},
                 std::optional<uint64_t> address = std::nullopt) {
  test::Run run(dir.path(), name);
  run.request.settings = settings;
  FileInfo info = inspectFile(run.frame, run.request, format, address);
  EXPECT_TRUE(run.host.messages().empty()) << "a look shows no box";
  return info;
}

// The conversion of the same text source to a binary image: its box and what it wrote.
struct Converted {
  RunEnding ending;
  std::string message;
  uint64_t size;
};
// Gives the look something to be compared with: the same file and settings, run through the real
// conversion. The output is removed afterwards, so a second call in the same folder cannot measure
// the first call's file.
Converted convertToBinary(const test::TempFolder& dir, const std::string& name, SourceKind kind,
                          const ConversionSettings& settings = {}) {
  test::Run run(dir.path(), name, "converted.bin", Target::Binary, kind);
  run.request.settings = settings;
  const RunEnding ending = run.convert();
  std::error_code ec;
  // A run that wrote no file counts as size 0; file_size would throw for a missing one.
  const uint64_t size =
      fs::exists(dir / "converted.bin") ? fs::file_size(dir / "converted.bin") : 0;
  fs::remove(dir / "converted.bin", ec);
  return {ending, run.onlyMessage(), size};
}

// The data ranges that srec_info prints ("Data:   001000 - 01969F" and the lines after it).
std::vector<Range> srecInfoRanges(const test::TempFolder& dir, const std::string& name,
                                  const char* format) {
  EXPECT_EQ(test::runProgram({kSrecInfo, name, format}, "info.txt", "", dir.path()), 0);
  std::istringstream lines(test::readFile(dir / "info.txt"));
  std::vector<Range> out;
  bool data = false;
  for (std::string line; std::getline(lines, line);) {
    // The first range stands on the "Data:" line itself, further ones on lines that begin with a
    // blank. Such lines ahead of "Data:" are passed over, since data is still false there.
    if (line.rfind("Data:", 0) == 0) {
      data = true;
      line = line.substr(5);
    } else if (!data || line.rfind(" ", 0) != 0) {
      continue;
    }
    unsigned long long a = 0, b = 0;
    // srec_info prints the last address held, while a Range ends one past it: "001000 - 01969F"
    // becomes {0x1000, 0x196A0}. A line without two numbers adds nothing.
    if (std::sscanf(line.c_str(), " %llx - %llx", &a, &b) == 2) out.push_back({a, b + 1});
  }
  return out;
}

// The records of a text file by their type field, counted from the text itself.
std::vector<std::pair<std::string, uint64_t>> countedRecords(const std::string& text,
                                                             SourceFormat format) {
  // The map keeps the types sorted, which fixes the order of the list that info.records is
  // compared with.
  std::map<std::string, uint64_t> counts;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // After ':' come two digits of count and four of address, so the type is at characters 7 and
    // 8: ":00000001FF" counts under "01".
    if (format == SourceFormat::IntelHex && line.size() > 9 && line[0] == ':')
      ++counts[line.substr(7, 2)];
    if (format == SourceFormat::MotorolaS && line.size() > 2 && line[0] == 'S')
      ++counts[line.substr(0, 2)];
  }
  return {counts.begin(), counts.end()};
}

// Pieces of a real-shaped image: a vector table, a program with a gap before it, a block that
// touches the program, and a configuration block far above.
struct Piece {
  uint64_t address;
  Bytes bytes;
};
// 0x2000 + 0x5A13 is 0x7A13, so the third piece begins exactly where the second ends, and its
// 0x1ED bytes end at 0x7C00. The last piece crosses a 64 KiB boundary at 0x20000. Keep the
// addresses ascending: the test chains its CRC in this order.
std::vector<Piece> pieces() {
  return {{0x0000, test::randomBytes(0x200, 1)},
          {0x2000, test::randomBytes(0x5A13, 2)},
          {0x7A13, test::randomBytes(0x1ED, 3)},
          {0x1FF00, test::randomBytes(0x180, 4)}};
}

TEST(FileInfo, PeersFilesGiveSrecInfosRangesAndTheirRecordsSumAndCrc) {
  // Without both programs there is nothing to compare with, so the test is skipped with the reason
  // instead of failing.
  for (auto [path, name] : {std::pair{kSrecCat, "srec_cat"}, {kSrecInfo, "srec_info"}})
    if (std::string why = test::peerAbsence(path, name); !why.empty()) GTEST_SKIP() << why;
  test::TempFolder dir;
  std::vector<std::string> cat = {kSrecCat};
  uint64_t sum = 0;
  uint32_t crc = 0;
  for (size_t i = 0; i < pieces().size(); ++i) {
    const Piece p = pieces()[i];
    const std::string name = "p" + std::to_string(i) + ".bin";
    test::writeFile(dir / name, p.bytes);
    cat.insert(cat.end(), {name, "-binary", "-offset", std::to_string(p.address)});
    for (uint8_t b : p.bytes) sum += b;
    // One CRC runs on from piece to piece in address order and takes in no gap bytes, which is
    // what info.crc32 has to equal.
    crc = crc32Update(crc, p.bytes.data(), p.bytes.size());
  }
  struct Case {
    const char* file;
    std::vector<std::string> output;
    SourceFormat format;
    SourceKind kind;
    const char* infoFormat;
  };
  const Case cases[] = {
      {"image.hex",
       {"-o", "image.hex", "-intel"},
       SourceFormat::IntelHex,
       SourceKind::IntelHex,
       "-intel"},
      {"image.mot",
       {"-o", "image.mot", "-motorola", "-execution-start-address", "0x2001"},
       SourceFormat::MotorolaS,
       SourceKind::MotorolaS,
       "-motorola"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // A fresh copy for each case, or the second command would carry the first case's output
    // arguments too.
    std::vector<std::string> args = cat;
    args.insert(args.end(), c.output.begin(), c.output.end());
    ASSERT_EQ(test::runProgram(args, "", "", dir.path()), 0);
    ConversionSettings settings;
    settings.allRecords = true;  // srec_cat's S5 record count
    const FileInfo info = inspect(dir, c.file, c.format, settings);
    EXPECT_FALSE(info.failed) << info.errorMessage;
    EXPECT_EQ(info.ranges, srecInfoRanges(dir, c.file, c.infoFormat));
    // The same ranges written out by hand: four pieces give three, because the second and third
    // touch at 0x7A13. This also catches the case where both lists above came out empty.
    EXPECT_EQ(info.ranges, (std::vector<Range>{{0, 0x200}, {0x2000, 0x7C00}, {0x1FF00, 0x20080}}));
    EXPECT_EQ(info.records, countedRecords(test::readFile(dir / c.file), c.format));
    EXPECT_EQ(info.sum, sum);
    EXPECT_EQ(info.crc32, crc);
    const Converted converted = convertToBinary(dir, c.file, c.kind, settings);
    ASSERT_EQ(converted.ending, RunEnding::Succeeded);
    EXPECT_EQ(info.imageSize, converted.size);
    EXPECT_NE(converted.message.find(sumText(sum)), std::string::npos) << converted.message;
    if (c.format == SourceFormat::MotorolaS) {
      EXPECT_EQ(info.startAddress, 0x2001u);
    }
  }
}

TEST(FileInfo, ErrorsAreTheConversionsWithTheRecordsBeforeThem) {
  struct Case {
    const char* name;
    std::string text;
    SourceFormat format;
    bool allRecords;
    // The number of the refused record, counted from 1. It is empty where only the end record is
    // lacking, since then no single record is to blame.
    std::optional<int32_t> record;
  };
  const Case cases[] = {
      {"a checksum one off", ":0200000411223FF\n:0100000055AA\n:00000001FF\n",
       SourceFormat::IntelHex, false, 1},
      {"a start record without -a", ":0100000055AA\n:0400000508000101ED\n:00000001FF\n",
       SourceFormat::IntelHex, false, 2},
      {"no end record", ":0100000055AA\n", SourceFormat::IntelHex, false, std::nullopt},
      {"an S5 without -a", "S1040000AA51\nS5030001FB\nS9030000FC\n", SourceFormat::MotorolaS, false,
       2},
      {"an S3 beyond 16 MiB", "S1040000AA51\nS306010000001DC4\nS9030000FC\n",
       SourceFormat::MotorolaS, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder dir;
    test::writeFile(dir / "src", c.text);
    ConversionSettings settings;
    settings.allRecords = c.allRecords;
    const FileInfo info = inspect(dir, "src", c.format, settings);
    const Converted converted = convertToBinary(
        dir, "src",
        c.format == SourceFormat::IntelHex ? SourceKind::IntelHex : SourceKind::MotorolaS,
        settings);
    EXPECT_EQ(converted.ending, RunEnding::Failed);
    EXPECT_TRUE(info.failed);
    EXPECT_EQ(info.errorMessage, converted.message);
    EXPECT_EQ(info.errorRecord, c.record);
    EXPECT_FALSE(info.imageSize);
    // The std::string makes this compare text; two char pointers would be compared by address. The
    // checksum case is left out because its first record is the one refused, so no data byte came
    // before it.
    if (c.name != std::string("a checksum one off")) {
      // The record before the error was read: its byte is in the ranges and the sum.
      EXPECT_EQ(info.ranges, (std::vector<Range>{{0, 1}}));
      EXPECT_EQ(info.sum, c.format == SourceFormat::IntelHex ? 0x55u : 0xAAu);
    }
  }
}

TEST(FileInfo, StartAddressesRecordsAndPlacedImages) {
  test::TempFolder dir;
  // Type 05 with -a; types 02 and 04 place the data; a base and a ROM size give the image size.
  test::writeFile(dir / "a.hex",
                  ":020000040800F2\n:0100000055AA\n:020000021000EC\n:010010006689\n"
                  ":0400000508000101ED\n:00000001FF\n");
  ConversionSettings s;
  s.allRecords = true;
  // The type 04 record puts the first byte at 0x08000000, and the type 02 value 0x1000 adds
  // 0x10000, so the second lands at 0x08010010. Measured from this base, its offset 0x10010 lies
  // in the second 64 KiB, hence an image of 131072 bytes.
  s.base = 0x08000000;
  FileInfo info = inspect(dir, "a.hex", SourceFormat::IntelHex, s);
  EXPECT_FALSE(info.failed) << info.errorMessage;
  EXPECT_EQ(info.startAddress, 0x08000101u);
  EXPECT_EQ(info.ranges, (std::vector<Range>{{0x08000000, 0x08000001}, {0x08010010, 0x08010011}}));
  EXPECT_EQ(info.records, (std::vector<std::pair<std::string, uint64_t>>{
                              {"00", 2}, {"01", 1}, {"02", 1}, {"04", 1}, {"05", 1}}));
  EXPECT_EQ(info.imageSize, 131072u);
  s.romSize = 32 * 1024 * 1024;
  EXPECT_EQ(inspect(dir, "a.hex", SourceFormat::IntelHex, s).imageSize, s.romSize);

  // S9 with address 0 gives no start address; S8 with one does.
  test::writeFile(dir / "a.mot", "S1040000AA51\nS9030000FC\n");
  EXPECT_FALSE(inspect(dir, "a.mot", SourceFormat::MotorolaS).startAddress);
  test::writeFile(dir / "b.mot", "S1040000AA51\nS804001234B5\n");
  info = inspect(dir, "b.mot", SourceFormat::MotorolaS);
  EXPECT_EQ(info.startAddress, 0x1234u);
  // A single byte at address 0 still makes an image of 64 KiB, unlike the binary file below, whose
  // 1000 bytes are not rounded up.
  EXPECT_EQ(info.imageSize, 65536u);

  // A binary file at its address; its image is the file itself.
  const Bytes bytes = test::randomBytes(1000, 9);
  test::writeFile(dir / "a.bin", bytes);
  info = inspect(dir, "a.bin", SourceFormat::Binary, {}, 0x8000);
  EXPECT_EQ(info.ranges, (std::vector<Range>{{0x8000, 0x8000 + 1000}}));
  EXPECT_EQ(info.crc32, crc32Update(0, bytes.data(), bytes.size()));
  EXPECT_EQ(info.imageSize, 1000u);
  EXPECT_TRUE(info.records.empty());
}

TEST(FileInfo, RangesOfRecordsInAnyOrderMergeWhereTheyTouchOrOverlap) {
  // 7919 and 20000 share no factor, so i * 7919 modulo 20000 visits each of the 20000 slots once,
  // in scattered order. The 16-byte slots must then join into one range up to 320000.
  RangeSet set;
  // Many records out of order, some overlapping, across the compaction.
  for (uint64_t i = 0; i < 20000; ++i) set.add(((i * 7919) % 20000) * 16, 16);
  set.add(1000000, 10);
  // Overlaps the range just added: 999995 to 1000005 and 1000000 to 1000010 join to 15 bytes, not
  // 20. The empty record after it must leave no range.
  set.add(999995, 10);
  set.add(2000000, 0);
  EXPECT_EQ(set.ranges(), (std::vector<Range>{{0, 320000}, {999995, 1000010}}));
  EXPECT_EQ(set.bytes(), 320000u + 15u);
}

TEST(FileInfo, Crc32IsTheIeeeForm) {
  const std::string check = "123456789";
  EXPECT_EQ(crc32Update(0, reinterpret_cast<const uint8_t*>(check.data()), check.size()),
            0xCBF43926u);
  // In pieces as at once, also across the eight-byte steps.
  const Bytes b = test::randomBytes(1000, 5);
  uint32_t pieces = 0;
  // 13 is no multiple of eight, so the pieces end at changing places in the steps; 1000 bytes give
  // 76 full pieces and a last one of 12, which the min cuts to size.
  for (size_t at = 0; at < b.size(); at += 13)
    pieces = crc32Update(pieces, b.data() + at, std::min<size_t>(13, b.size() - at));
  EXPECT_EQ(pieces, crc32Update(0, b.data(), b.size()));
  // Long pieces (folded 64 and 16 bytes a step where the processor can) agree with the
  // definition, bit by bit, at every length around the steps and from any alignment.
  const auto byDefinition = [](uint32_t crc, const uint8_t* p, size_t n) {
    // This inversion undoes the one at the return, so a returned CRC can be handed back in as the
    // start for the next bytes.
    uint32_t c = ~crc;
    for (; n > 0; --n) {
      c ^= *p++;
      // The bits go through lowest first, so the register shifts right and the polynomial stands
      // in its reflected form.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
  };
  for (size_t n = 0; n <= 300; ++n)
    for (size_t from : {0, 1, 7}) {
      // A different start value for each length, so that continuing from an earlier CRC is tested
      // as well as starting from 0.
      const uint32_t seed = static_cast<uint32_t>(n * 2654435761u);
      ASSERT_EQ(crc32Update(seed, b.data() + from, n), byDefinition(seed, b.data() + from, n))
          << n << " bytes from " << from;
    }
  EXPECT_EQ(crc32Update(0, b.data(), b.size()), byDefinition(0, b.data(), b.size()));
}

// Two images from the bytes given at their addresses.
SparseImage imageOf(const std::vector<Piece>& pieces) {
  SparseImage image;
  for (const Piece& p : pieces) image.data(p.address, p.bytes.data(), p.bytes.size());
  return image;
}

TEST(Compare, FirstDifferenceOrTheRangeOnlyOneHolds) {
  using K = ImageDifference::Kind;
  struct Case {
    const char* name;
    std::vector<Piece> a, b;
    std::optional<uint8_t> fill;
    K kind;
    // Checked only for K::Bytes, as are va and vb; the range in only is checked for OnlyA and
    // OnlyB. What the other rows hold in these fields is never looked at.
    uint64_t address;
    uint8_t va, vb;
    Range only;
  };
  const Bytes ab = {1, 2, 3, 4};
  // In "B longer", A's four bytes from 0x10 end at 0x14, so B alone holds {0x14, 0x15}. With a
  // fill of 0xFF, B's gap at 0x1 and 0x2 reads as 0xFF, so in the last row 0x1 agrees and 0x2
  // differs, 0x00 against 0xFF.
  const Case cases[] = {
      {"the same in other pieces",
       {{0x10, ab}},
       {{0x10, {1, 2}}, {0x12, {3, 4}}},
       {},
       K::Same,
       0,
       0,
       0,
       {}},
      {"a byte differs", {{0x10, ab}}, {{0x10, {1, 2, 9, 4}}}, {}, K::Bytes, 0x12, 3, 9, {}},
      {"only in A",
       {{0x10, ab}, {0x20, {5}}},
       {{0x10, ab}},
       {},
       K::OnlyA,
       0x20,
       0,
       0,
       {0x20, 0x21}},
      {"only in B before",
       {{0x10, ab}},
       {{0x8, {0, 0}}, {0x10, ab}},
       {},
       K::OnlyB,
       0x8,
       0,
       0,
       {0x8, 0xA}},
      {"B longer", {{0x10, ab}}, {{0x10, {1, 2, 3, 4, 5}}}, {}, K::OnlyB, 0x14, 0, 0, {0x14, 0x15}},
      {"fill pads the gap",
       {{0x0, {1, 0xFF, 0xFF, 2}}},
       {{0x0, {1}}, {0x3, {2}}},
       0xFF,
       K::Same,
       0,
       0,
       0,
       {}},
      {"fill differs from a written byte",
       {{0x0, {1, 0xFF, 0x00, 2}}},
       {{0x0, {1}}, {0x3, {2}}},
       0xFF,
       K::Bytes,
       0x2,
       0x00,
       0xFF,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SparseImage a = imageOf(c.a), b = imageOf(c.b);
    const ImageDifference d = compareImages(a, b, c.fill);
    EXPECT_EQ(d.kind, c.kind);
    if (c.kind == K::Bytes) {
      EXPECT_EQ(d.address, c.address);
      EXPECT_EQ(d.a, c.va);
      EXPECT_EQ(d.b, c.vb);
    }
    if (c.kind == K::OnlyA || c.kind == K::OnlyB) {
      EXPECT_EQ(d.only, c.only);
    }
  }
}

}  // namespace
}  // namespace zam
