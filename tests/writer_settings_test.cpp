// Both writers with the user's settings: the base, the record length and the linear layout.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/rom_size.h"
#include "ihex/bin_to_hex.h"
#include "srec/bin_to_mot.h"
#include "support/files.h"
#include "support/run.h"

namespace zam {
namespace {

using Bytes = std::vector<uint8_t>;

// This is the first line of every S-record file expected here, whatever the base. Its count 0x13
// is 19 bytes: 2 of address, 16 of data and 1 checksum.
constexpr char kMotHeader[] = "S0130000436F6E766572746564206279205A414D3F\r\n";

ConversionSettings settingsOf(uint32_t base, int recordLength = 32, bool linear = false) {
  ConversionSettings s;
  s.base = base;
  s.recordLength = recordLength;
  s.linear = linear;
  return s;
}

// Converts `bytes` as src.bin to `dest` in the folder with the settings; the run's harness.
void write(const test::TempFolder& dir, const Bytes& bytes, const ConversionSettings& settings,
           test::Harness& h) {
  // The source must be on disk before convert() runs. The result of convert() is dropped, so each
  // caller has to check the ending through the harness it passed in.
  test::writeFile(dir / "src.bin", bytes);
  h.request.settings = settings;
  h.convert();
}

// Runs one conversion that has to succeed and returns the whole output text. The check is an
// EXPECT because gtest's ASSERT macros can't be used in a function that returns a value; a failed
// run is recorded and the read still follows.
std::string written(const test::TempFolder& dir, const Bytes& bytes, Target target,
                    const ConversionSettings& settings) {
  // The interop and read-back tests open these two names themselves, so a change here has to be
  // repeated there.
  const char* dest = target == Target::IntelHex ? "out.hex" : "out.mot";
  test::Harness h(dir.path(), "src.bin", dest, target);
  write(dir, bytes, settings, h);
  EXPECT_EQ(h.frame.lastEnding(), RunEnding::Succeeded) << h.onlyMessage();
  return test::readFile(dir / dest);
}

Bytes counting(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i);
  return b;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  // getline removes only the LF, so each line must still end in CR. The CR is checked and then
  // dropped, which lets the tests compare bare records.
  for (std::string l; std::getline(in, l);) {
    EXPECT_EQ(l.back(), '\r');
    l.pop_back();
    out.push_back(l);
  }
  return out;
}

TEST(WriterSettings, IntelHexRecordsOfSmallSources) {
  struct Row {
    const char* what;
    Bytes source;
    ConversionSettings settings;
    std::string text;
  };
  // Whole files are compared, checksums included. In ":0100200020BF" the count 01, address 0020,
  // type 00 and data 20 add up to 0x41, and the two's complement of that is BF. A type-02 record
  // holds the address divided by 16: 3000 stands for 0x30000. An empty source gives the end record
  // alone, with no address record.
  const Row rows[] = {
      {"at 0x08000000: the MiB and the segment first", counting(33), settingsOf(0x08000000),
       ":020000040800F2\r\n:020000020000FC\r\n"
       ":20000000000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1FF0\r\n"
       ":0100200020BF\r\n:00000001FF\r\n"},
      {"below 1 MiB: segment records only",
       {1, 2, 3, 4},
       settingsOf(0x30000),
       ":020000023000CC\r\n:0400000001020304F2\r\n:00000001FF\r\n"},
      {"16 bytes a record", counting(33), settingsOf(0, 16),
       ":020000020000FC\r\n:10000000000102030405060708090A0B0C0D0E0F78\r\n"
       ":10001000101112131415161718191A1B1C1D1E1F68\r\n:0100200020BF\r\n:00000001FF\r\n"},
      {"linear, empty", {}, settingsOf(0, 32, true), ":00000001FF\r\n"},
      {"linear, at 0x08000000",
       {1, 2, 3, 4},
       settingsOf(0x08000000, 32, true),
       ":020000040800F2\r\n:0400000001020304F2\r\n:00000001FF\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    test::TempFolder dir;
    EXPECT_EQ(written(dir, row.source, Target::IntelHex, row.settings), row.text);
  }
}

TEST(WriterSettings, IntelHexSectionsKeepTheirRecordsInside) {
  // The two marked bytes sit on either side of the 64 KiB boundary, at offsets 0xFFFF and 0x10000,
  // so a byte put in the wrong section shows in the records below.
  Bytes source(65537, 0x11);
  source[65535] = 0xAB;
  source[65536] = 0xCD;
  // 255 bytes a record: 257 records fill 65,535 bytes, the section's last record holds the one
  // byte left, and the next section starts with a record of its own.
  {
    test::TempFolder dir;
    auto l = lines(written(dir, source, Target::IntelHex, settingsOf(0, 255, true)));
    // In order: the first address record, 257 full records, the one-byte record, the second
    // address record, its one-byte record and the end record.
    ASSERT_EQ(l.size(), 1 + 257 + 1 + 1 + 1 + 1u);
    EXPECT_EQ(l[0], ":020000040000FA");
    EXPECT_EQ(l[1].substr(0, 9), ":FF000000");
    // The 257th full record starts at 256 * 255 = 65280, which is FF00. It ends at FFFE, leaving
    // just offset FFFF for the next record.
    EXPECT_EQ(l[257].substr(0, 9), ":FFFF0000");
    EXPECT_EQ(l[258], ":01FFFF00AB56");
    EXPECT_EQ(l[259], ":020000040001F9");
    EXPECT_EQ(l[260], ":01000000CD32");
    EXPECT_EQ(l[261], ":00000001FF");
  }
  // From a base in the last section below 1 MiB: the first section gets the MiB's record too,
  // and the next MiB its own.
  {
    test::TempFolder dir;
    auto l = lines(written(dir, source, Target::IntelHex, settingsOf(0xF0000)));
    // 65536 bytes at 32 a record make 2048 data records. 0xF0000 + 65536 is exactly 0x100000, so
    // the last byte lands in the next MiB and needs a type-04 and a type-02 record in front of it.
    ASSERT_EQ(l.size(), 2 + 2048 + 2 + 1 + 1u);
    EXPECT_EQ(l[0], ":020000040000FA");
    EXPECT_EQ(l[1], ":02000002F0000C");
    EXPECT_EQ(l[2049].substr(0, 9), ":20FFE000");
    EXPECT_EQ(l[2050], ":020000040010EA");
    EXPECT_EQ(l[2051], ":020000020000FC");
    EXPECT_EQ(l[2052], ":01000000CD32");
  }
  // The linear layout: a type-04 record for each 64 KiB, no type-02 record at all.
  {
    test::TempFolder dir;
    // The source covers three full sections and one byte of a fourth. They start at 0x0FFE0000,
    // 0x0FFF0000, 0x10000000 and 0x10010000, so the upper half of the address also carries into
    // its top digit.
    auto l = lines(written(dir, test::randomBytes(3 * 65536 + 1, 4), Target::IntelHex,
                           settingsOf(0x0FFE0000, 32, true)));
    std::vector<std::string> address;
    // The record type is at characters 7 and 8, after the colon, two digits of count and four of
    // address. Leaving out type 00 keeps the address records and the end record.
    for (const auto& line : l)
      if (line.substr(7, 2) != "00") address.push_back(line);
    EXPECT_EQ(address,
              (std::vector<std::string>{":020000040FFEED", ":020000040FFFEC", ":020000041000EA",
                                        ":020000041001E9", ":00000001FF"}));
  }
}

TEST(WriterSettings, MotorolaSRecordsOfSmallSources) {
  struct Row {
    const char* what;
    Bytes source;
    ConversionSettings settings;
    std::string text;  // between the header and the end of the file
  };
  const std::string ff(64, 'F');
  // The count covers address, data and checksum: 0x24 is 3 + 32 + 1 in an S2 record. The checksum
  // is a one's complement: in "S205010020FFDA" the bytes add up to 0x125, and 0x25 inverted is DA.
  // The end record carries address 0 at every base, and its type follows the base even when there
  // is no data.
  const Row rows[] = {
      {"at 0x10000", Bytes(33, 0xFF), settingsOf(0x10000),
       "S224010000" + ff + "FA\r\nS205010020FFDA\r\nS804000000FB\r\n"},
      {"at 0x08000000: S3 and S7",
       {1, 2, 3},
       settingsOf(0x08000000),
       "S30808000000010203E9\r\nS70500000000FA\r\n"},
      {"16 bytes a record", counting(20), settingsOf(0, 16),
       "S214000000000102030405060708090A0B0C0D0E0F73\r\nS20800001010111213A1\r\n"
       "S804000000FB\r\n"},
      {"one byte at the top base",
       {1},
       settingsOf(0xFFFF0000),
       "S306FFFF000001FA\r\nS70500000000FA\r\n"},
      {"empty at 0x08000000", {}, settingsOf(0x08000000), "S70500000000FA\r\n"},
      {"empty at 0xFF0000", {}, settingsOf(0xFF0000), "S804000000FB\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    test::TempFolder dir;
    EXPECT_EQ(written(dir, row.source, Target::MotorolaS, row.settings), kMotHeader + row.text);
  }
}

TEST(WriterSettings, MotorolaSWritesS2WhileEveryAddressFits24Bits) {
  struct Row {
    uint32_t base;
    size_t size;
    int recordLength;
    const char* firstData;  // the start of the first data record
    const char* lastData;   // the start of the last data record
    const char* end;
  };
  // The last address decides the type for the whole file. 65536 bytes from 0xFF0000 end at
  // 0xFFFFFF and stay S2; one byte more reaches 0x1000000, and the first record is then S3 as
  // well. With 250 bytes a record, 262 records hold 65500 bytes and the last one holds 36, so it
  // starts at offset FFDC with count 0x28 in S2 or 0x29 in S3.
  const Row rows[] = {
      {0xFF0000, 65536, 32, "S224FF0000", "S224FFFFE0", "S804000000FB"},
      {0xFF0000, 65537, 32, "S32500FF0000", "S30601000000", "S70500000000FA"},
      {0xFF0000, 65536, 250, "S2FEFF0000", "S228FFFFDC", "S804000000FB"},
      {0xFFFF0000, 65536, 32, "S325FFFF0000", "S325FFFFFFE0", "S70500000000FA"},
      {0xFFFF0000, 65536, 250, "S3FFFFFF0000", "S329FFFFFFDC", "S70500000000FA"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.base) + " + " + std::to_string(row.size) + ", " +
                 std::to_string(row.recordLength));
    test::TempFolder dir;
    auto l = lines(written(dir, test::randomBytes(row.size, 3), Target::MotorolaS,
                           settingsOf(row.base, row.recordLength)));
    // Header, first data, last data and end make four lines. Stopping here on a shorter file keeps
    // the indexes below in range.
    ASSERT_GE(l.size(), 4u);
    // rfind with position 0 can match only at the start of the line, so a result of 0 means that
    // the line has this prefix.
    EXPECT_EQ(l[1].rfind(row.firstData, 0), 0u) << l[1];
    EXPECT_EQ(l[l.size() - 2].rfind(row.lastData, 0), 0u) << l[l.size() - 2];
    EXPECT_EQ(l.back(), row.end);
  }
}

TEST(WriterSettings, RefusalsComeBeforeAnythingIsWritten) {
  struct Row {
    const char* what;
    Target target;
    size_t size;
    ConversionSettings settings;
    const char* message;
  };
  // 0xFFFF0000 + 65537 is one byte past 4 GiB. The limits on the record length come from the
  // one-byte count: Intel HEX counts data alone, up to 255, while an S3 record also counts 4
  // address bytes and a checksum, which leaves 250. The 10-byte sources would never fill such a
  // record, so the setting itself is refused.
  const Row rows[] = {
      {"Intel HEX past 4 GiB from the base", Target::IntelHex, 65537, settingsOf(0xFFFF0000),
       "src.binをベースアドレス(0xFFFF0000)に置くと4Gのアドレス範囲を超えます．\r"
       "ZAMは4Gを超えるIntel HEX変換に対応していません．"},
      {"Motorola S past 4 GiB from the base", Target::MotorolaS, 65537, settingsOf(0xFFFF0000),
       "src.binをベースアドレス(0xFFFF0000)に置くと4Gのアドレス範囲を超えます．\r"
       "ZAMは4Gを超えるMotorola S変換に対応していません．"},
      {"Motorola S, 251 bytes a record", Target::MotorolaS, 10, settingsOf(0, 251),
       "251バイトのレコード長はMotorola S変換に使用できません．\r"
       "レコード長は1～250バイトで指定してください．"},
      {"Intel HEX, 256 bytes a record", Target::IntelHex, 10, settingsOf(0, 256),
       "256バイトのレコード長はIntel HEX変換に使用できません．\r"
       "レコード長は1～255バイトで指定してください．"},
      {"no bytes a record", Target::MotorolaS, 10, settingsOf(0, 0),
       "0バイトのレコード長はMotorola S変換に使用できません．\r"
       "レコード長は1～250バイトで指定してください．"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    test::TempFolder dir;
    // The destination exists beforehand, so the checks below can tell whether a refused run
    // emptied, replaced or deleted it.
    test::writeFile(dir / "out", "earlier");
    test::Harness h(dir.path(), "src.bin", "out", row.target);
    // This calls write() and not written(), which would report the expected failure as an error.
    write(dir, test::randomBytes(row.size, 1), row.settings, h);
    EXPECT_EQ(h.frame.lastEnding(), RunEnding::Failed);
    auto m = h.host.messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].text, row.message);
    EXPECT_EQ(m[0].title, "Error");
    EXPECT_EQ(m[0].icon, Icon::Error);
    EXPECT_EQ(test::readFile(dir / "out"), "earlier");
    // The folder must hold just these two files, so a temporary file left behind also fails the
    // test.
    EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"out", "src.bin"}));
  }
}

// A source that ends exactly at the top of 4 GiB is written.
TEST(WriterSettings, ASourceEndingAtTheTopIsWritten) {
  // This is the other side of the 4 GiB refusal: 0xFFFF0000 + 65536 is exactly 2^32, which becomes
  // 0 in 32 bits. A range check on the end address has to allow for that.
  for (Target target : {Target::IntelHex, Target::MotorolaS}) {
    test::TempFolder dir;
    auto l = lines(written(dir, test::randomBytes(65536, 2), target, settingsOf(0xFFFF0000)));
    // Intel HEX: two address records first; Motorola S: the header.
    const bool ihex = target == Target::IntelHex;
    ASSERT_EQ(l.size(), (ihex ? 2 : 1) + 2048 + 1u);
    // The last 32 bytes start at offset FFE0. Intel HEX shows only that 16-bit offset, while the
    // S3 record shows the full address.
    EXPECT_EQ(l[l.size() - 2].rfind(ihex ? ":20FFE000" : "S325FFFFFFE0", 0), 0u);
  }
}

// The text serves both as a trace label and as the number in srec_cat's offset argument, so it
// must keep the 0x prefix. The longest result is 10 characters and the terminator.
std::string hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(v));
  return buf;
}

struct PeerRow {
  uint32_t base;
  int recordLength;
  bool linear;
  size_t size;
};

std::string rowName(const PeerRow& r) {
  return "base " + hex(r.base) + ", " + std::to_string(r.recordLength) + " bytes a record" +
         (r.linear ? ", linear, " : ", ") + std::to_string(r.size) + " bytes";
}

// objcopy makes the image from the lowest address; srec_cat (when its format is given) moves it
// down by the base.
void expectPeersReadBack(const test::TempFolder& dir, const std::string& file,
                         const char* objcopyFormat, const char* srecCatFormat, uint32_t base,
                         const Bytes& source) {
  // A failed ASSERT leaves only this helper, so the calling test goes on with its next row.
  ASSERT_EQ(test::runProgram({ZAM_OBJCOPY, "-I", objcopyFormat, "-O", "binary", file, "o.bin"}, "",
                             "", dir.path()),
            0);
  EXPECT_TRUE(test::readBytes(dir / "o.bin") == source) << "objcopy";
  if (!srecCatFormat) return;
  // Without the negative offset, the binary would keep the base as a gap in front: data at 0x30000
  // would start 196608 bytes into the file.
  ASSERT_EQ(test::runProgram({ZAM_SREC_CAT, file, srecCatFormat, "-offset", "-" + hex(base), "-o",
                              "s.bin", "-binary"},
                             "", "", dir.path()),
            0);
  EXPECT_TRUE(test::readBytes(dir / "s.bin") == source) << "srec_cat";
}

// Both layouts of each writer at many sizes and bases, with every record length's kind.
constexpr size_t kMiB = 1048576;
// The bases are multiples of 64 KiB. Lengths such as 17, 100 and 255 don't divide 65536, so full
// sections end in a short record. 768 KiB from 0x50000 ends at 0x110000, across the first MiB, and
// the last row ends exactly at 4 GiB.
const PeerRow kIntelHexRows[] = {
    {0, 16, false, 1000},
    {0, 1, false, 70000},
    {0, 255, false, 200000},
    {0, 17, false, kMiB + 4099},
    {0x30000, 32, false, 100000},
    {0xF0000, 32, false, 70000},
    {0x50000, 32, false, 768 * 1024},
    {0x50000, 255, true, 768 * 1024},
    {0x08000000, 32, false, 300000},
    {0x08000000, 200, false, 2 * kMiB + 3},
    {0, 32, true, 1000},
    {0, 32, true, kMiB},
    {0, 32, true, kMiB + 5},
    {0, 100, true, 3 * kMiB + 7},
    {0x08000000, 32, true, kMiB + 65536 + 5},
    {0xFFF00000, 255, true, kMiB},
};
// 65636 bytes from 0xFF0000 run 100 bytes past the 24-bit range, which calls for S3. The last row
// ends one byte short of the top of 4 GiB.
const PeerRow kMotorolaRows[] = {
    {0x10000, 32, false, 70000},
    {0, 1, false, 5000},
    {0, 250, false, 100000},
    {0, 33, false, 1048576 + 7},
    {0x50000, 32, false, 768 * 1024},
    {0xFF0000, 17, false, 65636},
    {0x08000000, 32, false, 100000},
    {0x80000000, 64, false, 1048576},
    {0xFF000000, 250, false, 16777215},
};

TEST(WriterSettingsInterop, PeersReadIntelHexBackWithEverySetting) {
  // If either tool is absent, the whole test is skipped, including the rows that need objcopy
  // alone.
  for (auto [path, name] : {std::pair{ZAM_OBJCOPY, "objcopy"}, {ZAM_SREC_CAT, "srec_cat"}})
    if (std::string why = test::peerAbsence(path, name); !why.empty()) GTEST_SKIP() << why;
  for (const PeerRow& row : kIntelHexRows) {
    SCOPED_TRACE(rowName(row));
    test::TempFolder dir;
    // The seed comes from the row, so a failing row can be repeated with the same bytes. The cast
    // may wrap: the last row's sum is 2^32 and gives seed 0.
    Bytes source = test::randomBytes(row.size, static_cast<uint32_t>(row.size + row.base));
    written(dir, source, Target::IntelHex, settingsOf(row.base, row.recordLength, row.linear));
    // srec_cat takes a type-02 record after a type-04 one as replacing the linear base, so it
    // reads the default layout only where that needs no type-04 record, below 1 MiB.
    const bool srecCat = row.linear || row.base + row.size < kMiB;
    // For example, 70000 bytes from 0xF0000 reach past 1 MiB in the default layout, so the null
    // format leaves that row to objcopy.
    expectPeersReadBack(dir, "out.hex", "ihex", srecCat ? "-intel" : nullptr, row.base, source);
  }
}

TEST(WriterSettingsInterop, PeersReadMotorolaSBackWithEverySetting) {
  for (auto [path, name] : {std::pair{ZAM_OBJCOPY, "objcopy"}, {ZAM_SREC_CAT, "srec_cat"}})
    if (std::string why = test::peerAbsence(path, name); !why.empty()) GTEST_SKIP() << why;
  for (const PeerRow& row : kMotorolaRows) {
    SCOPED_TRACE(rowName(row));
    test::TempFolder dir;
    Bytes source = test::randomBytes(row.size, static_cast<uint32_t>(row.size + row.base));
    written(dir, source, Target::MotorolaS, settingsOf(row.base, row.recordLength));
    // S-records carry their full address in each record, so srec_cat can read every row here.
    expectPeersReadBack(dir, "out.mot", "srec", "-motorola", row.base, source);
  }
}

}  // namespace
}  // namespace zam

namespace zam {
namespace {

// What either writer writes with any setting, our own reader reads back from the same base byte
// for byte, to the ROM size that the source's length asks for: the image's size follows its data
// (a 768 KiB source from 0x50000 gives 1 MiB, not the 2 MiB that the type-04 record of its second
// MiB, behind the type-02 record of segment 15, would select).
TEST(WriterSettings, OurReadersReadEveryFileOfOurWritersBack) {
  for (Target target : {Target::IntelHex, Target::MotorolaS}) {
    const bool ihex = target == Target::IntelHex;
    // The two arrays differ in length and so in type; copying both into vectors gives the
    // conditional one common type.
    for (const PeerRow& row :
         ihex ? std::vector<PeerRow>(std::begin(kIntelHexRows), std::end(kIntelHexRows))
              : std::vector<PeerRow>(std::begin(kMotorolaRows), std::end(kMotorolaRows))) {
      SCOPED_TRACE((ihex ? "Intel HEX, " : "Motorola S, ") + rowName(row));
      test::TempFolder dir;
      Bytes source = test::randomBytes(row.size, static_cast<uint32_t>(row.size + row.base + 1));
      written(dir, source, target, settingsOf(row.base, row.recordLength, row.linear));
      test::Harness h(dir.path(), ihex ? "out.hex" : "out.mot", "back.bin", Target::Binary,
                      ihex ? SourceKind::IntelHex : SourceKind::MotorolaS);
      // Only the base is passed on. The reader isn't told the record length or the layout and has
      // to cope with both from the file.
      ConversionSettings reading;
      reading.base = row.base;
      h.request.settings = reading;
      ASSERT_EQ(h.convert(), RunEnding::Succeeded) << h.onlyMessage();
      // romSize gets the index of the 64 KiB block that holds the last byte: 768 KiB gives 786431
      // / 65536 = 11. The rest of the expected image is filled with 0xFF. Rows must not be empty,
      // because size - 1 would wrap at 0.
      source.resize(romSize(static_cast<uint32_t>((row.size - 1) / 65536)), 0xFF);
      const Bytes back = test::readBytes(dir / "back.bin");
      EXPECT_EQ(back.size(), source.size());
      EXPECT_TRUE(back == source);
    }
  }
}

}  // namespace
}  // namespace zam
