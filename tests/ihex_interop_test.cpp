// Intel HEX written by other tools and by our own writer reads back to the image it came from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "core/rom_size.h"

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

// A random valid Intel HEX file: data records in any order, each placed by type-04 and type-02
// records of any value (type-02 values of any paragraph) that reach its address, many of them
// across the ends of 64 KiB units and of MiBs; no two records store into the same byte. The
// first data byte is at address 0, where objcopy's image begins. `top` is the highest 64 KiB unit
// that holds data or that the base of an address record lies in.
struct RandomHex {
  std::string text;
  uint32_t top = 0;
};
RandomHex randomHex(std::mt19937& random) {
  const auto below = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
  // The space the file's data lie in: a few 64 KiB units, or a few MiB.
  const uint32_t space = below(2) == 0 ? (2 + below(6)) << 16 : (2 + below(3)) << 20;
  std::vector<bool> used(space + 256, false);
  struct Chunk {
    uint32_t at;
    std::vector<uint8_t> bytes;
  };
  std::vector<Chunk> chunks = {{0, {static_cast<uint8_t>(random())}}};
  used[0] = true;
  for (uint32_t k = 3 + below(60); k > 0; --k) {
    uint32_t at;
    switch (below(3)) {
      case 0:  // up to a 64 KiB unit's end, or across it
        at = (below(space >> 16) << 16) + 0x10000 - 1 - below(300);
        break;
      case 1:  // up to a MiB's end, or across it
        at = (below(std::max<uint32_t>(space >> 20, 1)) << 20) + 0x100000 - 1 - below(300);
        break;
      default:
        at = below(space);
    }
    if (at >= space) continue;
    const uint32_t n = 1 + below(below(4) == 0 ? 255 : 32);
    if (std::any_of(used.begin() + at, used.begin() + at + n, [](bool b) { return b; })) continue;
    std::fill(used.begin() + at, used.begin() + at + n, true);
    chunks.push_back({at, test::randomBytes(n, random())});
  }
  std::shuffle(chunks.begin(), chunks.end(), random);
  RandomHex out;
  uint32_t lin = 0, seg = 0;
  const auto select = [&](uint8_t type, uint32_t value) {
    out.text +=
        test::ihexRecord(type, 0, {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
    out.top = std::max(out.top, (lin * 65536 + seg * 16) >> 16);
  };
  for (const Chunk& c : chunks) {
    // The bases that reach the chunk with a record address of 0 to 0xFFFF; the current one now
    // and then, else any of them.
    const uint32_t base = lin * 65536 + seg * 16;
    if (below(3) == 0 || base > c.at || c.at - base > 0xFFFF) {
      const uint32_t lowest = c.at > 0xFFFF + 0xFFFF0 ? c.at - 0xFFFF - 0xFFFF0 : 0;
      const uint32_t newLin =
          (lowest + 0xFFFF) / 65536 + below((c.at >> 16) - (lowest + 0xFFFF) / 65536 + 1);
      const uint32_t rest = c.at - newLin * 65536;
      const uint32_t segFrom = rest > 0xFFFF ? (rest - 0xFFFF + 15) / 16 : 0;
      const uint32_t segTo = std::min<uint32_t>(0xFFFF, rest / 16);
      const uint32_t newSeg = segFrom + below(segTo - segFrom + 1);
      if (newLin != lin || below(2) == 0) {
        lin = newLin;
        select(0x04, lin);
      }
      if (newSeg != seg || below(2) == 0) {
        seg = newSeg;
        select(0x02, seg);
      }
    }
    const uint32_t address = c.at - (lin * 65536 + seg * 16);
    out.text += test::ihexRecord(0x00, static_cast<uint16_t>(address), c.bytes);
    out.top = std::max(out.top, static_cast<uint32_t>((c.at + c.bytes.size() - 1) >> 16));
  }
  out.text += test::kIhexEnd;
  return out;
}

// Random valid Intel HEX files give objcopy's image byte for byte, padded with 0xFF to the ROM
// size of the highest 64 KiB unit that holds data or that an address record selects.
TEST(IhexInterop, RandomFilesGiveObjcopysImage) {
  if (std::string why = test::peerAbsence(ZAM_OBJCOPY, "objcopy"); !why.empty())
    GTEST_SKIP() << why;
  std::mt19937 random(20261221);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("file " + std::to_string(round));
    const RandomHex hex = randomHex(random);
    test::TempFolder dir;
    test::writeFile(dir / "rom.hex", hex.text);
    ASSERT_EQ(test::runProgram({ZAM_OBJCOPY, "-I", "ihex", "-O", "binary", "--gap-fill", "0xff",
                                "rom.hex", "peer.bin"},
                               "", "", dir.path()),
              0);
    test::ConvertRun r(dir.path(), "rom.hex", "out.bin");
    ASSERT_EQ(r.run(), RunEnding::Succeeded) << r.host.messages().at(0).text;
    const std::vector<uint8_t> want = padded(test::readBytes(dir / "peer.bin"), romSize(hex.top));
    const std::vector<uint8_t> got = test::readBytes(dir / "out.bin");
    ASSERT_EQ(got.size(), want.size());
    if (got != want) {
      size_t at = 0;
      while (got[at] == want[at]) ++at;
      FAIL() << "first different at " << at << "\n" << hex.text;
    }
  }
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
