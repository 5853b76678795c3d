/*
 * Runs binary to Intel HEX conversions in temporary folders and checks the text written, the
 * progress, the message boxes and what is left in the folder. Tests of plain output go through
 * convert, which writes the source, runs a Harness and hands back the destination; shape then
 * shrinks a long text to a line that can be compared. Tests of cancelling and of refusal build
 * their own Harness, because convert expects success and they need an earlier destination or a
 * pump callback in place first. The last test gives the output to external tools and compares
 * their binary with the source.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "support/files.h"
#include "support/run.h"

namespace zam {
namespace {

using test::Harness;
using test::HostCall;

// Runs BinToHex on `bytes` in the folder and returns the destination's text.
std::string convert(const test::TempFolder& dir, const std::vector<uint8_t>& bytes,
                    Harness* keep = nullptr) {
  // The source is written here, so a Harness passed in keep may be made before src.bin exists. It
  // must be made for this folder with the names src.bin and out.hex, or the text read back below
  // is not its output.
  test::writeFile(dir / "src.bin", bytes);
  Harness local(dir.path(), "src.bin", "out.hex", Target::IntelHex);
  Harness& h = keep ? *keep : local;
  h.convert();
  // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function that
  // returns a string cannot do.
  EXPECT_EQ(h.frame.lastEnding(), RunEnding::Succeeded);
  return test::readFile(dir / "out.hex");
}

// The records of an Intel HEX text, in a short form: address records as "02:1000" or
// "04:0010", runs of full data records as "32x2048", other data records as "n@addr".
std::string shape(const std::string& text) {
  // A line is ':', length (2 digits), address (4), type (2), data and checksum, hence the offsets
  // 1, 3, 7 and 9 below. Addresses and data of full records do not reach the result, so a test
  // that needs them compares the text itself.
  std::istringstream in(text);
  std::string line, out;
  int full = 0;
  auto flush = [&] {
    if (full) out += "32x" + std::to_string(full) + " ";
    full = 0;
  };
  while (std::getline(in, line)) {
    EXPECT_EQ(line.back(), '\r');
    line.pop_back();
    std::string type = line.substr(7, 2);
    // Hex 20 is 32 data bytes. Such a record is counted, not written out, so 65,536 bytes give
    // "32x2048" instead of 2,048 items.
    if (type == "00" && line.substr(1, 2) == "20") {
      ++full;
      continue;
    }
    // The run goes out before the record that ends it, which keeps the order of the text. The end
    // record flushes the last run, so nothing is flushed after the loop.
    flush();
    if (type == "00")
      out +=
          std::to_string(std::stoi(line.substr(1, 2), nullptr, 16)) + "@" + line.substr(3, 4) + " ";
    else if (type == "01")
      out += "EOF";
    else
      out += type + ":" + line.substr(9, 4) + " ";
  }
  return out;
}

// 33 bytes are the least that give a full record and a following one. The checksum is the two's
// complement of the byte sum: for the last data record 01+00+20+00+20 is 41, and 100-41 gives BF.
TEST(BinToHex, WritesTheRecordsOfASmallSourceExactly) {
  test::TempFolder dir;
  std::vector<uint8_t> bytes(33);
  for (int i = 0; i < 33; ++i) bytes[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(convert(dir, bytes),
            ":020000020000FC\r\n"
            ":20000000000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1FF0\r\n"
            ":0100200020BF\r\n"
            ":00000001FF\r\n");
}

TEST(BinToHex, LaysOutSectionsAndMebibytes) {
  // A type-02 value counts 16-byte paragraphs, so 02:1000 starts the second 64 KiB. The sizes sit
  // on both sides of each limit: 1,048,575 bytes end in 31@FFE0 (2047 x 32 = FFE0) with no type-04
  // record, while one byte more puts 04:0000 in front.
  const std::pair<size_t, std::string> cases[] = {
      {0, "EOF"},
      {1, "02:0000 1@0000 EOF"},
      {31, "02:0000 31@0000 EOF"},
      {32, "02:0000 32x1 EOF"},
      {65536, "02:0000 32x2048 EOF"},
      {65537, "02:0000 32x2048 02:1000 1@0000 EOF"},
      {1048575,
       "02:0000 32x2048 02:1000 32x2048 02:2000 32x2048 02:3000 32x2048 02:4000 32x2048 02:5000 "
       "32x2048 02:6000 32x2048 02:7000 32x2048 02:8000 32x2048 02:9000 32x2048 02:A000 32x2048 "
       "02:B000 32x2048 02:C000 32x2048 02:D000 32x2048 02:E000 32x2048 02:F000 32x2047 31@FFE0 "
       "EOF"},
      {1048576,
       "04:0000 02:0000 32x2048 02:1000 32x2048 02:2000 32x2048 02:3000 32x2048 02:4000 32x2048 "
       "02:5000 32x2048 02:6000 32x2048 02:7000 32x2048 02:8000 32x2048 02:9000 32x2048 02:A000 "
       "32x2048 02:B000 32x2048 02:C000 32x2048 02:D000 32x2048 02:E000 32x2048 02:F000 32x2048 "
       "EOF"},
      {1048577,
       "04:0000 02:0000 32x2048 02:1000 32x2048 02:2000 32x2048 02:3000 32x2048 02:4000 32x2048 "
       "02:5000 32x2048 02:6000 32x2048 02:7000 32x2048 02:8000 32x2048 02:9000 32x2048 02:A000 "
       "32x2048 02:B000 32x2048 02:C000 32x2048 02:D000 32x2048 02:E000 32x2048 02:F000 32x2048 "
       "04:0010 02:0000 1@0000 EOF"},
  };
  for (const auto& [size, want] : cases) {
    SCOPED_TRACE("size " + std::to_string(size));
    test::TempFolder dir;
    EXPECT_EQ(shape(convert(dir, test::randomBytes(size, 5))), want) << size;
  }
  test::TempFolder dir;
  // Past the first MiB the type-02 values start again at 0000: 65,536 bytes follow 04:0010 02:0000
  // and the last 5 stand behind 02:1000.
  std::string s = shape(convert(dir, test::randomBytes(1048576 + 65536 + 5, 6)));
  EXPECT_EQ(s.substr(0, 16), "04:0000 02:0000 ");
  EXPECT_NE(s.find("02:F000 32x2048 04:0010 02:0000 32x2048 02:1000 5@0000 EOF"),
            std::string::npos);
}

TEST(BinToHex, ProgressPumpsAndSummary) {
  test::TempFolder dir;
  Harness h(dir.path(), "src.bin", "out.hex", Target::IntelHex);
  // 131,082 bytes make three passes of up to 64 KiB, the last with 10 bytes, so the bar runs to 3
  // and then back to 0.
  convert(dir, test::randomBytes(2 * 65536 + 10, 8), &h);
  EXPECT_EQ(h.host.values(), (std::vector<double>{0, 1, 2, 3, 0}));
  // Convert's pump, the pump after the names, one per pass (3) and the summary's.
  EXPECT_EQ(h.host.count(HostCall::Pump), 6);
  EXPECT_EQ(h.host.maximum, 3);
  auto m = h.host.messages();
  ASSERT_EQ(m.size(), 1u);
  // The inner find gives the first CR and the outer one the second, so the comparison stops after
  // the size line.
  EXPECT_EQ(m[0].text.substr(0, m[0].text.find('\r', m[0].text.find('\r') + 1)),
            "Bin to HEX 変換終了．\rデータサイズ: 131,082Byte");
}

TEST(BinToHex, CancelInTheFirstPassKeepsTheEarlierDestination) {
  test::TempFolder dir;
  test::writeFile(dir / "src.bin", test::randomBytes(4 * 65536, 9));
  test::writeFile(dir / "out.hex", "earlier");
  Harness h(dir.path(), "src.bin", "out.hex", Target::IntelHex);
  double now = 0;
  // Each reading of the clock adds 61 seconds. The 0:01:01 expected below therefore means one step
  // between the run's start and its cancellation; one more reading in between would show 0:02:02.
  h.frame.setClock([&] { return now += 61; });
  h.host.onPump = [&](int i) {
    if (i == 2) cancel(h.frame);  // Convert's pump, the start's, then pass 0's
  };
  h.convert();
  EXPECT_EQ(h.onlyMessage(), "変換中止します．\r経過時間 0:01:01");
  EXPECT_EQ(h.host.messages()[0].title, "Canceled");
  EXPECT_EQ(h.frame.lastEnding(), RunEnding::Canceled);
  EXPECT_FALSE(h.host.cancelEnabled);
  EXPECT_FALSE(h.host.convertEnabled);
  EXPECT_EQ(test::readFile(dir / "out.hex"), "earlier");
  // No temporary output may be left beside the two files.
  EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"out.hex", "src.bin"}));
}

// The last pass tests no cancel, but a cancel that it delivers is honoured before the
// destination is replaced: it is never lost.
TEST(BinToHex, CancelInTheLastPassEndsTheRunBeforeTheDestinationIsReplaced) {
  test::TempFolder dir;
  // 65,546 is 65,536 + 10, so pass 1 is short and the last one. Pumps count from 0, which makes
  // pump 3 the one in that pass.
  test::writeFile(dir / "src.bin", test::randomBytes(65546, 10));
  test::writeFile(dir / "out.hex", "earlier");
  Harness h(dir.path(), "src.bin", "out.hex", Target::IntelHex);
  h.host.onPump = [&](int i) {
    if (i == 3) cancel(h.frame);  // the pump of pass 1, the last of a 65,546-byte source
  };
  h.convert();
  EXPECT_EQ(h.host.messages().at(0).title, "Canceled");
  EXPECT_EQ(h.frame.lastEnding(), RunEnding::Canceled);
  EXPECT_EQ(h.host.count(HostCall::Pump), 4) << "no pump of the summary";
  EXPECT_EQ(test::readFile(dir / "out.hex"), "earlier");
  EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"out.hex", "src.bin"}));
}

TEST(BinToHex, ReplacesALongerEarlierDestinationWhole) {
  test::TempFolder dir;
  // The new text is only 45 characters, so a destination written over in place would keep a tail
  // of x and fail the comparison.
  test::writeFile(dir / "out.hex", std::string(100000, 'x'));
  EXPECT_EQ(convert(dir, {0xAB}), ":020000020000FC\r\n:01000000AB54\r\n:00000001FF\r\n");
}

TEST(BinToHex, RefusesASourceBeyondFourGiB) {
  test::TempFolder dir;
  test::writeFile(dir / "big.bin", "");
  std::filesystem::resize_file(dir / "big.bin", (uint64_t{1} << 32) + 1);  // sparse where it can
  test::writeFile(dir / "big.hex", "earlier");
  Harness h(dir.path(), "big.bin", "big.hex", Target::IntelHex);
  h.convert();
  EXPECT_EQ(
      h.onlyMessage(),
      "big.binのサイズが4Gを超えています．\rZAMは4Gを超えるIntel HEX変換に対応していません．");
  EXPECT_EQ(test::readFile(dir / "big.hex"), "earlier");
  EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"big.bin", "big.hex"}));
}

// What we write reads back byte for byte in GNU objcopy, and below 1 MiB in srec_cat (which
// reads a type-02 record after a type-04 one as replacing the linear base, not adding to it).
TEST(BinToHexInterop, PeersReadItBack) {
  // One missing tool skips the whole test, since GTEST_SKIP returns from it.
  for (auto [path, name] : {std::pair{ZAM_OBJCOPY, "objcopy"}, {ZAM_SREC_CAT, "srec_cat"}})
    if (std::string why = test::peerAbsence(path, name); !why.empty()) GTEST_SKIP() << why;
  for (size_t size : {1, 31, 32, 33, 65535, 65536, 65537, 200000, 1048576 + 1}) {
    SCOPED_TRACE("size " + std::to_string(size));
    test::TempFolder dir;
    // The size is the seed too, so a failing size gives the same bytes on the next run.
    auto bytes = test::randomBytes(size, static_cast<uint32_t>(size));
    convert(dir, bytes);
    ASSERT_EQ(test::runProgram({ZAM_OBJCOPY, "-I", "ihex", "-O", "binary", "out.hex", "o.bin"}, "",
                               "", dir.path()),
              0);
    EXPECT_EQ(test::readBytes(dir / "o.bin"), bytes) << "objcopy, " << size;
    if (size >= 1048576) continue;
    ASSERT_EQ(test::runProgram({ZAM_SREC_CAT, "out.hex", "-intel", "-o", "s.bin", "-binary"}, "",
                               "", dir.path()),
              0);
    EXPECT_EQ(test::readBytes(dir / "s.bin"), bytes) << "srec_cat, " << size;
  }
}

}  // namespace
}  // namespace zam
