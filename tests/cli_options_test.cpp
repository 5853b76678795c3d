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
  switch (o.request) {
    case Options::Request::Help:
      return "help";
    case Options::Request::Version:
      return "version";
    case Options::Request::Usage:
      return "usage: " + o.problem;
    case Options::Request::Convert:
      break;
  }
  std::string out = "convert '" + o.source + "'";
  if (o.target) out += std::string(" -t ") + formatOf(*o.target).cliName;
  if (o.dest) out += " -o '" + *o.dest + "'";
  if (o.quiet) out += " -q";
  return out;
}

TEST(CliOptions, ReadsEachArgumentList) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    const char* want;
  };
  const Row rows[] = {
      {"a source alone", {"ROM.BIN"}, "convert 'ROM.BIN'"},
      {"every option",
       {"-t", "mot", "-o", "out.s", "-q", "rom.bin"},
       "convert 'rom.bin' -t mot -o 'out.s' -q"},
      {"options after the source", {"rom.hex", "-t", "bin"}, "convert 'rom.hex' -t bin"},
      {"-t hex", {"-t", "hex", "a"}, "convert 'a' -t hex"},
      {"the later -t counts", {"-t", "mot", "-t", "hex", "a"}, "convert 'a' -t hex"},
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
      {"two sources", {"a", "b"}, "usage: only one SOURCE may be given"},
      {"an error before --help", {"-x", "--help"}, "usage: unknown option '-x'"},
      {"an error before --version", {"a", "b", "--version"}, "usage: only one SOURCE may be given"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(shown(parseOptions(row.args)), row.want);
  }
}

}  // namespace
}  // namespace zam::cli
