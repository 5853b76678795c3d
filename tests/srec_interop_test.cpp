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
bool convert(const test::TempFolder& dir, const Converter& converter, const std::string& source,
             const std::string& dest) {
  test::RecordingHost host;
  RunFrame frame(host);
  RunRequest request;
  request.folder = dir.path();
  request.source = source;
  request.destination = dest;
  frame.takeRequest(request);
  frame.run(converter);
  return frame.lastEnding() == RunEnding::Succeeded;
}

// The source from address 0, then 0xFF up to the ROM size the reader cuts its image to.
Bytes padded(Bytes source, size_t romSize) {
  source.resize(romSize, 0xFF);
  return source;
}

// Source lengths and the ROM sizes of their images: 64, 128, 256 or 512 KiB by the highest
// 64 KiB unit in use, else whole MiB.
struct Sized {
  size_t length, rom;
};

// What our writer makes reads back byte for byte in both peers and in our own reader.
TEST(SrecInterop, OurMotorolaSReadsBackInObjcopySrecCatAndOurReader) {
  for (auto [path, name] : {std::pair{kObjcopy, "objcopy"}, {kSrecCat, "srec_cat"}})
    if (std::string why = test::peerAbsence(path, name); !why.empty()) GTEST_SKIP() << why;
  const Sized cases[] = {{1, 65536},     {31, 65536},    {32, 65536},     {33, 65536},
                         {65535, 65536}, {65536, 65536}, {65537, 131072}, {16777215, 16777216}};
  for (auto [size, rom] : cases) {
    SCOPED_TRACE("size " + std::to_string(size));
    test::TempFolder dir;
    Bytes src = test::randomBytes(size, static_cast<uint32_t>(size));
    test::writeFile(dir / "a.bin", src);
    ASSERT_TRUE(convert(dir, kBinToMot, "a.bin", "a.mot")) << size;
    ASSERT_EQ(test::runProgram({kObjcopy, "-I", "srec", "-O", "binary", "a.mot", "o.bin"}, "", "",
                               dir.path()),
              0);
    EXPECT_TRUE(test::readBytes(dir / "o.bin") == src) << "objcopy, " << size;
    ASSERT_EQ(test::runProgram({kSrecCat, "a.mot", "-motorola", "-o", "s.bin", "-binary"}, "", "",
                               dir.path()),
              0);
    EXPECT_TRUE(test::readBytes(dir / "s.bin") == src) << "srec_cat, " << size;
    ASSERT_TRUE(convert(dir, kMotToBin, "a.mot", "z.bin")) << size;
    EXPECT_TRUE(test::readBytes(dir / "z.bin") == padded(src, rom)) << "our reader, " << size;
  }
}

TEST(SrecInterop, ObjcopyMotorolaSConvertsToThePaddedImage) {
  if (std::string why = test::peerAbsence(kObjcopy, "objcopy"); !why.empty()) GTEST_SKIP() << why;
  for (bool forceS3 : {false, true}) {
    const Sized cases[] = {
        {100, 65536}, {65536, 65536}, {70000, 131072}, {300000, 524288}, {1048577, 2097152}};
    for (auto [size, rom] : cases) {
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
      ASSERT_TRUE(convert(dir, kMotToBin, "image.srec", "out.bin"))
          << size << (forceS3 ? " S3" : "");
      EXPECT_TRUE(test::readBytes(dir / "out.bin") == padded(src, rom))
          << size << (forceS3 ? " S3" : "");
    }
  }
}

// Every file our writer makes comes back as its source, padded to the ROM size.
TEST(SrecInterop, RoundTripThroughBothConverters) {
  test::TempFolder dir;
  const Sized cases[] = {
      {0, 65536},       {1, 65536},        {31, 65536},        {32, 65536},
      {33, 65536},      {4095, 65536},     {4096, 65536},      {4097, 65536},
      {65504, 65536},   {65535, 65536},    {65536, 65536},     {131073, 262144},
      {262145, 524288}, {524289, 1048576}, {1048576, 1048576}, {3 << 20, 3 << 20}};
  for (auto [size, rom] : cases) {
    SCOPED_TRACE("size " + std::to_string(size));
    Bytes src = test::randomBytes(size, static_cast<uint32_t>(size * 7 + 1));
    test::writeFile(dir / "r.bin", src);
    ASSERT_TRUE(convert(dir, kBinToMot, "r.bin", "r.mot")) << size;
    ASSERT_TRUE(convert(dir, kMotToBin, "r.mot", "back.bin")) << size;
    EXPECT_TRUE(test::readBytes(dir / "back.bin") == padded(src, rom)) << size;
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
  EXPECT_TRUE(test::readBytes(dir / "back.img") == padded(src, 131072));
  EXPECT_NE(test::readFile(dir / "out.txt").find("出力データサイズ: 131,072Byte"),
            std::string::npos);

  // A broken record: exit status 1, the message on standard error, no destination.
  std::string text = test::readFile(dir / "rom.mot");
  text[60] = text[60] == '0' ? '1' : '0';
  test::writeFile(dir / "bad.mot", text);
  EXPECT_EQ(test::runProgram({ZAM_CLI, "-q", "bad.mot"}, "out.txt", "err.txt", dir.path()), 1);
  EXPECT_EQ(test::readFile(dir / "err.txt"),
            test::zamErrorLines("bad.mot 2行目チェックサムエラーです．\n処理を中断します．\n"));
  EXPECT_EQ(test::listFolder(dir.path()),
            (std::vector<std::string>{"back.img", "bad.mot", "err.txt", "out.txt", "rom.bin",
                                      "rom.mot"}));
}

}  // namespace
}  // namespace zam
