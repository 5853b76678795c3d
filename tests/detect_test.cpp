#include <gtest/gtest.h>

#include "core/detect.h"
#include "core/naming.h"
#include "support/files.h"

namespace zam {
namespace {

TEST(Detect, RecognisesTheFirstRecord) {
  const std::pair<std::string, SourceFormat> cases[] = {
      {"", SourceFormat::Binary},
      {":00000001FF", SourceFormat::IntelHex},
      {":00000001ff\r\n", SourceFormat::IntelHex},
      {"\r\n  :020000020000FC\r\n", SourceFormat::IntelHex},
      {"xyz\xff\x01:00000001FF", SourceFormat::IntelHex},  // bytes outside '0'..'F' are skipped
      {":00000001FE", SourceFormat::Binary},               // wrong checksum
      {":", SourceFormat::Binary},                         // cut off: not taken as a zero record
      {":\x80\x81", SourceFormat::Binary},
      {":0G000001FF", SourceFormat::Binary},
      {"VER 1\r\n:00000001FF", SourceFormat::Binary},  // a digit before the first record
      {";comment\r\n:00000001FF", SourceFormat::Binary},
      {"S804000000FB", SourceFormat::MotorolaS},
      {"S00600004844521B\r\nS9030000FC\r\n", SourceFormat::MotorolaS},
      {"S9030000FC", SourceFormat::MotorolaS},
      {"S30500000000FA", SourceFormat::MotorolaS},
      {"s804000000FB", SourceFormat::Binary},
      {"S804000000FC", SourceFormat::Binary},
      {"S", SourceFormat::Binary},
      {"S8", SourceFormat::Binary},
      {"S5030000FC", SourceFormat::Binary},  // no record length to check for S4..S6
      {"\x01\x02\x03\x7f\xfe", SourceFormat::Binary},
  };
  for (const auto& [text, want] : cases) {
    test::TempFolder dir;
    test::writeFile(dir / "src", text);
    Detection d = detectFormat(dir / "src");
    EXPECT_TRUE(d.readable);
    EXPECT_EQ(d.format, want) << '"' << text << '"';
  }
}

TEST(Detect, UnreadableSources) {
  test::TempFolder dir;
  std::filesystem::create_directory(dir / "folder");
  EXPECT_FALSE(detectFormat(dir / "missing").readable);
  EXPECT_FALSE(detectFormat(dir / "folder").readable);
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
