#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/rom_size.h"
#include "core/run_frame.h"
#include "srec/mot_to_bin.h"
#include "support/failing_file_system.h"
#include "support/files.h"
#include "support/recording_host.h"
#include "support/run.h"
#include "support/srec_records.h"

namespace zam {
namespace {

using test::HostCall;
using Bytes = std::vector<uint8_t>;

// A run of MotToBin on the file "src" (already written) into "dst" in the folder.
using ReadRun = test::RunOf<kMotToBin>;

// An S-record of the given type, no line end (support/srec_records.h).
std::string rec(char type, uint32_t address, const Bytes& data = {}, int off = 0) {
  return test::srecRecord(type, address, data, off);
}

Bytes ascii(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes run(uint8_t from, size_t n) {
  Bytes v(n);
  for (size_t k = 0; k < n; ++k) v[k] = static_cast<uint8_t>(from + k);
  return v;
}

const std::string kHead = rec('0', 0, ascii("test")) + "\r\n";
const std::string kS9 = "S9030000FC\r\n";

struct Store {
  uint32_t address;
  Bytes bytes;
};

TEST(MotToBin, PlacesEveryByteAndCutsToTheRomSize) {
  const Bytes low = run(0, 256);
  std::string s1Block;
  for (int r = 0; r < 8; ++r)
    s1Block += rec('1', r * 32, Bytes(low.begin() + r * 32, low.begin() + r * 32 + 32)) + "\r\n";
  std::string lower = rec('1', 0x00AB, {0xAB, 0xCD, 0xEF});
  std::transform(lower.begin() + 1, lower.end(), lower.begin() + 1, [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  // Bank 0 and an unclaimed bank 1 go out ahead of banks 2 to 63, which follow in one piece.
  std::string banks2To63 = rec('2', 0x000000, {0xA0}) + "\r\n";
  std::vector<Store> banks2To63Stores = {{0, {0xA0}}};
  for (uint32_t b = 2; b < 64; ++b) {
    banks2To63 += rec('2', b << 16, {static_cast<uint8_t>(b)}) + "\r\n";
    banks2To63Stores.push_back({b << 16, {static_cast<uint8_t>(b)}});
  }
  // One byte in each bank, in the order given; the output goes out while the records are read.
  const auto banks = [](std::initializer_list<uint32_t> order, std::vector<Store>& stores) {
    std::string text;
    for (uint32_t b : order) {
      const uint8_t byte = static_cast<uint8_t>(b + 1);
      text += rec('2', b << 16, {byte}) + "\r\n";
      stores.push_back({b << 16, {byte}});
    }
    return text;
  };
  // Banks 0 to 15: those written out early have given their memory to later ones when the
  // records come back to them.
  const std::initializer_list<uint32_t> sixteen = {0, 1, 2,  3,  4,  5,  6,  7,
                                                   8, 9, 10, 11, 12, 13, 14, 15};
  std::vector<Store> returnStores;
  std::string returning = banks(sixteen, returnStores);
  returning += rec('2', 0x010010, {0xEE}) + "\r\n" + rec('2', 0x02FFFF, {0xA1, 0xA2}) + "\r\n";
  returnStores.push_back({0x010010, {0xEE}});
  returnStores.push_back({0x02FFFF, {0xA1, 0xA2}});
  // The same with records of the fast path's lengths, an S3 one across two written banks.
  std::vector<Store> fastStores;
  std::string fastReturning = banks(sixteen, fastStores);
  fastReturning +=
      rec('2', 0x010020, run(0x40, 16)) + "\r\n" + rec('3', 0x02FFF0, run(0x80, 32)) + "\r\n";
  fastStores.push_back({0x010020, run(0x40, 16)});
  fastStores.push_back({0x02FFF0, run(0x80, 32)});
  std::vector<Store> lateStores;
  const std::string late = banks({0, 1, 3, 4, 5, 6, 2, 7}, lateStores);
  // Bank 1 claimed before bank 0, then a record across the two.
  const std::string across =
      rec('2', 0x010000, {0x11}) + "\r\n" + rec('2', 0x00FFF8, run(1, 16)) + "\r\n";
  struct Case {
    const char* what;
    std::string source;
    size_t size;
    std::vector<Store> stores;  // in the order the records give them
    const char* sizeShown;      // the size as the summary groups it
    const char* sum;            // the byte sum as the summary shows it
  } cases[] = {
      {"only S9", "S9030000FC", 65536, {}, "65,536", "0000000000"},
      {"S1 records over 0000-00FF",
       kHead + s1Block + kS9,
       65536,
       {{0, low}},
       "65,536",
       "0000007F80"},
      {"S2 at 010000",
       rec('2', 0x010000, {1, 2}) + "\r\n" + kS9,
       131072,
       {{0x010000, {1, 2}}},
       "131,072",
       "0000000003"},
      {"S2 at 020000",
       rec('2', 0x020000, {3}) + "\r\n" + kS9,
       262144,
       {{0x020000, {3}}},
       "262,144",
       "0000000003"},
      {"S2 at 040000",
       rec('2', 0x040000, {4}) + "\r\n" + kS9,
       524288,
       {{0x040000, {4}}},
       "524,288",
       "0000000004"},
      {"S2 at 050000",
       rec('2', 0x050000, {0x50}) + "\r\n" + kS9,
       524288,
       {{0x050000, {0x50}}},
       "524,288",
       "0000000050"},
      {"S2 at 07FFFF",
       rec('2', 0x07FFFF, {0x70}) + "\r\n" + kS9,
       524288,
       {{0x07FFFF, {0x70}}},
       "524,288",
       "0000000070"},
      {"S2 at 080000",
       rec('2', 0x080000, {5}) + "\r\n" + kS9,
       1048576,
       {{0x080000, {5}}},
       "1,048,576",
       "0000000005"},
      {"S2 at 0FFFFF",
       rec('2', 0x0FFFFF, {6}) + "\r\n" + kS9,
       1048576,
       {{0x0FFFFF, {6}}},
       "1,048,576",
       "0000000006"},
      {"S2 at 100000",
       rec('2', 0x100000, {7}) + "\r\n" + kS9,
       2097152,
       {{0x100000, {7}}},
       "2,097,152",
       "0000000007"},
      {"S2 at 7F0000",
       rec('2', 0x7F0000, {8}) + "\r\n" + kS9,
       8388608,
       {{0x7F0000, {8}}},
       "8,388,608",
       "0000000008"},
      {"S2 at FF0000",
       rec('2', 0xFF0000, {9}) + "\r\n" + kS9,
       16777216,
       {{0xFF0000, {9}}},
       "16,777,216",
       "0000000009"},
      {"S2 without data at 100000",
       rec('2', 0x100000) + "\r\n" + kS9,
       2097152,
       {},
       "2,097,152",
       "0000000000"},
      {"S3 at 00123456",
       rec('3', 0x123456, {0x5A}) + "\r\n" + kS9,
       2097152,
       {{0x123456, {0x5A}}},
       "2,097,152",
       "000000005A"},
      {"S2 across banks 0 and 1",
       rec('2', 0x00FFF8, run(1, 16)) + "\r\n" + kS9,
       131072,
       {{0x00FFF8, run(1, 16)}},
       "131,072",
       "0000000088"},
      {"S2 across banks 1 and 2",
       rec('2', 0x01FFF8, run(1, 16)) + "\r\n" + kS9,
       262144,
       {{0x01FFF8, run(1, 16)}},
       "262,144",
       "0000000088"},
      {"S1 past FFFF",
       rec('1', 0xFFF8, run(1, 16)) + "\r\n" + kS9,
       131072,
       {{0xFFF8, run(1, 16)}},
       "131,072",
       "0000000088"},
      {"S2 up to FFFFFF",
       rec('2', 0xFFFFF0, run(1, 16)) + "\r\n" + kS9,
       16777216,
       {{0xFFFFF0, run(1, 16)}},
       "16,777,216",
       "0000000088"},
      {"S2 then S1 in bank 0",
       rec('2', 0x030010, {1, 2}) + "\r\n" + rec('1', 0x0010, {3, 4}) + "\r\n" + kS9,
       262144,
       {{0x030010, {1, 2}}, {0x0010, {3, 4}}},
       "262,144",
       "000000000A"},
      {"a later record overwrites",
       rec('1', 0, {1, 2, 3}) + "\r\n" + rec('1', 1, {9}) + "\r\n" + kS9,
       65536,
       {{0, {1, 2, 3}}, {1, {9}}},
       "65,536",
       "000000000F"},
      {"text between records and lower-case s",
       "; made by hand\r\ns5030000\r\n\r\n  " + rec('1', 0x20, {1}) + "\n\n\t" +
           rec('1', 0x21, {2}) + "\r" + "-- s9 is no record --\r\n" + kS9,
       65536,
       {{0x20, {1}}, {0x21, {2}}},
       "65,536",
       "0000000003"},
      {"lower-case digits in a record",
       lower + "\r\n" + kS9,
       65536,
       {{0x00AB, {0xAB, 0xCD, 0xEF}}},
       "65,536",
       "0000000267"},
      {"anything after the termination",
       rec('1', 0, {1}) + "\r\nS9030000FC\r\nS5 junk\r\nS9030000FF\r\nS1",
       65536,
       {{0, {1}}},
       "65,536",
       "0000000001"},
      {"headers of any text and address",
       "S0030000FC\r\n" + rec('0', 0x1234, ascii("HDR with any text")) + "\r\n" + kS9,
       65536,
       {},
       "65,536",
       "0000000000"},
      {"S7 termination",
       rec('1', 0, {1}) + "\r\n" + rec('7', 0x12345678),
       65536,
       {{0, {1}}},
       "65,536",
       "0000000001"},
      {"S8 termination",
       rec('1', 0, {1}) + "\r\n" + rec('8', 0x123456),
       65536,
       {{0, {1}}},
       "65,536",
       "0000000001"},
      // Only a line that would be a valid record with 'S' in front is a damaged record.
      {"comments, text after a record, and lines that would be no record are skipped",
       "; S104000000FB\r\n*104000000FA\r\n*1040000\r\n*104000000FB0\r\n*4030000FC\r\n"
       "*904000000FB\r\n" +
           rec('1', 0, {1}) + " ;104000000FB\r\n" + kS9,
       65536,
       {{0, {1}}},
       "65,536",
       "0000000001"},
      {"text after the termination record is never read",
       rec('1', 0, {1}) + "\r\n" + kS9 + ";CRC=12AB34CD\r\n*104000000FB\r\n",
       65536,
       {{0, {1}}},
       "65,536",
       "0000000001"},
      {"a large piece written after smaller ones keeps their order", banks2To63 + kS9, 4194304,
       banks2To63Stores, "4,194,304", "000000087F"},
      {"records back into banks already written out, one of them across two", returning + kS9,
       1048576, returnStores, "1,048,576", "00000002B9"},
      {"a bank claimed after the ones above it", late + kS9, 524288, lateStores, "524,288",
       "0000000024"},
      {"records of 16 and 32 bytes back into banks already written out", fastReturning + kS9,
       1048576, fastStores, "1,048,576", "00000016F0"},
      {"a record across two banks claimed the other way round",
       across + kS9,
       131072,
       {{0x010000, {0x11}}, {0x00FFF8, run(1, 16)}},
       "131,072",
       "0000000099"},
  };
  // With the output written while the records are read and with the output at the end.
  for (bool ahead : {true, false})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) +
                   (ahead ? ", output while reading" : ", output at the end"));
      test::TempFolder dir;
      test::writeFile(dir / "src", c.source);
      ReadRun r(dir.path());
      r.frame.setOutputWhileReading(ahead);
      r.run();
      ASSERT_EQ(r.frame.lastEnding(), RunEnding::Succeeded) << c.what;
      Bytes want(c.size, 0xFF);
      for (const auto& s : c.stores)
        for (size_t k = 0; k < s.bytes.size(); ++k) want[s.address + k] = s.bytes[k];
      EXPECT_TRUE(test::readBytes(dir / "dst") == want) << c.what;
      auto m = r.host.messages();
      ASSERT_EQ(m.size(), 1u) << c.what;
      EXPECT_EQ(m[0].text, std::string("MOT to Bin 変換終了．\r出力データサイズ: ") + c.sizeShown +
                               "Byte\r変換時間: 0:00:00\rトータルサム: " + c.sum)
          << c.what;
      EXPECT_EQ(m[0].title, "Finish!!") << c.what;
      EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"dst", "src"})) << c.what;
    }
}

std::string csum(int n) {
  return "src " + std::to_string(n) + "行目チェックサムエラーです．\r処理を中断します．";
}
std::string badRec(int n) {
  return "src " + std::to_string(n) + "行目に不正な命令レコードがあります．\r処理を中断します．";
}
std::string s3High(int n) {
  return "src " + std::to_string(n) +
         "行目のS3レコードに16Mを超えるアドレスが指定されています．\rZAMは16M以上のファイルを変換で"
         "きません．";
}
std::string pastTop(int n) {
  return "src " + std::to_string(n) +
         "行目のレコードが16Mのアドレス範囲を超えています．\rZAMは16M以上のファイルを変換できません"
         "．";
}
std::string damaged(int n) {
  return "src " + std::to_string(n) + "行目のレコードマークが壊れています．\r処理を中断します．";
}
const std::string kM1 = "src にはエンドレコードがありません．\rファイルを正しく変換できません．";
const std::string kM2 = "src にエンドレコードがありません．\rファイルを変換できません．";

// Records of every length the S2 count allows, decoded in pieces of 16, 8 and single bytes.
TEST(MotToBin, DecodesRecordsOfEveryLength) {
  test::TempFolder dir;
  std::string source;
  Bytes want(65536 * 2, 0xFF);
  for (uint32_t n = 0; n <= 251; ++n) {
    Bytes data = test::randomBytes(n, n);
    source += rec('2', n * 512, data) + "\r\n";
    for (uint32_t k = 0; k < n; ++k) want[n * 512 + k] = data[k];
  }
  test::writeFile(dir / "src", source + kS9);
  ReadRun r(dir.path());
  r.run();
  ASSERT_EQ(r.frame.lastEnding(), RunEnding::Succeeded);
  EXPECT_TRUE(test::readBytes(dir / "dst") == want);
  EXPECT_EQ(r.host.messages()[0].text,
            "MOT to Bin 変換終了．\r出力データサイズ: 131,072Byte\r変換時間: 0:00:00\r"
            "トータルサム: 00003D6807");
}

// A character that is no hex digit fails its record wherever it stands among the data.
TEST(MotToBin, ANonDigitAnywhereInTheDataFailsTheRecord) {
  test::TempFolder dir;
  for (size_t n : {1, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 40}) {
    std::string good = rec('1', 0, test::randomBytes(n, 3));
    for (size_t at = 8; at < 8 + 2 * n; at += (n == 33 ? 1 : 2 * n - 1)) {
      for (char bad : {'G', ':', '\xB0', ' '}) {
        std::string line = good;
        line[at] = bad;
        test::writeFile(dir / "src", line + "\r\n" + kS9);
        ReadRun r(dir.path());
        r.run();
        auto m = r.host.messages();
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].text, csum(1)) << line;
      }
    }
  }
}

TEST(MotToBin, MalformedSourcesEndWithTheirMessageAndNoDestination) {
  const std::string d1 = rec('1', 0, {1, 2, 3}) + "\r\n";
  const std::pair<std::string, std::string> cases[] = {
      {kHead + rec('1', 0, {1, 2, 3}, 1) + "\r\n" + kS9, csum(2)},
      {kHead + rec('1', 0, {1, 2, 3}, -1) + "\r\n" + kS9, csum(2)},
      {rec('0', 0, ascii("x"), 1) + "\r\n" + kS9, csum(1)},
      {d1 + "S9030000FD\r\n", csum(2)},
      {rec('1', 0, {1, 2, 3}).substr(0, 9), csum(1)},          // cut off inside the data
      {d1 + rec('1', 0x10, {1, 2, 3}).substr(0, 3), csum(2)},  // cut off inside the count
      {d1 + "S", csum(2)},                                     // a lone 'S' at the end
      {d1 + "S1", csum(2)},
      {"S1G50000010203F6\r\n" + kS9, csum(1)},  // no hex digit
      {"S1 50000010203F6\r\n" + kS9, csum(1)},
      {kHead + d1 + "S4030000FC\r\n" + kS9, badRec(3)},
      {kHead + d1 + "S5030001FB\r\n" + kS9, badRec(3)},
      {kHead + d1 + "S6030000FC\r\n" + kS9, badRec(3)},
      {"SX\r\n" + kS9, badRec(1)},
      {"S\r\n" + kS9, badRec(1)},
      // A line that is a record but for its 'S': a damaged record, named by its number.
      {"s9030000FC", damaged(1)},
      {"s9030000FC\r\n", damaged(1)},
      {kHead + d1 + "X" + rec('1', 0x10, run(1, 16)).substr(1) + "\r\n" + kS9, damaged(3)},
      {kHead + "; a comment\r\n\r\n5" + rec('2', 0x10000, {7}).substr(1) + "\n" + kS9, damaged(2)},
      {d1 + "\t" + kS9.substr(1), damaged(2)},     // a damaged termination record
      {d1 + "\t" + kS9.substr(1, 9), damaged(2)},  // ... at the very end
      {d1 + "T" + rec('5', 1).substr(1) + "\r\n" + kS9, damaged(2)},  // S5, known with -a
      {rec('1', 0, run(0, 16)) + "\r\nZ" + rec('1', 0x10, run(0, 16)).substr(1) + "\r\n" +
           rec('1', 0x20, run(0, 16)) + "\r\n" + kS9,
       damaged(2)},  // in a run of the fast path's length
      // Hex digits behind a checksum: the record is longer than its count says.
      {rec('1', 0, {1, 2, 3}) + "0\r\n" + kS9, csum(1)},
      {kHead.substr(0, kHead.size() - 2) + "A\r\n" + kS9, csum(1)},
      {d1 + "S9030000FC0\r\n", csum(2)},
      {rec('1', 0, run(0, 16)) + "\r\n" + rec('1', 0x10, run(0, 16)) + "f\r\n" +
           rec('1', 0x20, run(0, 16)) + "\r\n" + kS9,
       csum(2)},
      // The count of a termination record covers its address and checksum, as every record's.
      {d1 + "S9FF000000\r\n", badRec(2)},
      {d1 + "S9040000FB\r\n", badRec(2)},
      {d1 + "S80300000000FC\r\n", badRec(2)},
      {d1 + "S7040000000000FB\r\n", badRec(2)},
      {kHead + rec('3', 0x01000000, {1}) + "\r\n" + kS9, s3High(2)},
      // A common length with more text behind it: read a faster way, told all the same.
      {kHead + rec('3', 0x01000000, run(1, 16)) + "\r\n" + rec('1', 0x40, run(1, 32)) + "\r\n" +
           kS9,
       s3High(2)},
      {kHead + "S30501", s3High(2)},  // told at the address's first byte, before the cut
      {kHead + rec('3', 0xFF000000) + "\r\n" + kS9, s3High(2)},
      {"S1020000FD\r\n" + kS9, badRec(1)},  // a count too small for its address
      {"S100\r\n" + kS9, badRec(1)},
      {d1 + "S2030000FC\r\n" + kS9, badRec(2)},
      {d1 + "S304000000FB\r\n" + kS9, badRec(2)},
      {kHead + rec('2', 0xFFFFF8, run(1, 16)) + "\r\n" + kS9, pastTop(2)},
      {kHead + rec('3', 0x00FFFFFF, {1, 2}) + "\r\n" + kS9, pastTop(2)},
      {kHead + d1, kM2},                      // no termination, a line end after the last record
      {kHead + rec('1', 0, {1, 2, 3}), kM1},  // no termination, no line end
      {"", kM1},
      {"\r\n", kM2},
  };
  for (const auto& [source, message] : cases) {
    test::TempFolder dir;
    test::writeFile(dir / "src", source);
    test::writeFile(dir / "dst", "earlier");
    ReadRun r(dir.path());
    r.run();
    auto m = r.host.messages();
    ASSERT_EQ(m.size(), 1u) << source;
    EXPECT_EQ(m[0].text, message) << source;
    EXPECT_EQ(m[0].title, "Error") << source;
    EXPECT_EQ(m[0].icon, Icon::Error) << source;
    EXPECT_EQ(r.frame.lastEnding(), RunEnding::Failed) << source;
    EXPECT_EQ(test::readFile(dir / "dst"), "earlier") << source;
    EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"dst", "src"})) << source;
    EXPECT_FALSE(r.host.cancelEnabled) << source;
  }
}

// A source of S2 records of 32 bytes, each line 78 characters, behind a 44-character header.
std::string manyRecords(int n) {
  std::string s = rec('0', 0, ascii("Converted by ZAM")) + "\r\n";
  Bytes data = test::randomBytes(32, 1);
  for (int i = 0; i < n; ++i) s += rec('2', 32u * i, data) + "\r\n";
  return s + "S804000000FB\r\n";
}

// A long source of data records of one type and length from address 0 on, behind a header.
std::string longSource(char type, size_t records, unsigned size, const std::string& end = "\r\n") {
  std::string s = kHead;
  for (size_t k = 0; k < records; ++k)
    s += rec(type, static_cast<uint32_t>(k * size), run(static_cast<uint8_t>(k), size)) + end;
  return s;
}

// A record that goes wrong deep inside a long run of plain records (at the first, around the
// ends of the reader's blocks and the 100th records, at the last) gets the same message and
// number as anywhere.
TEST(MotToBin, RecordErrorsDeepInLongSourcesKeepTheirMessageAndNumber) {
  struct Fault {
    const char* what;
    std::function<void(std::string& record)> apply;
    std::function<std::string(int)> message;
  };
  const Fault faults[] = {
      {"the checksum one off", [](std::string& r) { r[r.size() - 3] ^= 1; }, csum},
      {"a letter beyond F among the data", [](std::string& r) { r[14] = 'G'; }, csum},
      {"a blank among the data", [](std::string& r) { r[r.size() - 6] = ' '; }, csum},
      {"a non-digit in the count", [](std::string& r) { r[3] = 'S'; }, csum},
      {"type 5", [](std::string& r) { r[1] = '5'; }, badRec},
      {"a count too small for its address", [](std::string& r) { r.replace(2, 2, "02"); }, badRec},
      {"its 'S' became 'X'", [](std::string& r) { r[0] = 'X'; }, damaged},
      {"a digit after its checksum", [](std::string& r) { r.insert(r.size() - 2, "7"); }, csum},
  };
  for (char type : {'1', '2', '3'}) {
    for (unsigned size : {16u, 32u}) {
      const size_t records = 2500;
      const std::string good = longSource(type, records, size);
      const size_t line = (type - '0' + 1 + size + 2) * 2 + 2 + 2;
      for (size_t k : {size_t{0}, size_t{97}, size_t{98}, size_t{99}, 65536 / line - 1,
                       65536 / line, 65536 / line + 1, records - 1}) {
        for (const auto& f : faults) {
          SCOPED_TRACE(std::string("S") + type + ", " + std::to_string(size) + " bytes, record " +
                       std::to_string(k + 2) + ": " + f.what);
          const size_t at = kHead.size() + k * line;
          std::string record = good.substr(at, line);
          f.apply(record);
          test::TempFolder dir;
          test::writeFile(dir / "src", good.substr(0, at) + record + good.substr(at + line) + kS9);
          ReadRun r(dir.path());
          r.run();
          auto m = r.host.messages();
          ASSERT_EQ(m.size(), 1u);
          EXPECT_EQ(m[0].text, f.message(static_cast<int>(k + 2)));
          EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"src"}));
        }
      }
    }
  }
}

// Long sources of every type, length and kind of line end, and of lower-case digits, convert
// as their records say, and poll at every 100th record with the exact position.
TEST(MotToBin, LongSourcesOfEveryShapeConvertAsTheirRecordsSay) {
  struct Shape {
    const char* what;
    char type;
    unsigned size;
    std::string end;
    bool lower;
    size_t romSize;   // the destination's size
    const char* sum;  // the byte sum as the summary shows it
  };
  const Shape shapes[] = {
      {"S1, 16 bytes", '1', 16, "\r\n", false, 65536, "00007F8000"},
      {"S2, 16 bytes", '2', 16, "\r\n", false, 262144, "0001172B80"},
      {"S3, 16 bytes", '3', 16, "\r\n", false, 262144, "0001172B80"},
      {"S1, 32 bytes", '1', 32, "\r\n", false, 65536, "00007F8000"},
      {"S2, 32 bytes, LF", '2', 32, "\n", false, 524288, "00022E7F00"},
      {"S3, 32 bytes, none", '3', 32, "", false, 524288, "00022E7F00"},
      {"S2, 16 bytes, lower case", '2', 16, "\r\n", true, 262144, "0001172B80"},
      {"S2, 17 bytes", '2', 17, "\r\n", false, 262144, "0001289F8C"},
  };
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.what);
    const size_t records = shape.type == '1' ? 65536 / shape.size : 9000;
    std::string source = longSource(shape.type, records, shape.size, shape.end);
    if (shape.lower)
      std::transform(source.begin() + 1, source.end(), source.begin() + 1, [](char c) {
        return c == 'S' ? c : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      });
    source += kS9;
    Bytes image;
    for (size_t k = 0; k < records; ++k) {
      Bytes d = run(static_cast<uint8_t>(k), shape.size);
      image.insert(image.end(), d.begin(), d.end());
    }
    test::TempFolder dir;
    test::writeFile(dir / "src", source);
    ReadRun r(dir.path());
    r.run();
    ASSERT_EQ(r.frame.lastEnding(), RunEnding::Succeeded);
    image.resize(shape.romSize, 0xFF);
    EXPECT_TRUE(test::readBytes(dir / "dst") == image);
    EXPECT_NE(r.host.messages()[0].text.find(std::string("トータルサム: ") + shape.sum),
              std::string::npos);
    std::vector<double> want{0};
    size_t at = 0;
    for (size_t n = 1;; ++n) {
      at = source.find('S', at);
      if (at == std::string::npos) break;
      ++at;
      if (n % 100 == 0) want.push_back(static_cast<double>(at / 65536));
    }
    want.push_back(r.host.maximum);
    want.push_back(0);
    EXPECT_EQ(r.host.values(), want);
  }
}

// Sources of random records: runs in address order through a few dozen banks, records across two
// banks, records without data, and records back into banks written out long before (whose
// memory has gone to later banks), under a random base, fill and ROM size. The output is the
// image the records describe, whether it is written while the records are read or at the end.
TEST(MotToBin, RandomSourcesGiveTheImageTheirRecordsDescribe) {
  std::mt19937 random(20261220);
  const auto below = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
  for (int round = 0; round < 12; ++round) {
    ConversionSettings settings;
    if (below(3) == 0) settings.base = below(4) << 16;
    if (below(2) == 0) settings.fill = static_cast<uint8_t>(below(256));
    const uint32_t banks = 12 + below(28);
    if (below(3) == 0) settings.romSize = uint64_t{banks} * 65536 - below(2) * 0x800;
    const uint32_t limit =
        settings.romSize != 0 ? static_cast<uint32_t>(settings.romSize) : uint32_t{1} << 24;
    // Every byte no record sets is the fill: banks that no record claims are filled too.
    Bytes image(limit, settings.fill);
    uint32_t top = 0;  // the highest bank claimed
    std::string source = kHead;
    const auto add = [&](uint32_t start, unsigned n) {
      if (uint64_t{start} + n > limit) return;
      const uint32_t address = settings.base + start;
      const Bytes data = test::randomBytes(n, random());
      const char type = address + n <= 0x10000 && below(2) == 0     ? '1'
                        : address + n <= 0x1000000 && below(2) == 0 ? '2'
                                                                    : '3';
      source += rec(type, address, data) + "\r\n";
      std::copy(data.begin(), data.end(), image.begin() + start);
      top = std::max(top, (start + (n > 0 ? n - 1 : 0)) >> 16);
    };
    const auto length = [&] {
      const uint32_t k = below(10);
      return k < 4 ? 16u : k < 7 ? 32u : k < 8 ? 0u : below(40);
    };
    for (uint32_t b = 0; b < banks; ++b) {
      uint32_t at = b * 65536 + below(60000);
      for (uint32_t k = below(40); k > 0; --k) {
        const unsigned n = length();
        add(at, n);
        at += n;
      }
      const unsigned n = 1 + below(32);
      switch (below(4)) {
        case 0:  // across this bank and the next
          add((b + 1) * 65536 - 1 - below(n), n);
          break;
        case 1:  // back into an earlier bank, now and then across two
          add(below(b + 1) * 65536 + (below(2) ? below(65536 - n) : 65536 - 1 - below(n)), n);
          break;
      }
    }
    source += kS9;
    image.resize(settings.romSize != 0 ? settings.romSize : romSize(top));
    for (bool ahead : {true, false}) {
      SCOPED_TRACE("round " + std::to_string(round) +
                   (ahead ? ", output while reading" : ", output at the end"));
      test::TempFolder dir;
      test::writeFile(dir / "src", source);
      ReadRun r(dir.path());
      r.request.settings = settings;
      r.frame.setOutputWhileReading(ahead);
      ASSERT_EQ(r.run(), RunEnding::Succeeded) << r.onlyMessage();
      EXPECT_TRUE(test::readBytes(dir / "dst") == image);
    }
  }
}

TEST(MotToBin, PollsAtEvery100thRecordWithTheSourceConsumed) {
  test::TempFolder dir;
  std::string source = manyRecords(3000);
  test::writeFile(dir / "src", source);
  ReadRun r(dir.path());
  r.run();
  ASSERT_EQ(r.frame.lastEnding(), RunEnding::Succeeded);
  EXPECT_EQ(r.host.maximum, static_cast<double>(source.size() / 65536));
  std::vector<double> want{0};  // the start of the run
  for (int k = 100; k <= 3002; k += 100) want.push_back((44 + (k - 2) * 78 + 1) / 65536);
  want.push_back(r.host.maximum);  // the summary
  want.push_back(0);
  EXPECT_EQ(r.host.values(), want);
  EXPECT_EQ(r.host.count(HostCall::Pump), 30);
}

TEST(MotToBin, CancelIsSeenAtTheNext100thRecord) {
  for (int pump : {0, 1}) {
    test::TempFolder dir;
    test::writeFile(dir / "src", manyRecords(250));
    test::writeFile(dir / "dst", "earlier");
    ReadRun r(dir.path());
    r.host.onPump = [&](int i) {
      if (i == pump) r.frame.cancel();
    };
    r.run();
    EXPECT_EQ(r.frame.lastEnding(), RunEnding::Canceled);
    auto m = r.host.messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].text, "変換中止します．\r経過時間 0:00:00");
    EXPECT_EQ(m[0].title, "Canceled");
    EXPECT_EQ(r.frame.state().recordNumber, 100 * (pump + 1));
    EXPECT_EQ(test::readFile(dir / "dst"), "earlier");
    EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"dst", "src"}));
    EXPECT_EQ(r.host.value, 0);
  }
}

TEST(MotToBin, FewerThan100RecordsNeverPump) {
  test::TempFolder dir;
  test::writeFile(dir / "src", manyRecords(97));  // 99 records with header and termination
  ReadRun r(dir.path());
  r.host.onPump = [&](int) { r.frame.cancel(); };
  r.run();
  EXPECT_EQ(r.frame.lastEnding(), RunEnding::Succeeded);
  EXPECT_EQ(r.host.count(HostCall::Pump), 0);
}

TEST(MotToBin, MissingSourceClosesOnlyAndDeletesNothing) {
  test::TempFolder dir;
  test::writeFile(dir / "dst", "earlier");
  ReadRun r(dir.path());
  r.host.cancelEnabled = true;
  r.run();
  auto m = r.host.messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].text, "入力ファイルがありません");
  EXPECT_TRUE(r.host.cancelEnabled);
  EXPECT_EQ(test::readFile(dir / "dst"), "earlier");
}

// Runs `source` with the output written while the records are read, under the faults that
// `fault` sets: the messages shown. The earlier destination stays, and nothing is left beside it.
std::vector<HostCall> failedRunMessages(const std::string& source,
                                        const std::function<void(test::Faults&)>& fault) {
  test::TempFolder dir;
  test::writeFile(dir / "src", source);
  test::writeFile(dir / "dst", "earlier");
  ReadRun r(dir.path());
  r.frame.setOutputWhileReading(true);
  test::FailingFileSystem files;
  r.frame.slots().setFileSystem(files);
  fault(files.faults);
  r.run();
  EXPECT_EQ(test::readFile(dir / "dst"), "earlier");
  EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"dst", "src"}));
  return r.host.messages();
}

// A write that fails while the records are read is told where the output is written, after
// the last record: an error in a record after it is the run's message, as it would be if
// nothing had been written before.
TEST(MotToBin, AFailedWriteAheadGivesWayToALaterRecordsError) {
  std::string source = manyRecords(40000);                  // a 2 MiB image
  source.insert(source.size() - 14, "S1050000FF0000\r\n");  // a bad checksum before the end
  auto m = failedRunMessages(source, [](test::Faults& f) { f.writeAt = 65536; });
  ASSERT_EQ(m.size(), 1u);
  EXPECT_NE(m[0].text.find("チェックサムエラーです．"), std::string::npos) << m[0].text;
}

// A bank written out while reading, its memory since given to another, and come back to by a
// later record: it is read back from the destination and written again at the end. A failure of
// either is the destination's write error.
TEST(MotToBin, AFailedReadBackOrRewriteOfABankIsAWriteError) {
  std::string source = manyRecords(40000);  // banks 0 to 17 written out while reading
  source.insert(source.size() - 14, rec('2', 0x10, {0x5A}) + "\r\n");
  for (bool readBack : {true, false}) {
    auto m = failedRunMessages(source, [&](test::Faults& f) {
      if (readBack)
        f.destReadBack = 0;
      else
        f.destRewrite = 0;
    });
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].text,
              "dst の書き込み中にエラーが発生しました．\r変換後ファイルは変更されていません．");
  }
}

TEST(MotToBin, ReadAndWriteFailuresLeaveNoDestination) {
  for (bool readFault : {true, false}) {
    // About 3 MiB of text, a 2 MiB image.
    auto m = failedRunMessages(manyRecords(40000), [&](test::Faults& f) {
      if (readFault)
        f.readAt = 1 << 20;
      else
        f.writeAt = 1 << 20;
    });
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].text, readFault ? "src の読み込み中にエラーが発生しました．\r処理を中断します．"
                                   : "dst の書き込み中にエラーが発生しました．\r"
                                     "変換後ファイルは変更されていません．");
  }
}

}  // namespace
}  // namespace zam
