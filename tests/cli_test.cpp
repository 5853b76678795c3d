/*
 * Runs the built zam program as a separate process in temporary folders and checks its exit
 * status, both output streams, the files it makes and the files it must leave alone. Most tests
 * write small sources, call the zam helper and compare whole texts, so a change of wording in the
 * program has to be made here as well. The interrupt test starts the process itself, because it
 * must send a signal while the run is going. Two more tests hold the manual pages and the bash
 * completion against the usage text, so that a new option cannot be left out of either.
 */
#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

#include "cli/options.h"
#include "core/os/file_system.h"
#include "core/texts.h"
#include "support/failing_file_system.h"
#include "support/files.h"

namespace zam {
namespace {

namespace fs = std::filesystem;

// One finished run: the exit status and the whole text of each stream.
struct Result {
  int status;
  std::string out, err;
};

// Runs zam with the arguments from a shell in the folder, with the locale variables given (none
// by default).
Result zam(const test::TempFolder& dir, std::vector<std::string> args,
           const test::Locale& locale = {}) {
  // The program's path goes in front, since the callers pass only the words after it.
  args.insert(args.begin(), ZAM_CLI);
  // The streams are captured in files inside the folder, so no test may use the names stdout.txt
  // and stderr.txt for its own files.
  int status = test::runProgram(args, "stdout.txt", "stderr.txt", dir.path(), locale);
  Result r{status, test::readFile(dir / "stdout.txt"), test::readFile(dir / "stderr.txt")};
  // Both captures go once they are read. The tests compare whole folder listings, and these two
  // files would show up in them as something the run had left.
  fs::remove(dir / "stdout.txt");
  fs::remove(dir / "stderr.txt");
  return r;
}

TEST(Cli, VersionAndUsage) {
  test::TempFolder dir;
  EXPECT_EQ(zam(dir, {"--version"}).out, "zam 0.72.0\n");
  // The same text opens the help and follows each usage error, so it is written once and used for
  // both.
  const std::string usage =
      "usage: zam [-f bin|hex|mot] [-t bin|hex|mot] [-o DEST] [-q] [-a] [-b ADDR] [--rom-size "
      "SIZE]\n"
      "           [--fill BYTE] [--record-length N] [--linear] [--split N | --join N] [--swap "
      "2|4]\n"
      "           SOURCE...\n"
      "       zam info [--json] [-f bin|hex|mot] [-a] [-b ADDR] [--rom-size SIZE] [--fill BYTE]\n"
      "           FILE...\n"
      "       zam compare [--fill BYTE] A B\n"
      "       zam --help | --version\n";
  // Asking for help is a success: status 0 and the text on standard output, unlike the same usage
  // after an error. The comparison is exact, blank lines included.
  Result help = zam(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out, usage + R"help(
Converts a ROM writer's source file between a binary image, Intel HEX and Motorola S.

SOURCE is recognised by its first record: Intel HEX, Motorola S, or else a binary image.
A text source becomes a binary image; a binary image becomes Intel HEX (default) or
Motorola S. A text file whose first record fails its check is refused. A SOURCE of -
is standard input (with -o DEST).

  -f, --from bin|hex|mot
                  the source's format, instead of the one its first record shows (every
                  record of a text source is still checked)
  -t bin|hex|mot  the target format (default: bin for text sources, hex for binary ones)
  -o DEST         the destination (default: SOURCE's name up to its first '.' with the
                  target's extension .bin, .hex or .mot, in SOURCE's folder); - is
                  standard output, which then takes the image alone
  -q              no progress bar
  --help          this text
  --version       the version

Settings, each for the conversions it names (for any other one it is a usage error):
  -a, --all-records  text sources: also take the start address records (Intel HEX types
                     03 and 05) and the record counts (Motorola S S5 and S6, which must
                     equal the number of data records before them)
  -b, --base ADDR    the address of the image's first byte, a multiple of 0x10000
                     (default 0): a binary source is written at ADDR, a text source's
                     image starts at ADDR (data below ADDR, or 16 MiB or more above it
                     for Motorola S, is an error)
  --rom-size SIZE    text sources: the image is exactly SIZE bytes, with an optional K
                     or M (32K, 2M; default: 64K, 128K, 256K, 512K or whole MiB, the
                     smallest that holds the data); data beyond it is an error
  --fill BYTE        text sources: the value of every byte no record sets (default 0xFF)
  --record-length N  binary sources: data bytes per record, 1 to 255 for Intel HEX and
                     1 to 250 for Motorola S (default 32)
  --linear           Intel HEX output: addresses set by type-04 records only, one every
                     64 KiB, and no type-02 records
Numbers are decimal or hexadecimal with 0x.

ROM sets and several sources in one image:
  --split N   writes N chip images (2 or 4): chip k holds the bytes whose address
              modulo N is k, named DEST's stem, -k and its extension (ROM-0.bin ...)
  --join N    takes N chip images of one size, the SOURCEs in chip order, and writes
              them interleaved as one image
  --swap 2|4  swaps the bytes within each 16- or 32-bit word (before a split, after
              a join)
  Several SOURCEs without --join are merged into one image (-o DEST is needed); a
  binary one is placed as FILE@ADDRESS (else at the base). Bytes that two sources
  write differently are refused before anything is written. The target is -t, else
  DEST's extension (.bin, .hex, .mot), else as for one source; Binary is a target for
  binary sources too. --fill sets the bytes between them and after a short word or chip.
  The summary gives each chip's size and byte sum.
  Examples:
    zam --split 2 -o ROM.bin PROGRAM.HEX          ROM-0.bin and ROM-1.bin
    zam -t bin --join 2 -o PROGRAM.BIN ROM-0.bin ROM-1.bin
    zam -t bin --swap 2 -o SWAPPED.BIN WORDS.BIN
    zam -o FIRMWARE.HEX BOOT.HEX APP.HEX CONFIG.BIN@0x3F000

zam info FILE...: what each file holds, writing nothing: its format, records by type,
  data ranges, start address, byte sum, CRC-32 of the data, the image size a conversion
  with the settings given would write, and the first error (status 1 when there is one);
  --json prints one JSON object a line. FILE@ADDRESS places a binary file.
  Example: zam info --json FIRMWARE.HEX
zam compare A B: status 0 when both hold the same bytes at the same addresses, whatever
  their formats, 1 with the first difference when not, 2 when one cannot be read;
  --fill BYTE counts unwritten bytes as BYTE. A binary file starts at 0, or FILE@ADDRESS.
  Example: zam compare --fill 0xFF FIRMWARE.HEX ROM.BIN

The summary (the sum of the data bytes and, for a binary image, of the whole image with
its fill, then the file written) goes to standard output, errors to standard error, each
line after "zam: ". An existing destination is replaced. Ctrl+C cancels the run.
They are in English when LANGUAGE, LC_ALL, LC_MESSAGES or LANG (the first one set)
names English, in Japanese otherwise.
A second Ctrl+C, SIGTERM, SIGHUP and SIGQUIT stop the run at once. Either way the run's
files go and an earlier destination stays as it was; a signal that comes once the new
image has replaced it ends zam with 0.
Exit status: 0 converted, 1 the conversion failed, 2 usage error, 130 cancelled,
128 + the signal's number when a signal stopped it (130 Ctrl+C, 129 SIGHUP, 143 SIGTERM).

Examples:
  zam ROM.BIN                      ROM.BIN to Intel HEX, in ROM.hex beside it
  zam -t mot -o out/rom.mot ROM.BIN
                                   to Motorola S records in out/rom.mot
  zam -a -b 0x08000000 prog.hex    objcopy's Intel HEX of an STM32 program to prog.bin,
                                   the image from 0x08000000
  zam -q -o - rom.hex | sha256sum  the image on standard output, the summary on
                                   standard error
)help");
  // A usage error: its line and the usage on standard error, nothing on standard output, 2.
  const std::pair<std::vector<std::string>, const char*> errors[] = {
      {{}, "no SOURCE given"},
      {{"-t"}, "option -t needs a value"},
      {{"-t", "elf", "x"}, "unknown target 'elf' (use bin, hex or mot)"},
      {{"-x", "x"}, "unknown option '-x'"},
      {{"a", "b"}, "several sources need -o DEST"},
      {{"--split", "2", "-o", "x", "a", "b"}, "--split takes one SOURCE, 2 given"},
      {{"--join", "2", "-o", "x", "a"}, "--join 2 needs 2 sources in chip order, 1 given"},
      {{"info"}, "zam info needs a FILE"},
      {{"compare", "a"}, "zam compare needs two files, 1 given"},
      {{"-o"}, "option -o needs a value"},
  };
  for (const auto& [args, problem] : errors) {
    SCOPED_TRACE(problem);
    // The folder is empty, so names such as a and b do not exist. Getting the usage problem and
    // status 2, not a missing file and status 1, shows that the words are judged before a source
    // is opened.
    Result r = zam(dir, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string("zam: ") + problem + "\n" + usage);
    EXPECT_EQ(r.out, "");
  }
}

// The manual pages describe the programs as they are: every option of the usage in zam(1),
// every key the window stores and every setting in zamverter(1), the languages in both, and the
// 4 GiB reach of a binary source, not the 2 GiB of earlier versions.
TEST(Manual, DescribesEveryOptionSettingAndStoredKey) {
  const fs::path root = ZAM_SOURCE_DIR;
  // This string hides the function zam in the rest of the test, which runs no program.
  const std::string zam = test::readFile(root / "packaging" / "zam.1");
  const std::string window = test::readFile(root / "packaging" / "zamverter.1");
  // An option as troff writes it: each '-' escaped.
  auto roff = [](const std::string& option) {
    // "--rom-size" becomes "\-\-rom\-size", the form to search for in the page source.
    std::string out;
    for (char c : option) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
  };
  const std::string usage = cli::kUsage;
  size_t options = 0;
  // An option runs from a '-' to the next space, ']', '|' or line end: "[--rom-size SIZE]" gives
  // "--rom-size". The search goes on from that end; from the next character it would also pick up
  // "-rom-size" and "-size". An option at the very end of the text sets at to npos, and the next
  // find ends the loop.
  for (size_t at = 0; (at = usage.find('-', at)) != std::string::npos;) {
    const size_t end = usage.find_first_of(" ]|\n", at);
    const std::string option = usage.substr(at, end - at);
    at = end;
    SCOPED_TRACE(option);
    // As a tag of the options' list or of the synopsis: bold, or bold then roman or italic.
    const char* const tags[] = {".B ", ".BR ", ".BI ", ".RB [ "};
    // The tag has to start a line and be followed by the option, so a mention within a paragraph
    // does not count as a listing.
    const bool listed = std::any_of(std::begin(tags), std::end(tags), [&](const char* tag) {
      return zam.find(std::string("\n") + tag + roff(option)) != std::string::npos;
    });
    EXPECT_TRUE(listed) << "zam.1 lists no " << option;
    ++options;
  }
  // A lower limit on the options found: if the loop above met no '-' at all, it would check
  // nothing and pass.
  EXPECT_GE(options, 12u);
  // The usage gives only the short forms of the first three and leaves out "--", so the loop above
  // does not reach them. Here a mention anywhere in the page is enough.
  for (const char* long_ : {"--all-records", "--base", "--from", "--"})
    EXPECT_NE(zam.find(roff(long_)), std::string::npos) << long_;
  for (const std::string& page : {zam, window}) {
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
      EXPECT_NE(page.find(variable), std::string::npos) << variable;
    EXPECT_NE(page.find("4\\~GiB (4,294,967,296 bytes)"), std::string::npos);
    EXPECT_EQ(page.find("2,147,418,111"), std::string::npos);
  }
  // From the FILES heading to the end of the page, so a stored key named only further up does not
  // count. Without the heading substr throws, which fails the test as well.
  const std::string files = window.substr(window.find(".SH FILES"));
  for (const char* key : {"MainLeft", "MainTop", "AllRecords", "BaseAddress", "RomSize", "FillByte",
                          "RecordLength", "LinearAddress"})
    EXPECT_NE(files.find(key), std::string::npos) << key;
  // Written with the hyphens already escaped, as the page has to name the command line's option
  // for each setting.
  for (const char* option : {"zam \\-a", "zam \\-b", "zam \\-\\-rom\\-size", "zam \\-\\-fill",
                             "zam \\-\\-record\\-length", "zam \\-\\-linear"})
    EXPECT_NE(window.find(option), std::string::npos) << option;
}

TEST(Cli, ConvertsBesideTheSourceByDefault) {
  test::TempFolder dir;
  fs::create_directory(dir / "roms");
  // Two dots in the name show where it is cut: the proposed name keeps what stands before the
  // first dot, so ROM.V1.BIN gives ROM.hex, not ROM.V1.hex.
  test::writeFile(dir / "roms/ROM.V1.BIN", std::string("\x01\x02", 2));
  Result r = zam(dir, {"roms/ROM.V1.BIN"});
  EXPECT_EQ(r.status, 0);
  // The summary, then the file written, beside SOURCE as the command line named it.
  EXPECT_EQ(r.out,
            "Bin to HEX 変換終了．\nデータサイズ: 2Byte\n変換時間: 0:00:00\nトータルサム: "
            "0000000003\n変換後ファイル: " +
                os::utf8(fs::path("roms") / "ROM.hex") + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(test::readFile(dir / "roms/ROM.hex"),
            ":020000020000FC\r\n:020000000102FB\r\n:00000001FF\r\n");
  // -o is taken relative to the shell's folder. An earlier file is replaced, as command-line
  // tools do, and the summary names it as -o gave it.
  test::writeFile(dir / "here.hex", "earlier\n");
  // With -q the summary is still printed; it turns off just the progress bar.
  r = zam(dir, {"-q", "-o", "here.hex", "roms/ROM.V1.BIN"});
  EXPECT_EQ(r.status, 0);
  // Only the end is compared: the sum and the destination, here as a plain name, since that is how
  // -o gave it.
  EXPECT_TRUE(r.out.ends_with("\nトータルサム: 0000000003\n変換後ファイル: here.hex\n")) << r.out;
  EXPECT_EQ(test::readFile(dir / "here.hex"),
            ":020000020000FC\r\n:020000000102FB\r\n:00000001FF\r\n");
}

TEST(Cli, TargetsMustFitTheSource) {
  test::TempFolder dir;
  test::writeFile(dir / "a.hex", ":00000001FF\r\n");
  test::writeFile(dir / "b.bin", "\x01");
  // The words are valid by themselves. The error can arise only once the source's first record has
  // shown its format, and it still counts as a usage error with status 2.
  Result r = zam(dir, {"-t", "mot", "a.hex"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("not offered for an Intel HEX source"), std::string::npos);
  // A plain conversion from binary to binary is refused. Binary becomes a target for such a source
  // with --join or --swap, or when several sources are merged.
  EXPECT_EQ(zam(dir, {"-t", "bin", "b.bin"}).status, 2);
  EXPECT_FALSE(fs::exists(dir / "a.bin"));
}

// A setting that the conversion does not take, or a value beyond what it takes, is a usage error
// that names the option; nothing is written.
TEST(Cli, SettingsThatDoNotFitTheConversionAreUsageErrors) {
  test::TempFolder dir;
  // One source of each format, all of them convertible without the wrong setting, so the setting
  // is the one reason for the refusal.
  test::writeFile(dir / "a.hex", ":00000001FF\r\n");
  test::writeFile(dir / "b.bin", "\x01");
  test::writeFile(dir / "c.mot", "S804000000FB\r\n");
  const std::pair<std::vector<std::string>, const char*> rows[] = {
      {{"--fill", "0", "b.bin"}, "--fill does not apply to a binary source"},
      {{"-a", "-t", "mot", "b.bin"}, "-a does not apply to a binary source"},
      {{"--rom-size", "32K", "b.bin"}, "--rom-size does not apply to a binary source"},
      {{"--linear", "-t", "mot", "b.bin"}, "--linear does not apply to Motorola S output"},
      {{"--record-length", "16", "a.hex"}, "--record-length does not apply to an Intel HEX source"},
      {{"--linear", "c.mot"}, "--linear does not apply to a Motorola S source"},
      {{"-t", "mot", "--record-length", "251", "b.bin"},
       "--record-length: 251 is out of range for Motorola S (1 to 250)"},
      {{"--rom-size", "32M", "c.mot"},
       "--rom-size: 32M is out of range for a Motorola S source (up to 16M)"},
      {{"-b", "0x1234", "b.bin"}, "-b: 0x1234 is not a multiple of 0x10000"},
      {{"--fill", "0x100", "a.hex"}, "--fill: 0x100 is out of range (0 to 0xFF)"},
  };
  for (const auto& [args, problem] : rows) {
    SCOPED_TRACE(problem);
    Result r = zam(dir, args);
    EXPECT_EQ(r.status, 2);
    // Just the first line, as the usage follows it. If no line end were found, npos + 1 would be 0
    // and the comparison would fail against an empty text.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), std::string("zam: ") + problem + "\n");
    EXPECT_EQ(r.out, "");
    // Nothing is written by a refused run, so one folder serves all the rows.
    EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"a.hex", "b.bin", "c.mot"}));
  }
}

TEST(Cli, SettingsReachTheWriters) {
  test::TempFolder dir;
  test::writeFile(dir / "b.bin", std::string("\x01\x02\x03", 3));
  // All three settings show in the text: --linear and the base give one type-04 record with 0800,
  // and the record length of 2 splits three bytes into 2 + 1, the second record at address 0002.
  EXPECT_EQ(
      zam(dir, {"-q", "-b", "0x08000000", "--record-length", "2", "--linear", "b.bin"}).status, 0);
  EXPECT_EQ(test::readFile(dir / "b.hex"),
            ":020000040800F2\r\n:020000000102FB\r\n:0100020003FA\r\n:00000001FF\r\n");
  // An address of 0x08000000 needs four bytes, so the data record is an S3 and the end record an
  // S7, which repeats the base. The count 08 is 4 + 3 + 1.
  EXPECT_EQ(zam(dir, {"-q", "--base", "0x08000000", "-t", "mot", "b.bin"}).status, 0);
  EXPECT_EQ(test::readFile(dir / "b.mot"),
            "S0130000436F6E766572746564206279205A414D3F\r\nS30808000000010203E9\r\n"
            "S70508000000F2\r\n");
  // A source that would reach past the top of 4 GiB is refused like a source that is too large.
  test::writeFile(dir / "big.bin", std::string(65537, '\x01'));
  Result r = zam(dir, {"-q", "-b", "0xFFFF0000", "big.bin"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, test::zamErrorLines(
                       "big.binをベースアドレス(0xFFFF0000)に置くと4Gのアドレス範囲を超えます．\n"
                       "ZAMは4Gを超えるIntel HEX変換に対応していません．"));
  EXPECT_FALSE(fs::exists(dir / "big.hex"));
}

// Each error line starts with "zam: ", and a file error says which file and why: a folder as the
// source is told as one, a destination that cannot be created gets the system's reason.
TEST(Cli, FailuresGoToStandardErrorWithStatus1) {
  test::TempFolder dir;
  Result missing = zam(dir, {"nothing.bin"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "zam: 入力ファイルがありません\n");
  test::writeFile(dir / "a.bin", "\x01");
  // The message gives only the file's name, not the path typed. The system's reason is asked for
  // with the same path, as its wording differs between systems.
  Result r = zam(dir, {"-o", "no/such/dir/a.hex", "a.bin"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, test::zamErrorLines("a.hex を作成できません．\n" +
                                       test::reasonOfCreating(dir / "no/such/dir/a.hex")));
  EXPECT_EQ(r.out, "");
  fs::create_directory(dir / "roms");
  // Both spellings of the folder must be recognised, and the message repeats the one typed, slash
  // included.
  for (const char* folder : {"roms", "roms/"}) {
    SCOPED_TRACE(folder);
    r = zam(dir, {folder});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              test::zamErrorLines(std::string(folder) + " はフォルダです．\n処理を中断します．"));
  }
  // Here the destination is an existing folder, and the message ends in the general line instead
  // of a system reason.
  EXPECT_EQ(zam(dir, {"-o", "roms", "a.bin"}).err,
            test::zamErrorLines("roms を作成できません．\n処理を中断します．"));
  // Checked after all the failures, so a file left by any of them would be found here.
  EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"a.bin", "roms"}));
}

// A file of the given length that begins with text, the rest a hole where the system makes one.
void sparseFile(const fs::path& name, uint64_t length, const std::string& text = "") {
  // The text is written first and then the file is lengthened, which keeps the text at the start;
  // what is added reads as zeros.
  test::writeFile(name, text);
  fs::resize_file(name, length);
}

// A binary source above 4 GiB fits no target: refused by its size before it is read through,
// whatever target is asked for, and nothing is created. A text source of that size converts.
TEST(Cli, RefusesABinarySourceAboveFourGiBBeforeReadingIt) {
  test::TempFolder dir;
  const uint64_t kLength = (uint64_t{1} << 32) + 1;
  sparseFile(dir / "big.bin", kLength);
  test::writeFile(dir / "big.hex", "earlier");
  // The last two rows matter most. Neither gets a message of its own, and "-t bin", a usage error
  // for a small binary source, ends with status 1, so the size is tested before the target.
  const std::vector<std::vector<std::string>> runs = {
      {"big.bin"}, {"-t", "hex", "big.bin"}, {"-t", "mot", "big.bin"}, {"-t", "bin", "big.bin"}};
  for (const auto& args : runs) {
    SCOPED_TRACE(args.size() > 1 ? args[1] : "default");
    Result r = zam(dir, args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, test::zamErrorLines("big.binのサイズが4Gを超えています．\n"
                                         "ZAMは4Gを超えるIntel HEX変換に対応していません．"));
    EXPECT_EQ(r.out, "");
    // Runs after each refusal: the earlier big.hex is still there and no temporary file stands
    // beside it.
    EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"big.bin", "big.hex"}));
    EXPECT_EQ(test::readFile(dir / "big.hex"), "earlier");
  }
  // An end record followed by over 4 GiB of zeros. What stands behind the end record does not
  // count, and with no data the image is the smallest size, 64K, all fill.
  sparseFile(dir / "text.hex", kLength, ":00000001FF\r\n");
  Result r = zam(dir, {"-q", "text.hex"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test::readFile(dir / "text.bin"), std::string(65536, '\xff'));
}

// Names and texts beyond ASCII: on Windows names are UTF-16 and the console has a code page of
// its own, yet a Japanese source and destination convert, the proposed name keeps the Japanese,
// and what zam writes is UTF-8.
TEST(Cli, JapaneseNamesConvertAndTheOutputIsUtf8) {
  test::TempFolder dir;
  // The literal is UTF-8, so pathFromUtf8 makes the path for the file calls, while the command
  // line gets the same bytes. The name again has two dots, and the part before the first is
  // Japanese.
  const std::string source = "日本語のROM.V1.BIN";
  test::writeFile(dir / os::pathFromUtf8(source), std::string("\x01\x02", 2));
  Result r = zam(dir, {source});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Bin to HEX 変換終了．\nデータサイズ: 2Byte\n変換時間: 0:00:00\nトータルサム: "
            "0000000003\n変換後ファイル: 日本語のROM.hex\n");
  EXPECT_EQ(test::readFile(dir / os::pathFromUtf8("日本語のROM.hex")),
            ":020000020000FC\r\n:020000000102FB\r\n:00000001FF\r\n");

  fs::create_directory(dir / os::pathFromUtf8("出力先"));
  // The folder and the file are both named in Japanese, so each part of the path has to survive
  // the conversion of names.
  r = zam(dir, {"-q", "-t", "mot", "-o", "出力先/変換後.mot", source});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test::listFolder(dir / os::pathFromUtf8("出力先")),
            std::vector<std::string>{"変換後.mot"});

  r = zam(dir, {"無い.bin"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zam: 入力ファイルがありません\n");
}

// A run that fails (a bad record) leaves an earlier destination as it was, and nothing else.
TEST(Cli, AFailedRunLeavesTheEarlierDestination) {
  test::TempFolder dir;
  // The second record is the bad one: 01 + 01 is 02 and its checksum should be FE, not FF. The
  // first is sound, so the source is taken as Intel HEX and the failure comes while it is being
  // converted.
  test::writeFile(dir / os::pathFromUtf8("壊れた.hex"),
                  ":020000020000FC\r\n:0100000001FF\r\n:00000001FF\r\n");
  test::writeFile(dir / os::pathFromUtf8("壊れた.bin"), "earlier");
  Result r = zam(dir, {"壊れた.hex"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, test::zamErrorLines(std::string("壊れた.hex 2") + text::kChecksumError + "\n" +
                                       text::kAbort));
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(test::readFile(dir / os::pathFromUtf8("壊れた.bin")), "earlier");
  EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"壊れた.bin", "壊れた.hex"}));
}

// A text file is never taken for a binary image: one whose first record fails its check (behind
// any text, a comment with a ':' in it too) is refused with that record's error, status 1 and
// nothing written, and one whose first record holds behind a comment converts. -f takes the
// source as the format named without looking; the readers check every record all the same.
TEST(Cli, ATextSourceIsRefusedWhenItsFirstRecordFailsAndFromForcesTheFormat) {
  test::TempFolder dir;
  // The first record adds up to 88, so its checksum would have to be 78; the 77 makes it fail. The
  // end record behind it is sound.
  const std::string bad = ":10000000000102030405060708090A0B0C0D0E0F77\r\n:00000001FF\r\n";
  test::writeFile(dir / "prog.hex", bad);
  // The comment in front moves the bad record to the second line, and the message below has to say
  // 2. Its ':' must not be taken for the start of a record.
  test::writeFile(dir / "comment.hex", "; built: by hand\r\n" + bad);
  test::writeFile(dir / "header.mot", "S00600004844521C\r\nS1040000FFFC\r\nS9030000FC\r\n");
  // 01 + 55 is 56, and AA completes it to 100, so this record passes its check behind the comment.
  test::writeFile(dir / "good.hex", ";CRC in the trailer\r\n:0100000055AA\r\n:00000001FF\r\n");
  test::writeFile(dir / "data.bin", std::string("\x01\x02", 2));
  const std::string csum = std::string(text::kChecksumError) + "\n" + text::kAbort + "\n";
  struct Row {
    std::vector<std::string> args;
    int status;
    std::string err;
    const char* made;  // the file made, or null
  };
  // With -f bin the characters of prog.hex themselves are the image, so its bad checksum no longer
  // matters. With -f hex data.bin is read as text, in which no end record is found. In the last
  // row Motorola S is forced, and a text source is not offered Intel HEX, which is a usage error.
  const Row rows[] = {
      {{"-o", "rom.bin", "prog.hex"}, 1, "prog.hex 1" + csum, nullptr},
      {{"-o", "rom.bin", "comment.hex"}, 1, "comment.hex 2" + csum, nullptr},
      {{"header.mot"}, 1, "header.mot 1" + csum, nullptr},
      {{"good.hex"}, 0, "", "good.bin"},
      // Forced: a text file as a binary image, and the readers on what they are given.
      {{"-f", "bin", "-o", "rom.hex", "prog.hex"}, 0, "", "rom.hex"},
      {{"--from", "hex", "prog.hex"}, 1, "prog.hex 1" + csum, nullptr},
      {{"-f", "hex", "-o", "x.bin", "data.bin"},
       1,
       std::string("data.bin ") + text::kNoEndRecord + "\n" + text::kCannotConvert + "\n",
       nullptr},
      {{"-f", "mot", "-t", "hex", "good.hex"}, 2, "", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args.back() + " " + row.args.front());
    // Puts -q in front of each row's words. The lambda is called at once, because the list has to
    // be built before zam is.
    Result r = zam(dir, [&] {
      std::vector<std::string> a{"-q"};
      a.insert(a.end(), row.args.begin(), row.args.end());
      return a;
    }());
    EXPECT_EQ(r.status, row.status) << r.err;
    // For a usage error only the status is compared, so the row leaves its err empty.
    if (row.status != 2) {
      EXPECT_EQ(r.err, test::zamErrorLines(row.err));
    }
    std::vector<std::string> files{"comment.hex", "data.bin", "good.hex", "header.mot", "prog.hex"};
    if (row.made) files.push_back(row.made);
    // The file made is added at the end, so the list is sorted again before it is compared with
    // the folder's.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(test::listFolder(dir.path()), files);
    // Taking the new file away gives the next row the same five sources to start from.
    if (row.made) fs::remove(dir / row.made);
  }
}

// Ctrl+C cancels at the next poll point: status 130, the cancel box's lines, no destination.
TEST(Cli, InterruptCancelsTheRun) {
#ifdef _WIN32
  GTEST_SKIP() << "Ctrl+C reaches a Windows program as a console event, and the tests have no "
                  "console to raise one in";
#else
  test::TempFolder dir;
  {
    // A large sparse source whose first byte ends the detection's scans at once.
    int fd = ::open((dir / "big.bin").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_EQ(::write(fd, "0", 1), 1);
    // 3 GiB keep the run busy long enough for the signal to arrive before it ends.
    ASSERT_EQ(::ftruncate(fd, off_t{3} << 30), 0);
    ::close(fd);
  }
  // The process is started by hand because its id is needed while it runs: to look at its open
  // files and to send it the signal.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child leaves through _exit when something fails, so it does not run the test program's
    // exit handlers or write out its buffers a second time. 127 is the status a shell gives for a
    // command it cannot start.
    if (::chdir(dir.path().c_str()) != 0) _exit(127);
    int out = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    // The message is compared in Japanese below, so a locale of the person running the tests must
    // not reach zam.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) ::unsetenv(name);
    // The list ends in a typed null pointer, as execl takes a variable number of arguments and
    // cannot convert a plain 0.
    execl(ZAM_CLI, ZAM_CLI, "-q", "big.bin", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Wait until the run has opened its temporary output (unnamed where the system allows, so
  // seen among the process's open files), then press Ctrl+C.
  const std::string folder = dir.path().string() + "/";
  auto started = [&] {
    std::error_code ec;
    // With the error code, a system without this folder or a process already gone gives an empty
    // loop and not an exception; the answer is then "not started".
    for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
      std::string target = fs::read_symlink(e.path(), ec).string();
      // Either the temporary name beside the destination, or a file in the folder marked as
      // deleted. That mark is needed, since big.bin and stdout.txt lie in the same folder and may
      // be open too.
      if (target.rfind(folder + ".~big.hex.", 0) == 0 ||
          (target.rfind(folder, 0) == 0 && target.find(" (deleted)") != std::string::npos))
        return true;
    }
    return false;
  };
  // Up to 3,000 looks, 5 ms apart, so about 15 seconds at most. The signal is then sent in any
  // case, so the wait below has an end even when the output was never seen.
  for (int i = 0; i < 3000 && !started(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ::kill(pid, SIGINT);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // zam has to end by itself with 130. A process killed by SIGINT would fail here, although a
  // shell reports 130 for that as well.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  // rfind with position 0 tests just the beginning, because the elapsed time behind it varies.
  EXPECT_EQ(test::readFile(dir / "stdout.txt").rfind("変換中止します．\n経過時間 ", 0), 0u);
  // stdout.txt is listed because this test does not go through the zam helper, which would have
  // removed it.
  EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"big.bin", "stdout.txt"}));
#endif
}

// The lines of a run follow the locale: English where it names English, else the Japanese ones
// byte for byte. Usage errors are English in both.
TEST(Cli, SpeaksTheLanguageThatTheLocaleNames) {
#ifdef _WIN32
  GTEST_SKIP() << "on Windows the language is the user's display language, whatever the locale "
                  "variables say";
#endif
  struct Case {
    const char* name;
    test::Locale locale;
    bool english;
  };
  // The first variable set decides alone: LANGUAGE=ja wins over an English LANG, and LC_ALL wins
  // over LANG=C. C names no language, so it gives the Japanese lines, as does having no variables.
  const Case cases[] = {
      {"no locale variables", {}, false},
      {"LANG=C", {{"LANG", "C"}}, false},
      {"LANG=ja_JP.UTF-8", {{"LANG", "ja_JP.UTF-8"}}, false},
      {"LANG=en_US.UTF-8", {{"LANG", "en_US.UTF-8"}}, true},
      {"LANGUAGE=ja under an English LANG", {{"LANGUAGE", "ja"}, {"LANG", "en_US.UTF-8"}}, false},
      {"LC_ALL=en_GB.UTF-8 over LANG=C", {{"LC_ALL", "en_GB.UTF-8"}, {"LANG", "C"}}, true},
      {"LC_MESSAGES=en", {{"LC_MESSAGES", "en"}}, true},
  };
  const std::string jaSummary =
      "Bin to HEX 変換終了．\nデータサイズ: 2Byte\n変換時間: 0:00:00\nトータルサム: 0000000003\n"
      "変換後ファイル: ROM.hex\n";
  const std::string enSummary =
      "Binary to Intel HEX conversion finished.\nData size: 2 bytes\nConversion time: 0:00:00\n"
      "Sum of the data bytes: 0000000003\nWritten to: ROM.hex\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder dir;
    test::writeFile(dir / "ROM.BIN", std::string("\x01\x02", 2));
    // The first record is right and the second is wrong, so both languages have to give the number
    // 2 in their own place in the sentence.
    test::writeFile(dir / "bad.hex", ":0100000001FE\r\n:0100000001FF\r\n");
    Result ok = zam(dir, {"ROM.BIN"}, c.locale);
    EXPECT_EQ(ok.status, 0);
    // Status 0 comes with the whole summary in the language expected; the figures in it do not
    // change with the language.
    EXPECT_EQ(ok.out, c.english ? enSummary : jaSummary);
    Result missing = zam(dir, {"nothing.bin"}, c.locale);
    EXPECT_EQ(missing.err, c.english ? "zam: The source file does not exist.\n"
                                     : "zam: 入力ファイルがありません\n");
    Result bad = zam(dir, {"bad.hex"}, c.locale);
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err,
              test::zamErrorLines(
                  c.english ? "bad.hex record 2: checksum error.\nConversion aborted."
                            : "bad.hex 2行目チェックサムエラーです．\n処理を中断します．"));
    Result uncreatable = zam(dir, {"-o", "no/such/dir/a.hex", "ROM.BIN"}, c.locale);
    EXPECT_EQ(uncreatable.err,
              test::zamErrorLines(std::string(c.english ? "a.hex cannot be created.\n"
                                                        : "a.hex を作成できません．\n") +
                                  test::reasonOfCreating(dir / "no/such/dir/a.hex")));
    // One text for all the cases, whatever c.english says. The file's format has to be found
    // first, so this error arises later than a wrong word would.
    Result usage = zam(dir, {"-t", "bin", "ROM.BIN"}, c.locale);
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(
        usage.err.rfind("zam: target 'bin' is not offered for a binary source\nusage: zam", 0), 0u);
  }
}

}  // namespace
}  // namespace zam

namespace zam {
namespace {

TEST(Cli, InfoTellsWhatEachFileHoldsAndJsonForScripts) {
  test::TempFolder dir;
  // Three data bytes from address 0x10 with the sum 11 + 22 + 33 = 66, then a type-05 record with
  // a start address, which is accepted only with -a.
  test::writeFile(dir / "a.hex", ":0300100011223387\n:0400000508000101ED\n:00000001FF\n");
  test::writeFile(dir / "b.mot", "S1040000AA51\nS804001234B5\n");
  // The first record is sound. The second adds up to 68 and would need 98, so reading stops there
  // with one record counted.
  test::writeFile(dir / "bad.hex", ":0100000055AA\n:0100010066FF\n:00000001FF\n");
  test::writeFile(dir / "c.bin", std::string("\x01\x02\x03", 3));
  // One source of each format. The two texts report 65,536 bytes, the smallest image size,
  // although they hold 3 and 1 bytes; the binary file reports its own length and starts at the
  // address given.
  Result r = zam(dir, {"info", "-a", "a.hex", "b.mot", "c.bin@0x8000"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "a.hex: Intel HEX\n"
            "  records:     00 1, 01 1, 05 1\n"
            "  data:        0x00000010-0x00000012  3 bytes\n"
            "  start:       0x08000101\n"
            "  sum:         0000000066\n"
            "  CRC-32:      FAC73763\n"
            "  image size:  65,536 bytes\n"
            "b.mot: Motorola S\n"
            "  records:     S1 1, S8 1\n"
            "  data:        0x00000000-0x00000000  1 byte\n"
            "  start:       0x00001234\n"
            "  sum:         00000000AA\n"
            "  CRC-32:      E401A57B\n"
            "  image size:  65,536 bytes\n"
            "c.bin: binary\n"
            "  data:        0x00008000-0x00008002  3 bytes\n"
            "  sum:         0000000006\n"
            "  CRC-32:      55BC801D\n"
            "  image size:  3 bytes\n");
  // Now without -a, so record 2 of a.hex is an error. What was read before it is still reported,
  // while image_size is null as no conversion would succeed. A range's end is its last address: 16
  // to 18 is length 3. One file's error does not stop the others: three lines come out, and the
  // status is 1.
  r = zam(dir, {"info", "--json", "a.hex", "bad.hex", "none.hex"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "{\"file\":\"a.hex\",\"format\":\"intel-hex\",\"records\":{\"00\":1},\"ranges\":"
            "[{\"start\":16,\"end\":18,\"length\":3}],"
            "\"start_address\":null,\"sum\":\"0000000066\",\"crc32\":\"FAC73763\","
            "\"image_size\":null,\"error\":{\"record\":2,\"message\":\"a.hex "
            "2行目に不正な命令レコードがあります．\\n処理を中断します．\\n"
            "タイプ05のレコード(開始アドレス)は-aで読み込めます．\"}}\n"
            "{\"file\":\"bad.hex\",\"format\":\"intel-hex\",\"records\":{\"00\":1},\"ranges\":"
            "[{\"start\":0,\"end\":0,\"length\":1}],\"start_address\":null,\"sum\":\"0000000055\","
            "\"crc32\":\"C9034AF6\",\"image_size\":null,\"error\":{\"record\":2,\"message\":"
            "\"bad.hex 2行目チェックサムエラーです．\\n処理を中断します．\"}}\n"
            "{\"file\":\"none.hex\",\"format\":null,\"records\":{},\"ranges\":[],"
            "\"start_address\":null,\"sum\":\"0000000000\",\"crc32\":\"00000000\","
            "\"image_size\":null,\"error\":{\"record\":null,\"message\":"
            "\"入力ファイルがありません\"}}\n");
}

TEST(Cli, CompareAcrossFormatsWithAndWithoutTheFill) {
  test::TempFolder dir;
  test::writeFile(dir / "a.hex", ":0300100011223387\n:00000001FF\n");
  test::writeFile(dir / "a.mot", "S106001011223383\nS9030000FC\n");
  // Sixteen FF bytes put the three data bytes at 0x10, where the two text files have them. Without
  // --fill those sixteen exist only here; with 0xFF the gap in a.hex counts as equal to them.
  test::writeFile(dir / "a.bin", std::string(16, '\xFF') + "\x11\x22\x33");
  test::writeFile(dir / "b.bin", std::string("\x11\x22\x34", 3));
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
  } cases[] = {
      {{"compare", "a.hex", "a.mot"}, 0, "a.hex and a.mot hold the same image (3 bytes)\n"},
      {{"compare", "a.hex", "a.bin"},
       1,
       "a.hex and a.bin differ: 0x00000000-0x0000000F only in a.bin\n"},
      {{"compare", "--fill", "0xFF", "a.hex", "a.bin"},
       0,
       "a.hex and a.bin hold the same image (19 bytes)\n"},
      {{"compare", "a.mot", "b.bin@0x10"},
       1,
       "a.mot and b.bin@0x10 differ: at 0x00000012: 0x33 in a.mot, 0x34 in b.bin@0x10\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args.back());
    Result r = zam(dir, c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
  // A file that cannot be read is neither the same nor different.
  Result r = zam(dir, {"compare", "a.hex", "none.bin"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
}

TEST(Cli, BadCombinationsOfRomSetsAndSourcesNameTheOption) {
  test::TempFolder dir;
  test::writeFile(dir / "a.hex", ":0300100011223387\n:00000001FF\n");
  test::writeFile(dir / "b.bin", std::string("\x11\x22\x34", 3));
  // Both files exist and are sound, so the combination is the one thing wrong. Some of these
  // problems depend on the files' formats: @ADDRESS is refused for a.hex and yet accepted for a
  // binary source.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"-o", "x.bin", "a.hex@0x100", "b.bin"},
       "a.hex@0x100: @ADDRESS is for binary sources, and a.hex is an Intel HEX source"},
      {{"--join", "2", "-o", "x.bin", "b.bin@0x10", "b.bin"},
       "b.bin@0x10: @ADDRESS does not apply to the chips of --join"},
      {{"-o", "x.elf", "a.hex", "b.bin"},
       "-t is needed: the extension of x.elf names no format (.bin, .hex, .mot)"},
      {{"--split", "3", "a.hex"}, "--split: 3 is out of range (2 or 4)"},
      {{"--swap", "2", "-o", "x.bin", "a.hex", "b.bin"},
       "--swap takes one SOURCE or the chips of --join, not several sources to merge"},
      {{"--split", "2", "-t", "hex", "a.hex"},
       "target 'hex' is not offered for an Intel HEX source"},
      {{"--split", "2", "--linear", "b.bin", "-t", "mot"},
       "--linear applies to Intel HEX output only"},
      {{"info", "--record-length", "16", "a.hex"}, "--record-length does not apply to zam info"},
      {{"info", "-o", "x", "a.hex"}, "unknown option '-o' for zam info"},
  };
  for (const auto& [args, problem] : cases) {
    SCOPED_TRACE(problem);
    Result r = zam(dir, args);
    EXPECT_EQ(r.status, 2);
    // Up to the line end, as the usage comes after it.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), std::string("zam: ") + problem);
  }
  // Looks once after all the rows: no x.bin, no chip and no temporary file may have appeared.
  EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"a.hex", "b.bin"}));
}

TEST(Cli, SplitShowsTheChipsNamesFirstAndEachChipsLine) {
  test::TempFolder dir;
  // Four bytes, so each of the two chips gets two of them: 01 and 03 go to chip 0, 02 and 04 to
  // chip 1.
  test::writeFile(dir / "PROG.HEX", ":0400000001020304F2\n:00000001FF\n");
  Result r = zam(dir, {"--split", "2", "PROG.HEX"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The sums include the fill. The image holds 65,532 x FF + 0A = FEFC0E; chip 0 has 32,766 x FF +
  // 04 = 7F7E06 and chip 1 two more, and together they give the image's sum.
  EXPECT_EQ(r.out,
            "PROG-0.bin\nPROG-1.bin\n"
            "HEX to Bin 変換終了．\n出力データサイズ: 65,536Byte\n変換時間: 0:00:00\n"
            "トータルサム: 0000FEFC0E\n"
            "PROG-0.bin: 32,768Byte サム: 00007F7E06\nPROG-1.bin: 32,768Byte サム: 00007F7E08\n");
  // The third byte is already fill, which shows that the chip holds the alternate bytes closed up,
  // with no gaps between them.
  EXPECT_EQ(test::readFile(dir / "PROG-0.bin").substr(0, 3), std::string("\x01\x03\xFF", 3));
}

}  // namespace
}  // namespace zam

#ifndef _WIN32
#include <regex>

#include "cli/options.h"

namespace zam {
namespace {

// The bash completion offers every option that the usage names for each form of zam.
TEST(Cli, BashCompletionCoversEveryOption) {
  // The shell looks for bash, and its status alone decides whether the test can run.
  if (test::runProgram({"/bin/sh", "-c", "command -v bash"}, "", "") != 0)
    GTEST_SKIP() << "bash not found";
  test::TempFolder dir;
  std::istringstream usage(cli::kUsage);
  for (std::string line; std::getline(usage, line);) {
    // Three conditions, because --help might also stand in a line that has options of its own to
    // check.
    if (line.find("--help") != std::string::npos && line.find("info") == std::string::npos &&
        line.find("-t ") == std::string::npos)
      continue;  // zam --help | --version: offered in every form, checked below
    // The words typed so far. A continued line of the usage names no form and is checked as plain
    // "zam", which fits because the lines that carry on the info form hold no options.
    std::string words = "zam";
    if (line.find("zam info") != std::string::npos) words += " info";
    if (line.find("zam compare") != std::string::npos) words += " compare";
    // Does by hand what bash does on Tab: it fills COMP_WORDS with the words and a lone "-",
    // points COMP_CWORD at that last word and calls the completion function. The offers are then
    // printed one to a line.
    const std::string script = "source '" ZAM_SOURCE_DIR "/packaging/zam.bash'; COMP_WORDS=(" +
                               words +
                               " -); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _zam; "
                               "printf '%s\\n' \"${COMPREPLY[@]}\"";
    ASSERT_EQ(test::runProgram({"bash", "-c", script}, "offered.txt", "", dir.path()), 0);
    // The line end in front lets the first offer be found like the others, between two line ends.
    // Whole lines have to match, so a longer option cannot stand in for a shorter one.
    std::string offered = "\n" + test::readFile(dir / "offered.txt");
    // An option starts the line or follows a space, '[' or '|', and is taken in the second group
    // without that character. The hyphen within "--rom-size" belongs to the option. The iterator
    // below refers to this object, so it needs a name and cannot be a temporary.
    const std::regex option("(^|[ \\[|])(--?[a-z][a-z-]*)");
    for (std::sregex_iterator m(line.begin(), line.end(), option), end; m != end; ++m) {
      const std::string o = (*m)[2];
      if (o == "-k") continue;
      EXPECT_NE(offered.find("\n" + o + "\n"), std::string::npos) << words << ": " << o;
    }
    // Checked for each line of the usage that gets this far, so for plain zam as well as for info
    // and compare.
    for (const char* o : {"--help", "--version"})
      EXPECT_NE(offered.find(std::string("\n") + o + "\n"), std::string::npos)
          << words << ": " << o;
  }
}

}  // namespace
}  // namespace zam
#endif
