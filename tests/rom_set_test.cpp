// ROM sets (--split, --join, --swap) and several sources in one image, against the peers that do
// the same: objcopy's --interleave and --byte, srec_cat's -split, -byte-swap and its merge of
// several inputs, Python's intelhex merge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/image_run.h"
#include "core/texts.h"
#include "support/files.h"
#include "support/run.h"

namespace zam {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// These paths come from macros. An empty path is possible: the intelhex part of the merge test
// looks for one before it runs Python, and the other peers are checked through skipWithout.
const std::string kObjcopy = ZAM_OBJCOPY;
const std::string kSrecCat = ZAM_SREC_CAT;
const std::string kPython = ZAM_PYTHON3;

// The arguments are taken by value because the program's path is put in front of them. The run's
// folder is the test's own, so the tests pass bare file names. A check's message after << is built
// only when that check fails, so reading err.txt or out.txt there shows the output of the run just
// made.
int zam(const test::TempFolder& dir, std::vector<std::string> args, const char* out = "out.txt",
        const char* err = "err.txt") {
  args.insert(args.begin(), ZAM_CLI);
  return test::runProgram(args, out, err, dir.path());
}

// Unlike zam, this expects the program's path as the first argument. Both output streams go to
// peer.txt, so a failing peer's reason is in one place whichever stream it used.
int peer(const test::TempFolder& dir, const std::vector<std::string>& args) {
  return test::runProgram(args, "peer.txt", "peer.txt", dir.path());
}

// Gives the reason for the first peer that is absent, or an empty string when all are there. It
// returns text instead of skipping by itself because GTEST_SKIP only returns from the function it
// stands in, so it has to be written in the test body.
std::string skipWithout(std::initializer_list<std::pair<std::string, const char*>> peers) {
  for (const auto& [path, name] : peers)
    if (std::string why = test::peerAbsence(path, name); !why.empty()) return why;
  return "";
}

TEST(RomSet, SplitIsObjcopysInterleaveAndSrecCatsSplitAndJoinUndoesIt) {
  if (std::string why = skipWithout({{kObjcopy, "objcopy"}, {kSrecCat, "srec_cat"}}); !why.empty())
    GTEST_SKIP() << why;
  for (unsigned chips : {2u, 4u}) {
    // Both sizes divide by 2 and by 4 (196616 / 4 = 49154), so the chips come out equal with no
    // fill at the end. The second is not a power of two, and the joined file must still equal the
    // image byte for byte.
    for (size_t size : {size_t{131072}, size_t{65536 * 3 + 8}}) {
      SCOPED_TRACE(std::to_string(chips) + " chips of " + std::to_string(size));
      test::TempFolder dir;
      const Bytes image = test::randomBytes(size, static_cast<uint32_t>(size + chips));
      test::writeFile(dir / "img.bin", image);
      ASSERT_EQ(
          zam(dir, {"-t", "bin", "--split", std::to_string(chips), "-o", "rom.bin", "img.bin"}), 0)
          << test::readFile(dir / "err.txt");
      for (unsigned k = 0; k < chips; ++k) {
        const std::string chip = "rom-" + std::to_string(k) + ".bin";
        // Chip k of n takes the bytes k, k + n, k + 2n and so on: with four chips, chip 1 holds
        // the bytes at 1, 5, 9. objcopy.bin and srec_cat.bin are written anew for each chip, so
        // they must be compared before the next turn of the loop.
        ASSERT_EQ(peer(dir, {kObjcopy, "-I", "binary", "-O", "binary",
                             "--interleave=" + std::to_string(chips), "--byte=" + std::to_string(k),
                             "img.bin", "objcopy.bin"}),
                  0);
        ASSERT_EQ(peer(dir, {kSrecCat, "img.bin", "-binary", "-split", std::to_string(chips),
                             std::to_string(k), "-o", "srec_cat.bin", "-binary"}),
                  0);
        EXPECT_EQ(test::readBytes(dir / chip), test::readBytes(dir / "objcopy.bin")) << chip;
        EXPECT_EQ(test::readBytes(dir / chip), test::readBytes(dir / "srec_cat.bin")) << chip;
      }
      std::vector<std::string> join = {"-t", "bin",     "--join", std::to_string(chips),
                                       "-o", "back.bin"};
      // The chips are named in rising order because the position in the list decides which byte of
      // each word a chip supplies.
      for (unsigned k = 0; k < chips; ++k) join.push_back("rom-" + std::to_string(k) + ".bin");
      ASSERT_EQ(zam(dir, join), 0) << test::readFile(dir / "err.txt");
      EXPECT_EQ(test::readBytes(dir / "back.bin"), image);
    }
  }
}

TEST(RomSet, ChipsOfATextSourceInEveryFormatAndBackWithTheSwap) {
  if (std::string why = skipWithout({{kSrecCat, "srec_cat"}}); !why.empty()) GTEST_SKIP() << why;
  test::TempFolder dir;
  const Bytes data = test::randomBytes(100000, 7);
  test::writeFile(dir / "prog.bin", data);
  ASSERT_EQ(peer(dir, {kSrecCat, "prog.bin", "-binary", "-o", "prog.hex", "-intel"}), 0);
  // The image a conversion gives: 128 KiB, the fill above the data.
  Bytes image = data;
  image.resize(131072, 0xFF);
  // Swapped in 16-bit words as srec_cat swaps them, then split into two chips.
  ASSERT_EQ(zam(dir, {"--swap", "2", "--split", "2", "-o", "rom.bin", "prog.hex"}), 0)
      << test::readFile(dir / "err.txt");
  // srec_cat gets the image with its fill, not prog.hex, so that it swaps the same 128 KiB that
  // zam split. This file is also what the joined images are compared with below.
  test::writeFile(dir / "image.bin", image);
  ASSERT_EQ(peer(dir, {kSrecCat, "image.bin", "-binary", "-byte-swap", "2", "-o", "swapped.bin",
                       "-binary"}),
            0);
  const Bytes swapped = test::readBytes(dir / "swapped.bin");
  // The expected chips show that the swap comes before the split. Bytes b0 b1 b2 b3 become b1 b0
  // b3 b2, so chip 0 must hold b1 b3. Splitting first would put b0 b2 in chip 0 and then swap
  // those with each other.
  Bytes even, odd;
  for (size_t i = 0; i < swapped.size(); i += 2) {
    even.push_back(swapped[i]);
    odd.push_back(swapped[i + 1]);
  }
  EXPECT_EQ(test::readBytes(dir / "rom-0.bin"), even);
  EXPECT_EQ(test::readBytes(dir / "rom-1.bin"), odd);
  // The chips as Intel HEX and Motorola S, joined back in any format and swapped back.
  for (const char* t : {"hex", "mot"}) {
    SCOPED_TRACE(t);
    const std::string ext = std::string(".") + t;
    ASSERT_EQ(zam(dir, {"-t", t, "-o", "c0" + ext, "rom-0.bin"}), 0);
    ASSERT_EQ(zam(dir, {"-t", t, "-o", "c1" + ext, "rom-1.bin"}), 0);
    for (const char* out : {"back.bin", "back.hex", "back.mot"}) {
      // Going back, the join has to come first: it restores the swapped image, and swapping 16-bit
      // words a second time undoes the first swap.
      ASSERT_EQ(zam(dir, {"--join", "2", "--swap", "2", "-o", out, "c0" + ext, "c1" + ext}), 0)
          << test::readFile(dir / "err.txt");
      // compare ends with 0 when both files hold the same image, whatever their formats, so the
      // text outputs need no conversion back to binary.
      EXPECT_EQ(zam(dir, {"compare", out, "image.bin"}), 0)
          << out << test::readFile(dir / "out.txt");
    }
  }
  // --swap 4 against srec_cat's.
  ASSERT_EQ(zam(dir, {"-t", "bin", "--swap", "4", "-o", "s4.bin", "image.bin"}), 0);
  ASSERT_EQ(
      peer(dir, {kSrecCat, "image.bin", "-binary", "-byte-swap", "4", "-o", "p4.bin", "-binary"}),
      0);
  EXPECT_EQ(test::readBytes(dir / "s4.bin"), test::readBytes(dir / "p4.bin"));
}

TEST(RomSet, ChipNamesAndTheSummaryOfEachChip) {
  // The chip's number goes before the last extension only, so PROG.V1.hex keeps its .V1, and the
  // folder stays in front. A name without an extension gets the number at its end.
  const std::pair<std::string, std::vector<std::string>> names[] = {
      {"ROM.bin", {"ROM-0.bin", "ROM-1.bin"}},
      {"out/PROG.V1.hex", {"out/PROG.V1-0.hex", "out/PROG.V1-1.hex"}},
      {"IMAGE", {"IMAGE-0", "IMAGE-1"}},
  };
  for (const auto& [destination, want] : names) EXPECT_EQ(chipNames(destination, 2), want);
  EXPECT_EQ(chipNames("a.bin", 4).back(), "a-3.bin");
  // A name that is nothing but a dot and letters counts as having no extension, so the number
  // follows it.
  EXPECT_EQ(chipNames(".bin", 2).front(), ".bin-0");
  // The way back from the first chip's name to the set's. A name without -0 stays as it is, and so
  // does -0.bin, where nothing would be left before the extension.
  for (const auto& [first, set] : {std::pair{"ROM-0.bin", "ROM.bin"},
                                   {"out/A-0", "out/A"},
                                   {"ROM.bin", "ROM.bin"},
                                   {"-0.bin", "-0.bin"}})
    EXPECT_EQ(setOfFirstChip(first), set);

  test::TempFolder dir;
  test::writeFile(dir / "img.bin", Bytes{1, 2, 3, 4, 5, 6, 7});
  test::Run run(dir.path());
  ImageRequest r;
  r.folder = dir.path();
  r.sources = {{dir.path(), "img.bin", SourceFormat::Binary, std::nullopt}};
  r.split = 4;
  r.target = Target::Binary;
  r.destination = "rom.bin";
  convertImage(run.frame, r);
  ASSERT_EQ(run.frame.lastEnding(), RunEnding::Succeeded) << run.onlyMessage();
  // Seven bytes make two words of four chips; the last chip's second byte is the fill.
  EXPECT_EQ(test::readBytes(dir / "rom-3.bin"), (Bytes{4, 0xFF}));
  // The total covers the fill too: 1 to 7 add up to 0x1C, and 0xFF makes it 0x11B. The chips' sums
  // are 1+5, 2+6, 3+7 and 4+0xFF, that is 6, 8, 0xA and 0x103, which add up to the same total.
  EXPECT_EQ(run.onlyMessage(),
            "Bin to Bin 変換終了．\r出力データサイズ: 8Byte\r変換時間: 0:00:00\r"
            "トータルサム: 000000011B\r"
            "rom-0.bin: 2Byte サム: 0000000006\rrom-1.bin: 2Byte サム: 0000000008\r"
            "rom-2.bin: 2Byte サム: 000000000A\rrom-3.bin: 2Byte サム: 0000000103");
  // The language outlives the run, so Japanese is set again straight after the conversion; the
  // tests that follow expect Japanese messages. The same request is run again over the chips
  // already there, with a Run of its own for its message.
  text::setLanguage(Language::English);
  test::Run english(dir.path());
  convertImage(english.frame, r);
  text::setLanguage(Language::Japanese);
  EXPECT_NE(english.onlyMessage().find("\rrom-3.bin: 2 bytes, sum 0000000103"), std::string::npos)
      << english.onlyMessage();
}

TEST(RomSet, ChipsOfDifferentSizesAreRefusedNamingTheOneThatDiffers) {
  test::TempFolder dir;
  test::writeFile(dir / "a.bin", Bytes(4, 1));
  test::writeFile(dir / "b.bin", Bytes(4, 2));
  test::writeFile(dir / "c.bin", Bytes(3, 3));
  test::Run run(dir.path());
  ImageRequest r;
  r.folder = dir.path();
  // Only c.bin has another size. a.bin is both the first and the last chip, so the message reads
  // the same whichever of the two c.bin is measured against.
  for (const char* n : {"a.bin", "b.bin", "c.bin", "a.bin"})
    r.sources.push_back({dir.path(), n, SourceFormat::Binary, std::nullopt});
  r.join = 4;
  r.destination = "out.bin";
  convertImage(run.frame, r);
  EXPECT_EQ(run.frame.lastEnding(), RunEnding::Failed);
  EXPECT_EQ(run.onlyMessage(),
            "c.bin (3Byte)のサイズが次のチップと異なります: a.bin (4Byte)\r"
            "ROMセットのチップは同じサイズにしてください．");
  EXPECT_FALSE(fs::exists(dir / "out.bin"));
}

// Real-shaped pieces of a production image: a soft device at 0, a bootloader above it, an
// application at 0x2000 and a configuration block far above.
struct Parts {
  // The pieces are bare bytes; the test gives each its address. They fill 0 to 0xFFF, 0x1000 to
  // 0x1FFF and 0x2000 to 0x9344 without a gap, then nothing follows up to the configuration block.
  // Each is made with a different second argument, so that a piece in the wrong place shows.
  Bytes softDevice = test::randomBytes(0x1000, 11);
  Bytes boot = test::randomBytes(0x1000, 12);
  Bytes app = test::randomBytes(0x7345, 13);
  Bytes config = test::randomBytes(0x100, 14);
};

TEST(Merge, SeveralSourcesAreTheImageSrecCatAndIntelhexMerge) {
  if (std::string why = skipWithout({{kSrecCat, "srec_cat"}}); !why.empty()) GTEST_SKIP() << why;
  test::TempFolder dir;
  Parts p;
  test::writeFile(dir / "sd.bin", p.softDevice);
  test::writeFile(dir / "boot.bin", p.boot);
  test::writeFile(dir / "app.bin", p.app);
  test::writeFile(dir / "config.bin", p.config);
  ASSERT_EQ(
      peer(dir, {kSrecCat, "boot.bin", "-binary", "-offset", "0x1000", "-o", "boot.hex", "-intel"}),
      0);
  ASSERT_EQ(
      peer(dir, {kSrecCat, "app.bin", "-binary", "-offset", "0x2000", "-o", "app.hex", "-intel"}),
      0);
  ASSERT_EQ(peer(dir, {kSrecCat, "config.bin", "-binary", "-offset", "0x3F000", "-o", "config.mot",
                       "-motorola", "-execution-start-address", "0"}),
            0);
  ASSERT_EQ(peer(dir, {kSrecCat, "sd.bin", "-binary", "boot.hex", "-intel", "app.hex", "-intel",
                       "config.mot", "-motorola", "-o", "peer.hex", "-intel"}),
            0);
  for (const char* out : {"merged.hex", "merged.mot", "merged.bin"}) {
    SCOPED_TRACE(out);
    // A binary file carries no addresses, so sd.bin gets its own after the @, while the text files
    // bring theirs. No -t is given: the output's extension alone differs between the runs, and
    // srec_cat reads the two text files below in the formats their extensions name.
    ASSERT_EQ(zam(dir, {"-a", "-o", out, "sd.bin@0", "boot.hex", "app.hex", "config.mot"}), 0)
        << test::readFile(dir / "err.txt");
    const bool binary = std::string(out) == "merged.bin";
    std::vector<std::string> cmp = {"compare", out, "peer.hex"};
    // The binary output has 0xFF where peer.hex has no data at all, so compare must be told the
    // fill. The text outputs leave those gaps out and are compared without it.
    if (binary) cmp.insert(cmp.end(), {"--fill", "0xFF"});
    EXPECT_EQ(zam(dir, cmp), 0) << test::readFile(dir / "out.txt");
  }
  // The binary image goes from 0 to the ROM size that holds the configuration block: 256 KiB.
  EXPECT_EQ(fs::file_size(dir / "merged.bin"), 262144u);
  // srec_cat reads what zam wrote back to that image, its gaps filled alike.
  for (auto [file, format] : {std::pair{"merged.hex", "-intel"}, {"merged.mot", "-motorola"}}) {
    // The end of the filled range is exclusive, so back.bin gets exactly the 0x40000 bytes of
    // merged.bin.
    ASSERT_EQ(peer(dir, {kSrecCat, file, format, "-fill", "0xFF", "0", "0x40000", "-o", "back.bin",
                         "-binary"}),
              0)
        << test::readFile(dir / "peer.txt");
    EXPECT_EQ(test::readBytes(dir / "back.bin"), test::readBytes(dir / "merged.bin")) << file;
  }
  // Python's intelhex merges the Intel HEX files the same (where Debian's python3-intelhex is).
  if (kPython.empty() ||
      test::runProgram({kPython, "-c", "import intelhex"}, "peer.txt", "peer.txt") != 0)
    GTEST_SKIP() << "python3-intelhex not found";
  // With overlap='error' the merge raises an exception if the files share an address, and Python
  // then ends with a failure status. The boot piece ends right below 0x2000, where the application
  // starts, so they touch without overlapping.
  ASSERT_EQ(peer(dir, {kPython, "-c",
                       "from intelhex import IntelHex\n"
                       "a = IntelHex('boot.hex')\n"
                       "a.merge(IntelHex('app.hex'), overlap='error')\n"
                       "a.write_hex_file('python.hex')\n"}),
            0)
      << test::readFile(dir / "peer.txt");
  ASSERT_EQ(zam(dir, {"-o", "two.hex", "boot.hex", "app.hex"}), 0);
  EXPECT_EQ(zam(dir, {"compare", "two.hex", "python.hex"}), 0) << test::readFile(dir / "out.txt");
}

TEST(Merge, OverlapsThatDifferAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    std::vector<std::string> sources;
    const char* message;  // "" when the merge succeeds
  };
  // a.hex holds 11 22 33 from 0x10 and b.hex holds 99 FF from 0x11, so they differ at 0x11 and
  // 0x12 and the lower address is reported. In the third case c.bin already clashes with b.hex at
  // 0x12, yet the later pair's clash at 0x11 wins. The two files are named in the order of the
  // sources. d.mot repeats 22 33 from 0x11, so it agrees with a.hex.
  const Case cases[] = {
      {"two Intel HEX files",
       {"a.hex", "b.hex"},
       "2つのソースが同じアドレスに異なる値を書き込んでいます．\r"
       "アドレス 0x00000011: a.hex 0x22, b.hex 0x99\r処理を中断します．"},
      {"a binary file at its address",
       {"a.hex", "c.bin@0x12"},
       "2つのソースが同じアドレスに異なる値を書き込んでいます．\r"
       "アドレス 0x00000012: a.hex 0x33, c.bin 0x00\r処理を中断します．"},
      {"the lowest address of any pair",
       {"c.bin@0x12", "b.hex", "a.hex"},
       "2つのソースが同じアドレスに異なる値を書き込んでいます．\r"
       "アドレス 0x00000011: b.hex 0x99, a.hex 0x22\r処理を中断します．"},
      {"bytes that agree may overlap", {"a.hex", "d.mot"}, ""},
  };
  // All cases share this folder, and the one that succeeds has to stay last: it writes out.bin,
  // which every refused merge must leave holding its earlier text.
  test::TempFolder dir;
  test::writeFile(dir / "a.hex", ":0300100011223387\n:00000001FF\n");
  test::writeFile(dir / "b.hex", ":0200110099FF55\n:00000001FF\n");
  test::writeFile(dir / "c.bin", Bytes{0, 0});
  test::writeFile(dir / "d.mot", "S1050011223394\nS9030000FC\n");
  test::writeFile(dir / "out.bin", "earlier");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Run run(dir.path());
    ImageRequest r;
    r.folder = dir.path();
    for (const std::string& s : c.sources) {
      // These runs call convertImage directly, so the test takes the name@address form apart
      // itself. Without an @ the whole text is the name and the address stays unset; with one,
      // base 16 accepts the 0x prefix.
      const size_t at = s.find('@');
      const std::string name = s.substr(0, at);
      const SourceFormat f = name.ends_with(".hex")   ? SourceFormat::IntelHex
                             : name.ends_with(".mot") ? SourceFormat::MotorolaS
                                                      : SourceFormat::Binary;
      std::optional<uint64_t> address;
      if (at != std::string::npos) address = std::stoull(s.substr(at + 1), nullptr, 16);
      r.sources.push_back({dir.path(), name, f, address});
    }
    r.destination = "out.bin";
    convertImage(run.frame, r);
    if (*c.message) {
      EXPECT_EQ(run.frame.lastEnding(), RunEnding::Failed);
      EXPECT_EQ(run.onlyMessage(), c.message);
      EXPECT_EQ(test::readFile(dir / "out.bin"), "earlier");
    } else {
      EXPECT_EQ(run.frame.lastEnding(), RunEnding::Succeeded) << run.onlyMessage();
    }
  }
  // Only the sources and the destination may remain, after the refused merges as after the
  // successful one.
  EXPECT_EQ(test::listFolder(dir.path()),
            (std::vector<std::string>{"a.hex", "b.hex", "c.bin", "d.mot", "out.bin"}));
}

TEST(Merge, EverySourceIsCheckedAsFullyAsOne) {
  test::TempFolder dir;
  test::writeFile(dir / "a.hex", ":0300100011223387\n:00000001FF\n");
  // The first record is right: 01 + 55 = 56, and AA completes it to 0x100. The second adds up to
  // 0x68 and would need 98, not FF. The file is the second source and shares no address with
  // a.hex, so the checksum is the only ground for refusal.
  test::writeFile(dir / "bad.hex", ":0100000055AA\n:0100010066FF\n:00000001FF\n");
  test::Run run(dir.path());
  ImageRequest r;
  r.folder = dir.path();
  r.sources = {{dir.path(), "a.hex", SourceFormat::IntelHex, std::nullopt},
               {dir.path(), "bad.hex", SourceFormat::IntelHex, std::nullopt}};
  r.destination = "out.hex";
  r.target = Target::IntelHex;
  convertImage(run.frame, r);
  EXPECT_EQ(run.frame.lastEnding(), RunEnding::Failed);
  EXPECT_EQ(run.onlyMessage(), "bad.hex 2行目チェックサムエラーです．\r処理を中断します．");
  EXPECT_FALSE(fs::exists(dir / "out.hex"));
}

}  // namespace
}  // namespace zam

namespace zam {
namespace {

// Ranges far apart, across MiBs and beyond 16 MiB: the Intel HEX of the merge sets each range's
// MiB and section, the Motorola S turns to S3 records; objcopy reads both as the same image.
TEST(Merge, RangesFarApartReadBackInObjcopy) {
  if (std::string why = skipWithout({{kObjcopy, "objcopy"}}); !why.empty()) GTEST_SKIP() << why;
  test::TempFolder dir;
  test::writeFile(dir / "a.bin", test::randomBytes(70000, 21));
  test::writeFile(dir / "b.bin", test::randomBytes(300, 22));
  test::writeFile(dir / "c.bin", test::randomBytes(5, 23));
  for (const char* out : {"far.hex", "far.mot"})
    ASSERT_EQ(zam(dir, {"-o", out, "a.bin@0xFFF0", "b.bin@0x1800010", "c.bin@0x17FFFFE"}), 0)
        << test::readFile(dir / "err.txt");
  // objcopy writes its own Intel HEX of what it read of each (our Motorola S reader's space ends
  // at 16 MiB from the base, so the comparison is with our Intel HEX).
  for (auto [out, format] : {std::pair{"far.hex", "ihex"}, {"far.mot", "srec"}}) {
    SCOPED_TRACE(out);
    ASSERT_EQ(peer(dir, {kObjcopy, "-I", format, "-O", "ihex", out, "peer.hex"}), 0)
        << test::readFile(dir / "peer.txt");
    EXPECT_EQ(zam(dir, {"compare", "far.hex", "peer.hex"}), 0) << test::readFile(dir / "out.txt");
  }
  // The counter-check: compare must end with 1 when one side lacks ranges, or the zeros above
  // would prove nothing.
  EXPECT_EQ(zam(dir, {"compare", "far.hex", "a.bin@0xFFF0"}), 1);
  // An S2 record's three address bytes end at 0xFFFFFF, so 0x1800010 needs the four of S3. The
  // newline in the search makes it match only at the start of a record.
  EXPECT_NE(test::readFile(dir / "far.mot").find("\nS3"), std::string::npos);
}

}  // namespace
}  // namespace zam
