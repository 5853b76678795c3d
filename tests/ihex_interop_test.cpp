// Intel HEX written by other tools and by our own writer reads back to the image it came from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/ihex_run.h"

namespace zam {
namespace {

constexpr size_t kMiB = 1048576;

// The last line of a summary box: the byte sum.
std::string sumLine(const test::RecordingHost& host) {
  auto messages = host.messages();
  if (messages.empty()) return "";
  const std::string& t = messages.back().text;
  return t.substr(t.rfind('\r') + 1);
}

// Converts rom.hex to out.bin in the folder and checks it against the image padded to its ROM
// size.
void expectReadsBackTo(const test::TempFolder& dir, const std::vector<uint8_t>& image) {
  test::ConvertRun r(dir.path(), "rom.hex", "out.bin");
  ASSERT_EQ(r.run(), RunEnding::Succeeded)
      << (r.host.messages().empty() ? "" : r.host.messages()[0].text);
  std::vector<uint8_t> got = test::readBytes(dir / "out.bin");
  std::vector<uint8_t> want = test::paddedToRom(image);
  ASSERT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want);
  EXPECT_EQ(test::listFolder(dir.path()),
            (std::vector<std::string>{"out.bin", "rom.dat", "rom.hex"}));
}

void peerCase(const std::vector<std::string>& command, size_t size) {
  SCOPED_TRACE(command[0] + " for " + std::to_string(size) + " bytes");
  test::TempFolder dir;
  std::vector<uint8_t> image = test::randomBytes(size, static_cast<uint32_t>(size));
  test::writeFile(dir / "rom.dat", image);
  ASSERT_EQ(test::runProgram(command, "", "", dir.path()), 0);
  expectReadsBackTo(dir, image);
}

const size_t kPeerSizes[] = {1000, 200000, kMiB + 4099};

TEST(IhexInterop, ObjcopyFilesReadBackToTheImage) {
  if (std::string why = test::peerAbsence(ZAM_OBJCOPY, "objcopy"); !why.empty())
    GTEST_SKIP() << why;
  for (size_t size : kPeerSizes)
    peerCase({ZAM_OBJCOPY, "-I", "binary", "-O", "ihex", "rom.dat", "rom.hex"}, size);
}

TEST(IhexInterop, SrecCatFilesReadBackToTheImage) {
  if (std::string why = test::peerAbsence(ZAM_SREC_CAT, "srec_cat"); !why.empty())
    GTEST_SKIP() << why;
  for (size_t size : kPeerSizes)
    peerCase({ZAM_SREC_CAT, "rom.dat", "-binary", "-o", "rom.hex", "-intel"}, size);
}

// rom.dat to rom.hex in the folder through our own writer; returns the summary's sum line.
std::string writeOwnHex(const test::TempFolder& dir, const std::vector<uint8_t>& image) {
  test::writeFile(dir / "rom.dat", image);
  test::ConvertRun w(dir.path(), "rom.dat", "rom.hex", Target::IntelHex, SourceKind::None);
  EXPECT_EQ(w.run(), RunEnding::Succeeded);
  return sumLine(w.host);
}

TEST(IhexInterop, OurOwnIntelHexReadsBackToItsSource) {
  const size_t sizes[] = {0,      1,      65535, 65536,    65537,       131073,
                          262145, 524289, kMiB,  kMiB + 1, 2 * kMiB + 5};
  for (size_t size : sizes) {
    SCOPED_TRACE(std::to_string(size) + " bytes");
    test::TempFolder dir;
    std::vector<uint8_t> image = test::randomBytes(size, static_cast<uint32_t>(size) + 7);
    std::string written = writeOwnHex(dir, image);
    test::ConvertRun r(dir.path(), "rom.hex", "out.bin");
    ASSERT_EQ(r.run(), RunEnding::Succeeded);
    EXPECT_EQ(sumLine(r.host), written) << "both directions sum the same bytes";
    std::vector<uint8_t> want = test::paddedToRom(image);
    std::vector<uint8_t> got = test::readBytes(dir / "out.bin");
    ASSERT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want);
    EXPECT_EQ(test::listFolder(dir.path()),
              (std::vector<std::string>{"out.bin", "rom.dat", "rom.hex"}));
  }
}

TEST(IhexInterop, LowerCaseDigitsGiveTheSameImage) {
  test::TempFolder dir;
  std::vector<uint8_t> image = test::randomBytes(70000, 3);
  writeOwnHex(dir, image);
  std::string text = test::readFile(dir / "rom.hex");
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  ASSERT_NE(text, test::readFile(dir / "rom.hex"));
  test::writeFile(dir / "rom.hex", text);
  expectReadsBackTo(dir, image);
}

TEST(IhexInterop, ZamConvertsIntelHexToBinaryByDefault) {
  test::TempFolder dir;
  std::vector<uint8_t> image = test::randomBytes(100000, 5);
  writeOwnHex(dir, image);
  ASSERT_EQ(test::runProgram({ZAM_CLI, "-q", "rom.hex"}, "stdout.txt", "stderr.txt", dir.path()), 0)
      << test::readFile(dir / "stderr.txt");
  EXPECT_NE(test::readFile(dir / "stdout.txt").find("HEX to Bin 変換終了．"), std::string::npos);
  EXPECT_TRUE(test::readBytes(dir / "rom.bin") == test::paddedToRom(image));
}

}  // namespace
}  // namespace zam
