#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "core/detect.h"
#include "core/file_slots.h"
#include "core/naming.h"
#include "support/failing_file_system.h"
#include "support/files.h"

namespace zam {
namespace {

// What the detection makes of a source: its format, and for a text source whose first record
// fails, that record's number and whether its type or count is what fails it.
struct Want {
  SourceFormat format;
  int32_t failed = 0;
  bool badType = false;
  Want(SourceFormat f, int32_t record = 0, bool type = false)
      : format(f), failed(record), badType(type) {}
};

void expectDetected(const Detection& d, const Want& want) {
  EXPECT_TRUE(d.readable);
  EXPECT_EQ(d.format, want.format);
  EXPECT_EQ(d.firstRecordFails, want.failed != 0);
  if (want.failed != 0) {
    EXPECT_EQ(d.failedRecord, want.failed);
    EXPECT_EQ(d.failedType, want.badType);
  }
}

constexpr auto kHex = SourceFormat::IntelHex;
constexpr auto kMot = SourceFormat::MotorolaS;

TEST(Detect, RecognisesTheFirstRecord) {
  const std::pair<std::string, Want> cases[] = {
      {"", SourceFormat::Binary},
      {":00000001FF", SourceFormat::IntelHex},
      {":00000001ff\r\n", SourceFormat::IntelHex},
      {"\r\n  :020000020000FC\r\n", SourceFormat::IntelHex},
      {"xyz\xff\x01:00000001FF", SourceFormat::IntelHex},  // bytes outside '0'..'F' are skipped
      {":", SourceFormat::Binary},                         // cut off: not taken as a zero record
      {":\x80\x81", SourceFormat::Binary},
      {":0G000001FF", SourceFormat::Binary},  // no record's count behind the ':'
      // Plain text with a line that begins with a record is text, whatever stands before that
      // line; when its first record fails, that record's error is told. The reader counts every
      // mark as a record, those in the text before it too.
      {":00000001FE", {kHex, 1}},      // wrong checksum
      {"VER 1\r\n:00000001FF", kHex},  // a digit before the first record
      {";comment\r\n:00000001FF", kHex},
      {"; made by: hand\r\n:00000001FE\r\n", {kHex, 2}},
      {"VER 1\r\n\r\n:1000000000\r\n", {kHex, 1}},        // cut off by its line end
      {"S00600004844521C\r\nS9030000FC\r\n", {kMot, 1}},  // a damaged header
      {"Sample\r\nS9030000FD", {kMot, 2}},
      {"1 ROM\r\nS5030000FC", {kMot, 1, true}},  // no reader takes S5 without its setting
      {"S4030000FC", {kMot, 1, true}},
      {"S9FF000000", {kMot, 1, true}},                    // an end record's count is fixed
      {"S102000000", {kMot, 1, true}},                    // a count too small for the address
      {"text\r\n:00000001FE\r\nS804000000FB\r\n", kMot},  // the line that passes decides
      {"text\r\nS804000000FB\r\n:00000001FE\r\n", kMot},
      {"text\r\n:00000001FF\r\nS804000000FC\r\n", kHex},
      {"text\r\nS804000000FC\r\n:00000001FE\r\n", {kMot, 1}},  // neither: the earlier line's
      {"text\r\n:00000001FE\r\nS804000000FC\r\n", {kHex, 1}},
      {"\ttabs and blanks ~\r\n:00000001FE", {kHex, 1}},
      // Not text: a byte that is no plain text, a record mark that begins no line, no record.
      {"\x01\r\n:00000001FE", SourceFormat::Binary},
      {"VER 1\x7f\r\n:00000001FF", SourceFormat::Binary},
      {"\xe6\x97\xa5\r\n:00000001FE", SourceFormat::Binary},
      {"VER 1 :00000001FF", SourceFormat::Binary},
      {"VER 1\r\n :00000001FF", SourceFormat::Binary},
      {"VER 1\r\n:0", SourceFormat::Binary},
      {"VER 1\r\nS:00", SourceFormat::Binary},
      {"VER 1\r\nSA00", SourceFormat::Binary},
      {"VER 1\r\nS10", SourceFormat::Binary},
      {"VER 1\r\ns804000000FB", SourceFormat::Binary},
      // The scans stop at the first byte from '0' to 'F': its edges and their neighbours.
      {"F:00000001FF", SourceFormat::Binary},
      {"G:00000001FF", SourceFormat::IntelHex},
      {"0:00000001FF", SourceFormat::Binary},
      {"/:00000001FF", SourceFormat::IntelHex},
      {"FS804000000FB", SourceFormat::Binary},
      {"GS804000000FB", SourceFormat::MotorolaS},
      {"0S804000000FB", SourceFormat::Binary},
      {"/S804000000FB", SourceFormat::MotorolaS},
      {"S804000000FB", SourceFormat::MotorolaS},
      {"S00600004844521B\r\nS9030000FC\r\n", SourceFormat::MotorolaS},
      {"S9030000FC", SourceFormat::MotorolaS},
      {"S30500000000FA", SourceFormat::MotorolaS},
      {"s804000000FB", SourceFormat::Binary},
      {"S804000000FC", {kMot, 1}},
      {"S", SourceFormat::Binary},
      {"S8", SourceFormat::Binary},
      {"S5030000FC", {kMot, 1, true}},  // no record length to check for S4..S6
      {"\x01\x02\x03\x7f\xfe", SourceFormat::Binary},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE('"' + text + '"');
    test::TempFolder dir;
    test::writeFile(dir / "src", text);
    expectDetected(detectFormat(dir / "src"), want);
  }
}

// Only the head of the source is looked at for text: a line that begins in it counts, one that
// begins beyond it does not, and so does a byte that is no text beyond it.
TEST(Detect, LooksForTextInTheHeadOnly) {
  const std::string line(79, 'x');
  const auto text = [&](size_t n) {
    std::string t;
    while (t.size() + line.size() + 2 <= n) t += line + "\r\n";
    return t + std::string(n - t.size(), ' ');
  };
  const std::pair<std::string, Want> cases[] = {
      {text(kTextHead - 2) + "\n:00000001FE", {kHex, 1}},  // the head's last byte is the ':'
      {text(kTextHead - 1) + "\n:00000001FE", SourceFormat::Binary},
      {text(kTextHead - 1) + "\n\x01\x02:00000001FE", SourceFormat::Binary},
      {text(kTextHead - 1) + "\n\n:00000001FE", SourceFormat::Binary},
      {text(kTextHead) + "\x01\r\n:00000001FE", SourceFormat::Binary},
      {"; comment\r\n:00000001FE\r\n" + text(kTextHead) + "\x01", {kHex, 1}},
      {"; comment\r\n:00000001FE\r\n" + text(kTextHead - 30) + "\x01", SourceFormat::Binary},
  };
  for (const auto& [source, want] : cases) {
    SCOPED_TRACE(source.substr(source.size() - std::min<size_t>(source.size(), 20)));
    test::TempFolder dir;
    test::writeFile(dir / "src", source);
    expectDetected(detectFormat(dir / "src"), want);
  }
}

TEST(Detect, FirstRecordErrorTextIsTheReadersMessage) {
  Detection d;
  d.firstRecordFails = true;
  d.failedRecord = 3;
  EXPECT_EQ(firstRecordErrorText("prog.hex", d),
            "prog.hex 3行目チェックサムエラーです．\r処理を中断します．");
  d.failedType = true;
  EXPECT_EQ(firstRecordErrorText("prog.mot", d),
            "prog.mot 3行目に不正な命令レコードがあります．\r処理を中断します．");
}

// The first record behind skipped bytes of every length around the scan's 16- and 64-byte steps
// and the source slot's buffer, so that a hit or a record lies on either side of each edge.
TEST(Detect, FindsTheFirstRecordBehindAnyRunOfSkippedBytes) {
  const std::string bigRecord = [] {
    // An Intel HEX record of 255 data bytes, the longest first record.
    std::string r = ":FF000000";
    unsigned sum = 0xFF;
    for (int i = 0; i < 255; ++i) r += "01", sum += 1;
    char check[3];
    std::snprintf(check, sizeof check, "%02X", (256 - sum % 256) % 256);
    return r + check;
  }();
  const std::string bigMot = [] {
    // An S1 record whose count of 0xFF covers 252 data bytes.
    std::string r = "S1FF0000";
    unsigned sum = 0xFF;
    for (int i = 0; i < 252; ++i) r += "02", sum += 2;
    char check[3];
    std::snprintf(check, sizeof check, "%02X", 255 - sum % 256);
    return r + check;
  }();
  const std::string far(700, '\xff');
  struct Body {
    const char* name;
    std::string text;
    Want want;
    std::optional<Want> alone = {};  // when the body is the whole file, which is plain text
  };
  const Body bodies[] = {
      {"Intel HEX", ":00000001FF", SourceFormat::IntelHex},
      {"longest Intel HEX", bigRecord, SourceFormat::IntelHex},
      {"Motorola S", "S804000000FB", SourceFormat::MotorolaS},
      {"longest Motorola S", bigMot, SourceFormat::MotorolaS},
      {"both pass", "S9030000FC:00000001FF", SourceFormat::MotorolaS},
      // A Motorola S test that fails leaves the Intel HEX test to look on behind the 'S'.
      {"':' as the type", "S:00000001FF", SourceFormat::IntelHex},
      {"'S' as the type", "SS:00000001FF", SourceFormat::IntelHex},
      {"':' far behind", "S" + far + ":00000001FF", SourceFormat::IntelHex},
      {"':' in the count", "S1:00000001FF", SourceFormat::Binary},
      {"digit in the count", "S5:00000001FF", SourceFormat::Binary},
      {"':' inside the S record", "S10300:00000001FF", SourceFormat::Binary, Want{kMot, 1}},
      {"':' behind a line end as the type", "S\r\n:00000001FF", SourceFormat::IntelHex},
      {"a type outside '0'..'F'", "Sx04000000FB", SourceFormat::Binary},
      {"bad Intel HEX checksum", ":00000001FE", SourceFormat::Binary, Want{kHex, 1}},
      {"'F' first", "F:00000001FF", SourceFormat::Binary},
      {"'0' first", "0S804000000FB", SourceFormat::Binary},
      {"'/', 'G' and 's' skipped", "/Gs:00000001FF", SourceFormat::IntelHex},
      {"'R' and 'T' skipped", "RTS804000000FB", SourceFormat::MotorolaS},
      {"no record", "", SourceFormat::Binary},
      {"lone S", "S", SourceFormat::Binary},
  };
  const size_t kBuf = SourceSlot::kBlockSize;
  const size_t lengths[] = {0,        1,        15,   16,       17,          63,
                            64,       65,       127,  1000,     kBuf - 520,  kBuf - 13,
                            kBuf - 2, kBuf - 1, kBuf, kBuf + 1, 2 * kBuf + 5};
  for (char fill : {'\x00', '\xff', 'a'}) {
    for (size_t n : lengths) {
      for (const Body& b : bodies) {
        SCOPED_TRACE(std::string(b.name) + " behind " + std::to_string(n) + " bytes of " +
                     std::to_string(static_cast<unsigned char>(fill)));
        test::TempFolder dir;
        test::writeFile(dir / "src", std::string(n, fill) + b.text);
        Detection d = detectFormat(dir / "src");
        EXPECT_FALSE(d.tooBig);
        expectDetected(d, n == 0 && b.alone ? *b.alone : b.want);
      }
    }
  }
}

// A file of the given length whose bytes at `at` are text, the rest a hole where the system makes
// one.
void sparseFile(const std::filesystem::path& name, uint64_t length, uint64_t at = 0,
                const std::string& text = "") {
  test::writeFile(name, std::string());
  std::filesystem::resize_file(name, length);
  std::fstream f(name, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(at));
  f.write(text.data(), static_cast<std::streamsize>(text.size()));
  ASSERT_TRUE(f.good());
}

// A source above 4 GiB is too big for both writers. It can still be text, which is looked for in
// its first MiB only; beyond that it is refused without being read.
TEST(Detect, SourcesAboveFourGiBAreTextOrTooBig) {
  const uint64_t kTop = kMaxBinarySource;
  const uint64_t kHead = kLargeSourceHead;
  struct Case {
    const char* name;
    uint64_t length;
    uint64_t at;
    std::string text;
    SourceFormat want;
    bool tooBig;
  };
  const Case cases[] = {
      {"erased, one byte too many", kTop + 1, 0, "", SourceFormat::Binary, true},
      {"a digit first, at the limit", kTop, 0, "0", SourceFormat::Binary, false},
      {"a digit first, above it", kTop + 1, 0, "0", SourceFormat::Binary, true},
      {"Intel HEX", kTop + 1, 0, ":00000001FF\r\n", SourceFormat::IntelHex, false},
      {"Motorola S", kTop + 1, 0, "S804000000FB\r\n", SourceFormat::MotorolaS, false},
      {"a bad first record", kTop + 1, 0, ":00000001FE\r\n", SourceFormat::Binary, true},
      {"a record across the head's end", uint64_t{5} << 30, kHead - 3, ":00000001FF",
       SourceFormat::IntelHex, false},
      {"':' behind 'S' across the head's end", uint64_t{5} << 30, kHead - 3,
       "S\xff\xff\xff:00000001FF", SourceFormat::Binary, true},
      {"a record behind the head", kTop + 1, kHead, ":00000001FF", SourceFormat::Binary, true},
      {"a comment before the first record, plain text through the text head", kTop + 1, 0,
       "; c\r\n:00000001FF\r\n" + std::string(kTextHead, ' '), SourceFormat::IntelHex, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder dir;
    sparseFile(dir / "big", c.length, c.at, c.text);
    Detection d = detectFormat(dir / "big");
    EXPECT_TRUE(d.readable);
    EXPECT_EQ(d.format, c.want);
    EXPECT_EQ(d.tooBig, c.tooBig);
  }
  EXPECT_EQ(
      sourceTooBigText("big.bin"),
      "big.binのサイズが4Gを超えています．\rZAMは4Gを超えるIntel HEX変換に対応していません．");
}

TEST(Detect, UnreadableSources) {
  test::TempFolder dir;
  std::filesystem::create_directory(dir / "folder");
  EXPECT_FALSE(detectFormat(dir / "missing").readable);
  EXPECT_FALSE(detectFormat(dir / "folder").readable);
}

// The detection reads through the file system it is given: a read that fails there is a source
// that cannot be read, wherever the scan stands.
TEST(Detect, ReadsThroughTheFileSystemGiven) {
  test::TempFolder dir;
  test::writeFile(dir / "rom.bin", std::string(300000, '\x01') + ":00000001FF\r\n");
  for (int64_t at : {int64_t{0}, int64_t{299999}}) {
    SCOPED_TRACE(at);
    test::FailingFileSystem files;
    files.faults.readAt = at;
    EXPECT_FALSE(detectFormat(dir / "rom.bin", files).readable);
    EXPECT_EQ(files.count("openRead"), 1);
  }
  test::FailingFileSystem files;
  EXPECT_EQ(detectFormat(dir / "rom.bin", files).format, SourceFormat::IntelHex);
  EXPECT_EQ(files.count("openRead"), 1);
}

TEST(Naming, BaseNameAndProposals) {
  EXPECT_EQ(proposedName("ROM.V1.HEX", Target::Binary), "ROM.bin");
  EXPECT_EQ(proposedName("IMAGE", Target::IntelHex), "IMAGE.hex");
  EXPECT_EQ(proposedName(".profile", Target::MotorolaS), ".mot");
  EXPECT_EQ(proposedName("データ.bin", Target::IntelHex), "データ.hex");
  EXPECT_EQ(proposedTarget(SourceFormat::Binary), Target::IntelHex);
  EXPECT_EQ(proposedTarget(SourceFormat::IntelHex), Target::Binary);
  EXPECT_EQ(proposedTarget(SourceFormat::MotorolaS), Target::Binary);
  EXPECT_TRUE(targetOffered(SourceFormat::Binary, Target::MotorolaS));
  EXPECT_FALSE(targetOffered(SourceFormat::Binary, Target::Binary));
  EXPECT_FALSE(targetOffered(SourceFormat::IntelHex, Target::MotorolaS));
  EXPECT_TRUE(targetOffered(SourceFormat::MotorolaS, Target::Binary));
}

}  // namespace
}  // namespace zam
