// The command line's words, read without running anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/options.h"

namespace zam::cli {
namespace {

// What the options ask for, in a short form: "help", "version", "usage: <problem>", or
// "convert SOURCE" with the target, destination and -q as they were read.
std::string shown(const Options& o) {
  // Help, version and usage return at once, as no other field counts for them. The other three
  // requests share the text built below.
  switch (o.request) {
    case Options::Request::Help:
      return "help";
    case Options::Request::Version:
      return "version";
    case Options::Request::Usage:
      return "usage: " + o.problem;
    case Options::Request::Info:
    case Options::Request::Compare:
    case Options::Request::Convert:
      break;
  }
  // The words come out in the fixed order of this function, not in the order typed, so two
  // argument lists that mean the same give the same text.
  std::string out = o.request == Options::Request::Info      ? "info"
                    : o.request == Options::Request::Compare ? "compare"
                                                             : "convert";
  for (const SourceArgument& s : o.sources) {
    // The quotes keep an empty name, or one such as '-q', apart from the options printed after it.
    // The address is printed in decimal.
    out += " '" + s.name + "'";
    if (s.address) out += "@" + std::to_string(*s.address);
  }
  if (o.json) out += " --json";
  // Zero stands for "not asked for" in split, join and swap, whereas from, target and dest are
  // tested for being set at all.
  if (o.split) out += " --split " + std::to_string(o.split);
  if (o.join) out += " --join " + std::to_string(o.join);
  if (o.swap) out += " --swap " + std::to_string(o.swap);
  if (o.from) out += std::string(" -f ") + formatOf(*o.from).cliName;
  if (o.target) out += std::string(" -t ") + formatOf(*o.target).cliName;
  if (o.dest) out += " -o '" + *o.dest + "'";
  if (o.quiet) out += " -q";
  const ConversionSettings& s = o.settings;
  // A default object to compare with: a setting is printed only when its value differs, which
  // keeps the expected text of the simple rows short.
  const ConversionSettings d;
  if (s.allRecords) out += " all-records";
  if (s.base != d.base) out += " base=" + baseText(s.base);
  if (s.romSize != d.romSize) out += " rom-size=" + std::to_string(s.romSize);
  if (s.fill != d.fill) out += " fill=" + fillText(s.fill);
  if (s.recordLength != d.recordLength) out += " record-length=" + std::to_string(s.recordLength);
  if (s.linear) out += " linear";
  // Entries of given hold an option as it was spelled, or nothing when it was absent. They show
  // what the values cannot: "--fill 0xFF" repeats the default, so no fill= appears, yet "--fill"
  // is listed as given.
  std::string given;
  for (const std::string& g : o.given)
    if (!g.empty()) given += " " + g;
  if (!given.empty()) out += " (given:" + given + ")";
  return out;
}

// Each row goes through parseOptions alone, so the names in it need no files. The words are taken
// from left to right, and the first problem, --help or --version decides the outcome: "--version
// --help" gives the version and "-x --help" the usage error.
TEST(CliOptions, ReadsEachArgumentList) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    const char* want;
  };
  // Values are compared after conversion: 32K becomes 32768, 2m becomes 2097152 and the base 65536
  // becomes 0x00010000. Problems quote the value as typed and the option in the spelling used, so
  // "-b" and "--base" give different texts. An option that takes a value takes the next word
  // whatever it looks like, hence the destination '-q'. A flag takes none, so in "--linear a b"
  // both words are sources.
  const Row rows[] = {
      {"a source alone", {"ROM.BIN"}, "convert 'ROM.BIN'"},
      {"every option",
       {"-t", "mot", "-o", "out.s", "-q", "rom.bin"},
       "convert 'rom.bin' -t mot -o 'out.s' -q"},
      {"options after the source", {"rom.hex", "-t", "bin"}, "convert 'rom.hex' -t bin"},
      {"-t hex", {"-t", "hex", "a"}, "convert 'a' -t hex"},
      {"the later -t counts", {"-t", "mot", "-t", "hex", "a"}, "convert 'a' -t hex"},
      {"-f hex", {"-f", "hex", "a"}, "convert 'a' -f hex"},
      {"--from bin with a target",
       {"--from", "bin", "-t", "mot", "a"},
       "convert 'a' -f bin -t mot"},
      {"-f mot", {"a", "-f", "mot"}, "convert 'a' -f mot"},
      {"-f without a value", {"a", "-f"}, "usage: option -f needs a value"},
      {"an unknown source format",
       {"--from", "elf", "a"},
       "usage: unknown source format 'elf' (use bin, hex or mot)"},
      {"a value that looks like an option", {"-o", "-q", "a"}, "convert 'a' -o '-q'"},
      {"a lone '-' is a source", {"-"}, "convert '-'"},
      {"-- ends the options", {"--", "-q"}, "convert '-q'"},
      {"--help after -- is a source", {"--", "--help"}, "convert '--help'"},
      {"--help", {"--help"}, "help"},
      {"--help before a missing source", {"-q", "--help"}, "help"},
      {"--help with a source", {"rom.bin", "--help"}, "help"},
      {"--version", {"--version", "--help"}, "version"},
      {"nothing", {}, "usage: no SOURCE given"},
      {"options only", {"-q", "-t", "hex"}, "usage: no SOURCE given"},
      {"an empty source", {""}, "usage: no SOURCE given"},
      {"-t without a value", {"a", "-t"}, "usage: option -t needs a value"},
      {"-o without a value", {"-o"}, "usage: option -o needs a value"},
      {"an unknown target",
       {"-t", "elf", "a"},
       "usage: unknown target 'elf' (use bin, hex or mot)"},
      {"targets are lower case",
       {"-t", "HEX", "a"},
       "usage: unknown target 'HEX' (use bin, hex or mot)"},
      {"an empty destination", {"-o", "", "a"}, "usage: -o needs a file name"},
      {"an unknown option", {"-x", "a"}, "usage: unknown option '-x'"},
      {"a long unknown option", {"--quiet", "a"}, "usage: unknown option '--quiet'"},
      {"two sources", {"a", "b"}, "usage: several sources need -o DEST"},
      {"an error before --help", {"-x", "--help"}, "usage: unknown option '-x'"},
      {"an error before --version",
       {"-t", "x", "--version"},
       "usage: unknown target 'x' (use bin, hex or mot)"},
      // The settings.
      {"every setting, short forms",
       {"-a", "-b", "0x08000000", "--rom-size", "32K", "--fill", "0", "--record-length", "16",
        "--linear", "a"},
       "convert 'a' all-records base=0x08000000 rom-size=32768 fill=0x00 record-length=16 linear "
       "(given: -a -b --rom-size --fill --record-length --linear)"},
      {"a ROM size in lower case",
       {"--rom-size", "2m", "a"},
       "convert 'a' rom-size=2097152 (given: --rom-size)"},
      {"long forms",
       {"--all-records", "--base", "65536", "a"},
       "convert 'a' all-records base=0x00010000 (given: --all-records --base)"},
      {"a default value given is still given",
       {"--fill", "0xFF", "--record-length", "32", "a"},
       "convert 'a' (given: --fill --record-length)"},
      {"the later value counts",
       {"--fill", "1", "--fill", "2", "a"},
       "convert 'a' fill=0x02 (given: --fill)"},
      {"a setting after -- is a source", {"--", "--linear"}, "convert '--linear'"},
      {"a base without a value", {"a", "-b"}, "usage: option -b needs a value"},
      {"a ROM size without a value", {"a", "--rom-size"}, "usage: option --rom-size needs a value"},
      {"a malformed base", {"-b", "0x8g", "a"}, "usage: -b: '0x8g' is not a number"},
      {"an unaligned base",
       {"--base", "0x8001", "a"},
       "usage: --base: 0x8001 is not a multiple of 0x10000"},
      {"a base past 4 GiB",
       {"--base", "0x100000000", "a"},
       "usage: --base: 0x100000000 is out of range (a multiple of 0x10000 from 0 to 0xFFFF0000)"},
      {"a malformed ROM size",
       {"--rom-size", "32KB", "a"},
       "usage: --rom-size: '32KB' is not a size"},
      {"an empty ROM size", {"--rom-size", "", "a"}, "usage: --rom-size: '' is not a size"},
      {"a ROM size of 0",
       {"--rom-size", "0", "a"},
       "usage: --rom-size: 0 is out of range (1 to 4096M)"},
      {"a ROM size past 4 GiB",
       {"--rom-size", "4097M", "a"},
       "usage: --rom-size: 4097M is out of range (1 to 4096M)"},
      {"a fill above a byte",
       {"--fill", "256", "a"},
       "usage: --fill: 256 is out of range (0 to 0xFF)"},
      {"a negative fill", {"--fill", "-1", "a"}, "usage: --fill: '-1' is not a number"},
      {"no bytes a record",
       {"--record-length", "0", "a"},
       "usage: --record-length: 0 is out of range (1 to 255)"},
      {"256 bytes a record",
       {"--record-length", "256", "a"},
       "usage: --record-length: 256 is out of range (1 to 255)"},
      {"a flag takes no value", {"--linear", "a", "b"}, "usage: several sources need -o DEST"},
      {"settings need a source too", {"--linear"}, "usage: no SOURCE given"},
  };
  for (const Row& row : rows) {
    // Names the row in a failure, as all rows share the one assertion below.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(shown(parseOptions(row.args)), row.want);
  }
}

// parseOptions cannot tell whether a setting fits, because the source's format is not among the
// words. settingsProblem therefore runs as a second step, with the source format and target that
// were settled on, and returns an empty text when all is well.
TEST(CliOptions, SettingsMustApplyToTheConversionThatRuns) {
  using F = SourceFormat;
  using T = Target;
  // source and target are given directly instead of being found from a file, so a row can pair any
  // settings with any conversion.
  struct Row {
    const char* name;
    std::vector<std::string> args;
    F source;
    T target;
    const char* problem;  // "" when the settings are fine
  };
  // The limits follow from the formats. An Intel HEX length byte reaches 255; a Motorola S count
  // also covers up to 4 address bytes and the checksum, which leaves 250. From the base 0xFFFF0000
  // there are 64K up to 4 GiB, so an image of 64K fits exactly and 128K does not. When several
  // settings do not apply, the order typed does not decide which is named: "--linear --fill 1"
  // reports --fill.
  const Row rows[] = {
      {"the writers' settings for Intel HEX",
       {"-b", "0x08000000", "--record-length", "255", "--linear"},
       F::Binary,
       T::IntelHex,
       ""},
      {"the writers' settings for Motorola S",
       {"-b", "0x08000000", "--record-length", "250"},
       F::Binary,
       T::MotorolaS,
       ""},
      {"the readers' settings for Intel HEX",
       {"-a", "-b", "0x08000000", "--rom-size", "32K", "--fill", "0"},
       F::IntelHex,
       T::Binary,
       ""},
      {"the readers' settings for Motorola S",
       {"--all-records", "--rom-size", "16M"},
       F::MotorolaS,
       T::Binary,
       ""},
      {"-a for a binary source",
       {"-a"},
       F::Binary,
       T::IntelHex,
       "-a does not apply to a binary source"},
      {"--all-records for a binary source",
       {"--all-records"},
       F::Binary,
       T::MotorolaS,
       "--all-records does not apply to a binary source"},
      {"--fill for a binary source",
       {"--fill", "0"},
       F::Binary,
       T::IntelHex,
       "--fill does not apply to a binary source"},
      {"--rom-size for a binary source",
       {"--rom-size", "32K"},
       F::Binary,
       T::MotorolaS,
       "--rom-size does not apply to a binary source"},
      {"--record-length for an Intel HEX source",
       {"--record-length", "16"},
       F::IntelHex,
       T::Binary,
       "--record-length does not apply to an Intel HEX source"},
      {"--record-length for a Motorola S source",
       {"--record-length", "16"},
       F::MotorolaS,
       T::Binary,
       "--record-length does not apply to a Motorola S source"},
      {"--linear with -t mot",
       {"--linear"},
       F::Binary,
       T::MotorolaS,
       "--linear does not apply to Motorola S output"},
      {"--linear for a text source",
       {"--linear"},
       F::MotorolaS,
       T::Binary,
       "--linear does not apply to a Motorola S source"},
      {"the first setting that does not apply",
       {"--linear", "--fill", "1"},
       F::Binary,
       T::MotorolaS,
       "--fill does not apply to a binary source"},
      {"251 bytes a record for Motorola S",
       {"--record-length", "251"},
       F::Binary,
       T::MotorolaS,
       "--record-length: 251 is out of range for Motorola S (1 to 250)"},
      {"255 bytes a record for Intel HEX", {"--record-length", "255"}, F::Binary, T::IntelHex, ""},
      {"a Motorola S image above 16 MiB",
       {"--rom-size", "17M"},
       F::MotorolaS,
       T::Binary,
       "--rom-size: 17M is out of range for a Motorola S source (up to 16M)"},
      {"an Intel HEX image past 4 GiB from the base",
       {"-b", "0xFFFF0000", "--rom-size", "128K"},
       F::IntelHex,
       T::Binary,
       "--rom-size: 128K reaches past 4 GiB from the base 0xFFFF0000 (up to 64K)"},
      {"an Intel HEX image up to the top",
       {"-b", "0xFFFF0000", "--rom-size", "64K"},
       F::IntelHex,
       T::Binary,
       ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> args = row.args;
    // Without a source parseOptions would answer with a usage error before the settings could be
    // judged. The word goes last, where no option in these rows can take it as a value.
    args.push_back("src");
    const Options o = parseOptions(args);
    // Fatal, since settings from a list that failed to parse would make the next check
    // meaningless; the parser's problem is printed as the reason.
    ASSERT_EQ(o.request, Options::Request::Convert) << o.problem;
    EXPECT_EQ(settingsProblem(o, row.source, row.target), row.problem);
  }
}

}  // namespace
}  // namespace zam::cli
