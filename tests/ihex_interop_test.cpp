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

// The line of a summary box that gives the byte sum of the data.
std::string sumLine(const test::RecordingHost& host) {
  auto messages = host.messages();
  if (messages.empty()) return "";
  const std::string& t = messages.back().text;
  const size_t at = t.find("トータルサム: ");
  return at == std::string::npos ? "" : t.substr(at, t.find('\r', at) - at);
}

// The image from address 0, then 0xFF up to the ROM size the reader cuts it to.
std::vector<uint8_t> padded(std::vector<uint8_t> image, size_t romSize) {
  image.resize(romSize, 0xFF);
  return image;
}

// Converts rom.hex to out.bin in the folder and checks it against the image padded to its ROM
// size.
void expectReadsBackTo(const test::TempFolder& dir, const std::vector<uint8_t>& image,
                       size_t romSize) {
  test::ConvertRun r(dir.path(), "rom.hex", "out.bin");
  ASSERT_EQ(r.run(), RunEnding::Succeeded)
      << (r.host.messages().empty() ? "" : r.host.messages()[0].text);
  std::vector<uint8_t> got = test::readBytes(dir / "out.bin");
  std::vector<uint8_t> want = padded(image, romSize);
  ASSERT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want);
  EXPECT_EQ(test::listFolder(dir.path()),
            (std::vector<std::string>{"out.bin", "rom.dat", "rom.hex"}));
}

void peerCase(const std::vector<std::string>& command, size_t size, size_t romSize) {
  SCOPED_TRACE(command[0] + " for " + std::to_string(size) + " bytes");
  test::TempFolder dir;
  std::vector<uint8_t> image = test::randomBytes(size, static_cast<uint32_t>(size));
  test::writeFile(dir / "rom.dat", image);
  ASSERT_EQ(test::runProgram(command, "", "", dir.path()), 0);
  expectReadsBackTo(dir, image, romSize);
}

// Source lengths and the ROM sizes of their images.
struct Sized {
  size_t length, rom;
};
const Sized kPeerSizes[] = {{1000, 65536}, {200000, 262144}, {kMiB + 4099, 2 * kMiB}};

TEST(IhexInterop, ObjcopyFilesReadBackToTheImage) {
  if (std::string why = test::peerAbsence(ZAM_OBJCOPY, "objcopy"); !why.empty())
    GTEST_SKIP() << why;
  for (auto [size, rom] : kPeerSizes)
    peerCase({ZAM_OBJCOPY, "-I", "binary", "-O", "ihex", "rom.dat", "rom.hex"}, size, rom);
}

TEST(IhexInterop, SrecCatFilesReadBackToTheImage) {
  if (std::string why = test::peerAbsence(ZAM_SREC_CAT, "srec_cat"); !why.empty())
    GTEST_SKIP() << why;
  for (auto [size, rom] : kPeerSizes)
    peerCase({ZAM_SREC_CAT, "rom.dat", "-binary", "-o", "rom.hex", "-intel"}, size, rom);
}

// rom.dat to rom.hex in the folder through our own writer; returns the summary's sum line.
std::string writeOwnHex(const test::TempFolder& dir, const std::vector<uint8_t>& image) {
  test::writeFile(dir / "rom.dat", image);
  test::ConvertRun w(dir.path(), "rom.dat", "rom.hex", Target::IntelHex, SourceKind::None);
  EXPECT_EQ(w.run(), RunEnding::Succeeded);
  return sumLine(w.host);
}

TEST(IhexInterop, OurOwnIntelHexReadsBackToItsSource) {
  const Sized cases[] = {
      {0, 65536},      {1, 65536},           {65535, 65536},          {65536, 65536},
      {65537, 131072}, {131073, 262144},     {262145, 524288},        {524289, kMiB},
      {kMiB, kMiB},    {kMiB + 1, 2 * kMiB}, {2 * kMiB + 5, 3 * kMiB}};
  for (auto [size, rom] : cases) {
    SCOPED_TRACE(std::to_string(size) + " bytes");
    test::TempFolder dir;
    std::vector<uint8_t> image = test::randomBytes(size, static_cast<uint32_t>(size) + 7);
    std::string written = writeOwnHex(dir, image);
    test::ConvertRun r(dir.path(), "rom.hex", "out.bin");
    ASSERT_EQ(r.run(), RunEnding::Succeeded);
    EXPECT_EQ(sumLine(r.host), written) << "both directions sum the same bytes";
    std::vector<uint8_t> want = padded(image, rom);
    std::vector<uint8_t> got = test::readBytes(dir / "out.bin");
    ASSERT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want);
    const std::string summary = r.onlyMessage();
    EXPECT_EQ(summary.substr(summary.rfind('\r') + 1), test::imageSumLine(want));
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
  expectReadsBackTo(dir, image, 131072);
}

TEST(IhexInterop, ZamConvertsIntelHexToBinaryByDefault) {
  test::TempFolder dir;
  std::vector<uint8_t> image = test::randomBytes(100000, 5);
  writeOwnHex(dir, image);
  ASSERT_EQ(test::runProgram({ZAM_CLI, "-q", "rom.hex"}, "stdout.txt", "stderr.txt", dir.path()), 0)
      << test::readFile(dir / "stderr.txt");
  EXPECT_NE(test::readFile(dir / "stdout.txt").find("HEX to Bin 変換終了．"), std::string::npos);
  EXPECT_TRUE(test::readBytes(dir / "rom.bin") == padded(image, 131072));
}

}  // namespace
}  // namespace zam
