/*
 * Checks binary to Motorola S conversions against a second formatter in this file, against literal
 * records and against sizes worked out by hand. The tests put "src" in a temporary folder, run a
 * MotRun that writes "dst", and then read the file, the recorded host and the frame's state. Hooks
 * have to be in place before run: a pump callback to cancel at a chosen poll, or a file system
 * that fails at a chosen offset. Runs that do not succeed must leave an earlier "dst" and the
 * folder's listing as they were.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "core/run_frame.h"
#include "srec/bin_to_mot.h"
#include "support/failing_file_system.h"
#include "support/files.h"
#include "support/recording_host.h"
#include "support/run.h"
#include "support/srec_records.h"

namespace zam {
namespace {
namespace fs = std::filesystem;
using test::HostCall;

// With CR LF the header is 44 characters and the end record 14; the file size expected for the
// largest source counts on both.
constexpr char kHeader[] = "S0130000436F6E766572746564206279205A414D3F\r\n";
constexpr char kEnd[] = "S804000000FB\r\n";

// A run of BinToMot on the file "src" (already written) into "dst" in the folder.
using MotRun = test::RunOf<kBinToMot>;

// An S2 record written independently of the converter: count, address, data, checksum, CR LF.
std::string s2(uint32_t address, const uint8_t* data, size_t n) {
  return test::srecRecord('2', address, std::vector<uint8_t>(data, data + n)) + "\r\n";
}

// Builds the whole expected file: header, one S2 record for each 32 bytes, a shorter one for the
// rest, then the end record. An empty source skips the loop and gives header and end record alone.
std::string expectedText(const std::vector<uint8_t>& src) {
  std::string out = kHeader;
  for (size_t at = 0; at < src.size(); at += 32)
    out += s2(static_cast<uint32_t>(at), src.data() + at, std::min<size_t>(32, src.size() - at));
  return out + kEnd;
}

// getline drops only the LF, so each line keeps its CR and an expected line has to end in "\r".
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The time is fixed at 0:00:00, so this fits runs whose clock shows less than a second. Size and
// sum are passed as text because their form is under test too.
std::string summary(const std::string& size, const std::string& sum) {
  return "Bin to Mot 変換終了．\rデータサイズ: " + size +
         "Byte\r変換時間: 0:00:00\rトータルサム: " + sum;
}

TEST(BinToMot, WritesTheRecordsOfTheseSources) {
  // Bytes 0 to 31 are 0x11 and bytes 32 to 39 count from 0 to 7, so the second record shows both
  // its address and its byte order.
  std::vector<uint8_t> forty(40, 0x11);
  for (int k = 0; k < 8; ++k) forty[32 + k] = static_cast<uint8_t>(k);
  const std::string ff(64, 'F'), zeros(64, '0');
  struct Case {
    const char* what;
    std::vector<uint8_t> source;
    std::string text;  // the whole file; empty: compare with the independent formatter
  } cases[] = {
      {"empty", {}, std::string(kHeader) + kEnd},
      {"32 x FF", std::vector<uint8_t>(32, 0xFF), kHeader + ("S224000000" + ff + "FB\r\n") + kEnd},
      {"32 x 00", std::vector<uint8_t>(32, 0x00),
       kHeader + ("S224000000" + zeros + "DB\r\n") + kEnd},
      {"33 bytes", std::vector<uint8_t>(33, 0xFF),
       kHeader + ("S224000000" + ff + "FB\r\n") + "S205000020FFDB\r\n" + kEnd},
      {"40 bytes", forty, ""},
      {"random 1000", test::randomBytes(1000, 7), ""},
      {"every byte value",
       [] {
         std::vector<uint8_t> v(256);
         for (int i = 0; i < 256; ++i) v[i] = static_cast<uint8_t>(i);
         return v;
       }(),
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempFolder dir;
    test::writeFile(dir / "src", c.source);
    MotRun r(dir.path());
    r.run();
    std::string got = test::readFile(dir / "dst");
    EXPECT_EQ(got, c.text.empty() ? expectedText(c.source) : c.text) << c.what;
    EXPECT_EQ(r.frame.lastEnding(), RunEnding::Succeeded) << c.what;
  }
  // The final record of the 40-byte source, as given for it.
  test::TempFolder dir;
  test::writeFile(dir / "src", forty);
  MotRun r(dir.path());
  r.run();
  EXPECT_EQ(lines(test::readFile(dir / "dst"))[2], "S20C0000200001020304050607B7\r");
}

TEST(BinToMot, EmptySourceSummaryHasNoSizeAndAZeroSum) {
  test::TempFolder dir;
  test::writeFile(dir / "src", "");
  MotRun r(dir.path());
  r.run();
  auto m = r.host.messages();
  ASSERT_EQ(m.size(), 1u);
  // The size of an empty source is shown as nothing at all, not as "0", while the sum keeps its
  // ten digits.
  EXPECT_EQ(m[0].text, summary("", "0000000000"));
  EXPECT_EQ(m[0].title, "Finish!!");
  EXPECT_EQ(m[0].icon, Icon::Information);
}

TEST(BinToMot, AddressesCountInBlocksOf32) {
  test::TempFolder dir;
  auto src = test::randomBytes(65600, 3);
  test::writeFile(dir / "src", src);
  MotRun r(dir.path());
  r.run();
  auto l = lines(test::readFile(dir / "dst"));
  ASSERT_EQ(l.size(), 1 + 2050 + 1u);
  EXPECT_EQ(l[1 + 2048 / 32].substr(0, 10), "S224000800");
  EXPECT_EQ(l[1 + 65536 / 32].substr(0, 10), "S224010000");
  EXPECT_EQ(l[2050].substr(0, 10), "S224010020");
  EXPECT_EQ(test::readFile(dir / "dst"), expectedText(src));
}

// The poll point: the progress value in 4 KiB units, a pump and foldSum every 128 records.
TEST(BinToMot, PollsEvery128RecordsAndFillsTheBarAtTheEnd) {
  test::TempFolder dir;
  // 12,293 bytes round up to a maximum of 4. The polls come before records 0, 128 and 256 and show
  // 0, 1 and 2; the 5-byte record at the end has no poll, so the bar goes from 2 straight to 4.
  std::vector<uint8_t> src(3 * 4096 + 5, 0xFF);
  test::writeFile(dir / "src", src);
  MotRun r(dir.path());
  r.run();
  EXPECT_EQ(r.host.maximum, 4);
  EXPECT_EQ(r.host.values(), (std::vector<double>{0, 1, 2, 4, 0}));
  EXPECT_EQ(r.host.count(HostCall::Pump), 1 + 3 + 1);  // names, three polls, summary
  std::string sum = "00002FD4FB";                      // 12,293 x 0xFF
  EXPECT_EQ(r.host.messages().back().text, summary("12,293", sum));
}

TEST(BinToMot, LargestSourceConverts) {
  test::TempFolder dir;
  test::writeFile(dir / "src", "");
  // One byte below 16 MiB: 524,287 full records of 78 characters with CR LF, then one of 31 bytes
  // with 76.
  fs::resize_file(dir / "src", 16777215);  // zeros
  MotRun r(dir.path());
  r.run();
  ASSERT_EQ(r.frame.lastEnding(), RunEnding::Succeeded);
  EXPECT_EQ(r.host.maximum, 4096);
  std::string text = test::readFile(dir / "dst");
  EXPECT_EQ(text.size(), 44 + 524287 * 78 + (14 + 62) + 14);
  // The start of the last data record, counted back from the end: 14 for the end record and 76 for
  // itself. Its address is 524,287 x 32 = FFFFE0, and the record 78 characters earlier has FFFFC0.
  size_t last = text.size() - 14 - 76;
  EXPECT_EQ(text.substr(last - 78, 10), "S224FFFFC0");
  EXPECT_EQ(text.substr(last, 10), "S223FFFFE0");
  EXPECT_EQ(text.substr(last + 10, 62), std::string(62, '0'));
  EXPECT_EQ(r.host.messages().back().text, summary("16,777,215", "0000000000"));
}

TEST(BinToMot, RefusesSixteenMiBAndLeavesAnEarlierDestination) {
  test::TempFolder dir;
  test::writeFile(dir / "big.bin", "");
  fs::resize_file(dir / "big.bin", 16777216);
  test::writeFile(dir / "dst", "earlier");
  MotRun r(dir.path(), "big.bin");
  // A request set beforehand shows how early the refusal comes: the run must end before anything
  // resets this code, as checked below.
  r.frame.state().cancelCode = CancelCode::Requested;
  r.run();
  auto m = r.host.messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(
      m[0].text,
      "big.binのサイズが16Mを超えています．\rZAMは16M以上のMotolora S変換に対応していません．");
  EXPECT_EQ(m[0].title, "Error");
  EXPECT_EQ(m[0].icon, Icon::Error);
  EXPECT_EQ(r.host.count(HostCall::SetMax), 0) << "the refusal comes before the progress maximum";
  EXPECT_EQ(r.frame.state().cancelCode, CancelCode::Requested);
  EXPECT_EQ(test::readFile(dir / "dst"), "earlier");
  EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"big.bin", "dst"}));
}

TEST(BinToMot, CancelEndsBeforeTheNextFullRecord) {
  // Pump 1 cancels before the first record and pump 2 after 128 of them, so the source must stand
  // at 0 and at 4096.
  for (int pump : {1, 2}) {  // pump 0 follows the names; pump k >= 1 precedes record 128 (k-1)
    test::TempFolder dir;
    test::writeFile(dir / "src", test::randomBytes(3 * 4096, 5));
    test::writeFile(dir / "dst", "earlier");
    MotRun r(dir.path());
    r.host.onPump = [&](int i) {
      if (i == pump) r.frame.cancel();
    };
    r.run();
    EXPECT_EQ(r.frame.lastEnding(), RunEnding::Canceled);
    auto m = r.host.messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].text, "変換中止します．\r経過時間 0:00:00");
    EXPECT_EQ(m[0].title, "Canceled");
    EXPECT_EQ(r.frame.source().position(), static_cast<uint64_t>(4096 * (pump - 1)))
        << "no record after the poll that saw the request";
    EXPECT_EQ(test::readFile(dir / "dst"), "earlier");
    EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"dst", "src"}));
    EXPECT_FALSE(r.host.cancelEnabled);
    EXPECT_EQ(r.host.value, 0);
  }
}

TEST(BinToMot, ReadAndWriteFailuresLeaveNoDestination) {
  for (bool readFault : {true, false}) {
    test::TempFolder dir;
    // 2 MiB of source give about 4.9 MiB of text, so the read fault at 1 MiB and the write fault
    // at 3 MiB both strike in the middle of the run.
    test::writeFile(dir / "src", test::randomBytes(2 << 20, 9));
    test::writeFile(dir / "dst", "earlier");
    MotRun r(dir.path());
    test::FailingFileSystem files;
    r.frame.slots().setFileSystem(files);
    if (readFault)
      files.faults.readAt = 1 << 20;
    else
      files.faults.writeAt = 3 << 20;
    r.run();
    auto m = r.host.messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].text, readFault ? "src の読み込み中にエラーが発生しました．\r処理を中断します．"
                                   : "dst の書き込み中にエラーが発生しました．\r"
                                     "変換後ファイルは変更されていません．");
    EXPECT_EQ(test::readFile(dir / "dst"), "earlier");
    EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"dst", "src"}));
  }
}

}  // namespace
}  // namespace zam
