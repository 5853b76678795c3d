#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/run_frame.h"
#include "srec/bin_to_mot.h"
#include "srec/mot_to_bin.h"
#include "support/files.h"
#include "support/recording_host.h"

namespace zam {
namespace {
using Bytes = std::vector<uint8_t>;

const std::string kObjcopy = ZAM_OBJCOPY;
const std::string kSrecCat = ZAM_SREC_CAT;

// Runs one converter from `source` to `dest` in the folder; true when it succeeded.
bool convert(const test::TempFolder& dir, void (*converter)(RunFrame&), const std::string& source,
             const std::string& dest) {
  test::RecordingHost host(dir.path());
  host.source = source;
  host.dest = dest;
  RunFrame frame(host);
  converter(frame);
  return frame.lastEnding() == RunEnding::Succeeded;
}

// The image that the reader writes for a source of `length` bytes from address 0.
Bytes padded(const Bytes& source) {
  size_t top = source.empty() ? 0 : (source.size() - 1) / 65536;
  size_t banks = top == 0 ? 1 : top == 1 ? 2 : top <= 3 ? 4 : top <= 7 ? 8 : (top / 16 + 1) * 16;
  Bytes image(banks * 65536, 0xFF);
  std::copy(source.begin(), source.end(), image.begin());
  return image;
}

// What our writer makes reads back byte for byte in both peers and in our own reader.
TEST(SrecInterop, OurMotorolaSReadsBackInObjcopySrecCatAndOurReader) {
  for (auto [path, name] : {std::pair{kObjcopy, "objcopy"}, {kSrecCat, "srec_cat"}})
    if (std::string why = test::peerAbsence(path, name); !why.empty()) GTEST_SKIP() << why;
  for (size_t size : {1, 31, 32, 33, 65535, 65536, 65537, 16777215}) {
    SCOPED_TRACE("size " + std::to_string(size));
    test::TempFolder dir;
    Bytes src = test::randomBytes(size, static_cast<uint32_t>(size));
    test::writeFile(dir / "a.bin", src);
    ASSERT_TRUE(convert(dir, BinToMot, "a.bin", "a.mot")) << size;
    ASSERT_EQ(test::runProgram({kObjcopy, "-I", "srec", "-O", "binary", "a.mot", "o.bin"}, "", "",
                               dir.path()),
              0);
    EXPECT_TRUE(test::readBytes(dir / "o.bin") == src) << "objcopy, " << size;
    ASSERT_EQ(test::runProgram({kSrecCat, "a.mot", "-motorola", "-o", "s.bin", "-binary"}, "", "",
                               dir.path()),
              0);
    EXPECT_TRUE(test::readBytes(dir / "s.bin") == src) << "srec_cat, " << size;
    ASSERT_TRUE(convert(dir, MotToBin, "a.mot", "z.bin")) << size;
    EXPECT_TRUE(test::readBytes(dir / "z.bin") == padded(src)) << "our reader, " << size;
  }
}

TEST(SrecInterop, ObjcopyMotorolaSConvertsToThePaddedImage) {
  if (std::string why = test::peerAbsence(kObjcopy, "objcopy"); !why.empty()) GTEST_SKIP() << why;
  for (bool forceS3 : {false, true}) {
    for (size_t size : {100, 65536, 70000, 300000, 1048577}) {
      SCOPED_TRACE(std::string(forceS3 ? "S3, " : "") + "size " + std::to_string(size));
      test::TempFolder dir;
      Bytes src = test::randomBytes(size, static_cast<uint32_t>(size + forceS3));
      test::writeFile(dir / "image.bin", src);
      std::vector<std::string> args{kObjcopy, "-I", "binary", "-O", "srec"};
      if (forceS3) args.push_back("--srec-forceS3");
      args.insert(args.end(), {"image.bin", "image.srec"});
      ASSERT_EQ(test::runProgram(args, "", "", dir.path()), 0);
      std::string text = test::readFile(dir / "image.srec");
      ASSERT_EQ(text.substr(0, 2), "S0");
      EXPECT_EQ(text.find("\nS3") != std::string::npos, forceS3);
      ASSERT_TRUE(convert(dir, MotToBin, "image.srec", "out.bin"))
          << size << (forceS3 ? " S3" : "");
      EXPECT_TRUE(test::readBytes(dir / "out.bin") == padded(src))
          << size << (forceS3 ? " S3" : "");
    }
  }
}

// Every file our writer makes comes back as its source, padded to the ROM size.
TEST(SrecInterop, RoundTripThroughBothConverters) {
  test::TempFolder dir;
  for (size_t size : {0, 1, 31, 32, 33, 4095, 4096, 4097, 65504, 65535, 65536, 131073, 262145,
                      524289, 1048576, 3 << 20}) {
    SCOPED_TRACE("size " + std::to_string(size));
    Bytes src = test::randomBytes(size, static_cast<uint32_t>(size * 7 + 1));
    test::writeFile(dir / "r.bin", src);
    ASSERT_TRUE(convert(dir, BinToMot, "r.bin", "r.mot")) << size;
    ASSERT_TRUE(convert(dir, MotToBin, "r.mot", "back.bin")) << size;
    EXPECT_TRUE(test::readBytes(dir / "back.bin") == padded(src)) << size;
  }
}

// The command line offers both directions: -t mot for a binary source, binary for Motorola S.
TEST(SrecInterop, CommandLineConvertsBothWays) {
  test::TempFolder dir;
  Bytes src = test::randomBytes(70000, 2);
  test::writeFile(dir / "rom.bin", src);
  ASSERT_EQ(
      test::runProgram({ZAM_CLI, "-q", "-t", "mot", "rom.bin"}, "out.txt", "err.txt", dir.path()),
      0)
      << test::readFile(dir / "err.txt");
  EXPECT_EQ(test::readFile(dir / "rom.mot").substr(0, 44),
            "S0130000436F6E766572746564206279205A414D3F\r\n");
  EXPECT_NE(test::readFile(dir / "out.txt").find("Bin to Mot 変換終了．"), std::string::npos);
  ASSERT_EQ(test::runProgram({ZAM_CLI, "-q", "-o", "back.img", "rom.mot"}, "out.txt", "err.txt",
                             dir.path()),
            0)
      << test::readFile(dir / "err.txt");
  EXPECT_TRUE(test::readBytes(dir / "back.img") == padded(src));
  EXPECT_NE(test::readFile(dir / "out.txt").find("出力データサイズ: 131,072Byte"),
            std::string::npos);

  // A broken record: exit status 1, the message on standard error, no destination.
  std::string text = test::readFile(dir / "rom.mot");
  text[60] = text[60] == '0' ? '1' : '0';
  test::writeFile(dir / "bad.mot", text);
  EXPECT_EQ(test::runProgram({ZAM_CLI, "-q", "bad.mot"}, "out.txt", "err.txt", dir.path()), 1);
  EXPECT_EQ(test::readFile(dir / "err.txt"),
            "bad.mot 2行目チェックサムエラーです．\n処理を中断します．\n");
  EXPECT_EQ(test::listFolder(dir.path()),
            (std::vector<std::string>{"back.img", "bad.mot", "err.txt", "out.txt", "rom.bin",
                                      "rom.mot"}));
}

}  // namespace
}  // namespace zam
