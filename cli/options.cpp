/*
 * Turns the command line into an Options value and refuses what cannot be right, in two stages.
 * parseOptions reads the arguments from left to right, stops at the first problem, then checks how
 * the sources and the image options combine. It opens no file, so limits that depend on the source
 * format or the target wait for settingsProblem, which runs once both are known. The stages share
 * options.given, which holds each setting as it was typed; an empty entry means that it was not
 * given. Problems are not printed here but returned as text.
 */
#include "cli/options.h"

namespace zam::cli {

// Printed after the problem line of a usage error, and by --help before kHelp with a blank line
// between them.
const char kUsage[] =
    "usage: zam [-f bin|hex|mot] [-t bin|hex|mot] [-o DEST] [-q] [-a] [-b ADDR] [--rom-size SIZE]\n"
    "           [--fill BYTE] [--record-length N] [--linear] [--split N | --join N] [--swap 2|4]\n"
    "           SOURCE...\n"
    "       zam info [--json] [-f bin|hex|mot] [-a] [-b ADDR] [--rom-size SIZE] [--fill BYTE]\n"
    "           FILE...\n"
    "       zam compare [--fill BYTE] A B\n"
    "       zam --help | --version\n";

// The limits and defaults in this text are only described here. A change to the ranges in
// kSettingOptions, to the checks in settingsProblem or to the counts given to readCount has to be
// repeated in it by hand.
const char kHelp[] =
    "Converts a ROM writer's source file between a binary image, Intel HEX and Motorola S.\n"
    "\n"
    "SOURCE is recognised by its first record: Intel HEX, Motorola S, or else a binary image.\n"
    "A text source becomes a binary image; a binary image becomes Intel HEX (default) or\n"
    "Motorola S. A text file whose first record fails its check is refused. A SOURCE of -\n"
    "is standard input (with -o DEST).\n"
    "\n"
    "  -f, --from bin|hex|mot\n"
    "                  the source's format, instead of the one its first record shows (every\n"
    "                  record of a text source is still checked)\n"
    "  -t bin|hex|mot  the target format (default: bin for text sources, hex for binary ones)\n"
    "  -o DEST         the destination (default: SOURCE's name up to its first '.' with the\n"
    "                  target's extension .bin, .hex or .mot, in SOURCE's folder); - is\n"
    "                  standard output, which then takes the image alone\n"
    "  -q              no progress bar\n"
    "  --help          this text\n"
    "  --version       the version\n"
    "\n"
    "Settings, each for the conversions it names (for any other one it is a usage error):\n"
    "  -a, --all-records  text sources: also take the start address records (Intel HEX types\n"
    "                     03 and 05) and the record counts (Motorola S S5 and S6, which must\n"
    "                     equal the number of data records before them)\n"
    "  -b, --base ADDR    the address of the image's first byte, a multiple of 0x10000\n"
    "                     (default 0): a binary source is written at ADDR, a text source's\n"
    "                     image starts at ADDR (data below ADDR, or 16 MiB or more above it\n"
    "                     for Motorola S, is an error)\n"
    "  --rom-size SIZE    text sources: the image is exactly SIZE bytes, with an optional K\n"
    "                     or M (32K, 2M; default: 64K, 128K, 256K, 512K or whole MiB, the\n"
    "                     smallest that holds the data); data beyond it is an error\n"
    "  --fill BYTE        text sources: the value of every byte no record sets (default 0xFF)\n"
    "  --record-length N  binary sources: data bytes per record, 1 to 255 for Intel HEX and\n"
    "                     1 to 250 for Motorola S (default 32)\n"
    "  --linear           Intel HEX output: addresses set by type-04 records only, one every\n"
    "                     64 KiB, and no type-02 records\n"
    "Numbers are decimal or hexadecimal with 0x.\n"
    "\n"
    "ROM sets and several sources in one image:\n"
    "  --split N   writes N chip images (2 or 4): chip k holds the bytes whose address\n"
    "              modulo N is k, named DEST's stem, -k and its extension (ROM-0.bin ...)\n"
    "  --join N    takes N chip images of one size, the SOURCEs in chip order, and writes\n"
    "              them interleaved as one image\n"
    "  --swap 2|4  swaps the bytes within each 16- or 32-bit word (before a split, after\n"
    "              a join)\n"
    "  Several SOURCEs without --join are merged into one image (-o DEST is needed); a\n"
    "  binary one is placed as FILE@ADDRESS (else at the base). Bytes that two sources\n"
    "  write differently are refused before anything is written. The target is -t, else\n"
    "  DEST's extension (.bin, .hex, .mot), else as for one source; Binary is a target for\n"
    "  binary sources too. --fill sets the bytes between them and after a short word or chip.\n"
    "  The summary gives each chip's size and byte sum.\n"
    "  Examples:\n"
    "    zam --split 2 -o ROM.bin PROGRAM.HEX          ROM-0.bin and ROM-1.bin\n"
    "    zam -t bin --join 2 -o PROGRAM.BIN ROM-0.bin ROM-1.bin\n"
    "    zam -t bin --swap 2 -o SWAPPED.BIN WORDS.BIN\n"
    "    zam -o FIRMWARE.HEX BOOT.HEX APP.HEX CONFIG.BIN@0x3F000\n"
    "\n"
    "zam info FILE...: what each file holds, writing nothing: its format, records by type,\n"
    "  data ranges, start address, byte sum, CRC-32 of the data, the image size a conversion\n"
    "  with the settings given would write, and the first error (status 1 when there is one);\n"
    "  --json prints one JSON object a line. FILE@ADDRESS places a binary file.\n"
    "  Example: zam info --json FIRMWARE.HEX\n"
    "zam compare A B: status 0 when both hold the same bytes at the same addresses, whatever\n"
    "  their formats, 1 with the first difference when not, 2 when one cannot be read;\n"
    "  --fill BYTE counts unwritten bytes as BYTE. A binary file starts at 0, or FILE@ADDRESS.\n"
    "  Example: zam compare --fill 0xFF FIRMWARE.HEX ROM.BIN\n"
    "\n"
    "The summary (the sum of the data bytes and, for a binary image, of the whole image with\n"
    "its fill, then the file written) goes to standard output, errors to standard error, each\n"
    "line after \"zam: \". An existing destination is replaced. Ctrl+C cancels the run.\n"
    "They are in English when LANGUAGE, LC_ALL, LC_MESSAGES or LANG (the first one set)\n"
    "names English, in Japanese otherwise.\n"
    "A second Ctrl+C, SIGTERM, SIGHUP and SIGQUIT stop the run at once. Either way the run's\n"
    "files go and an earlier destination stays as it was; a signal that comes once the new\n"
    "image has replaced it ends zam with 0.\n"
    "Exit status: 0 converted, 1 the conversion failed, 2 usage error, 130 cancelled,\n"
    "128 + the signal's number when a signal stopped it (130 Ctrl+C, 129 SIGHUP, 143 SIGTERM).\n"
    "\n"
    "Examples:\n"
    "  zam ROM.BIN                      ROM.BIN to Intel HEX, in ROM.hex beside it\n"
    "  zam -t mot -o out/rom.mot ROM.BIN\n"
    "                                   to Motorola S records in out/rom.mot\n"
    "  zam -a -b 0x08000000 prog.hex    objcopy's Intel HEX of an STM32 program to prog.bin,\n"
    "                                   the image from 0x08000000\n"
    "  zam -q -o - rom.hex | sha256sum  the image on standard output, the summary on\n"
    "                                   standard error\n";

namespace {

// Takes its own copy of the options read so far and marks it, so a caller can return the result
// directly from the middle of parsing. The request becomes Usage whatever command was being read.
Options usage(Options o, std::string problem) {
  o.request = Options::Request::Usage;
  o.problem = std::move(problem);
  return o;
}

// The command line's spellings of each setting, in the order of kSettings; whether it takes a
// value, and the range shown when the value does not fit.
struct SettingOption {
  Setting setting;
  const char* shortName;  // "" when there is none
  const char* longName;
  bool takesValue;
  // Only the wording of the out-of-range message; the limits themselves are enforced by the parse
  // functions that readValue calls.
  const char* range;
};

// A row is found by its spelling and carries its own Setting, and given is indexed by that
// Setting, not by the row's position. For --record-length the range is the wider one, that of
// Intel HEX, because the target may not be known yet; settingsProblem applies the 250 of Motorola
// S.
constexpr SettingOption kSettingOptions[] = {
    {Setting::AllRecords, "-a", "--all-records", false, ""},
    {Setting::Base, "-b", "--base", true, "a multiple of 0x10000 from 0 to 0xFFFF0000"},
    {Setting::RomSize, "", "--rom-size", true, "1 to 4096M"},
    {Setting::Fill, "", "--fill", true, "0 to 0xFF"},
    {Setting::RecordLength, "", "--record-length", true, "1 to 255"},
    {Setting::Linear, "", "--linear", false, ""},
};

// The result points into the static table, so it stays valid; null means that the argument is no
// setting.
const SettingOption* settingOption(const std::string& arg) {
  // An empty shortName is tested before it is compared. Without that test an empty argument would
  // match --rom-size, the first row without a short name, instead of being reported as a missing
  // source.
  for (const SettingOption& o : kSettingOptions)
    if (arg == o.longName || (*o.shortName && arg == o.shortName)) return &o;
  return nullptr;
}

// Reads the value of a setting into the settings; the problem, or empty.
std::string readValue(const SettingOption& o, const std::string& spelled, const std::string& value,
                      ConversionSettings& s) {
  // Stays None for a setting that parses nothing, which then returns no problem.
  ValueError e = ValueError::None;
  switch (o.setting) {
    case Setting::Base:
      e = parseBase(value, s.base);
      break;
    case Setting::RomSize:
      e = parseRomSize(value, s.romSize);
      break;
    case Setting::Fill:
      e = parseFill(value, s.fill);
      break;
    case Setting::RecordLength:
      e = parseRecordLength(value, s.recordLength);
      break;
    // These two take no value: parseOptions sets their flags itself and calls this function only
    // for rows with takesValue.
    case Setting::AllRecords:
    case Setting::Linear:
      break;
  }
  switch (e) {
    case ValueError::None:
      return "";
    case ValueError::Malformed:
      return spelled + ": '" + value + "' is not a " +
             (o.setting == Setting::RomSize ? "size" : "number");
    case ValueError::NotAligned:
      return spelled + ": " + value + " is not a multiple of 0x10000";
    // Leaves the switch for the message below, which is the only one that quotes the row's range.
    case ValueError::OutOfRange:
      break;
  }
  return spelled + ": " + value + " is out of range (" + o.range + ")";
}

size_t indexOf(Setting setting) { return static_cast<size_t>(setting); }

}  // namespace

// Checks the settings given against one conversion, in the order of kSettings, and returns the
// first problem or an empty string. It needs the final source format and target, so the caller
// settles both before the call.
std::string settingsProblem(const Options& options, SourceFormat source, Target target) {
  const ConversionSettings& s = options.settings;
  for (Setting setting : kSettings) {
    const std::string& spelled = options.given[indexOf(setting)];
    // A setting left at its default is skipped, so a default cannot cause a complaint about an
    // option the user did not type.
    if (spelled.empty()) continue;
    if (!settingApplies(setting, source, target)) {
      // Here the target is what rules the setting out: --linear does take a binary source when the
      // output is Intel HEX. Naming the source, as the general message below does, would send the
      // user the wrong way.
      if (source == SourceFormat::Binary && setting == Setting::Linear)
        return spelled + " does not apply to Motorola S output";
      return spelled + " does not apply to " + formatOf(source).wording + " source";
    }
    // The setting applies, so from here on only its value can be wrong. The branches below choose
    // the message that gives the limit for this source, target or base.
    if (settingFits(setting, s, source, target)) continue;
    if (setting == Setting::RecordLength)
      return spelled + ": " + std::to_string(s.recordLength) + " is out of range for " +
             (target == Target::MotorolaS ? "Motorola S (1 to 250)" : "Intel HEX (1 to 255)");
    if (setting == Setting::RomSize) {
      // The fixed 16 MiB limit of a Motorola S source is tested first, because it holds whatever
      // the base is. Any other size that does not fit is explained by the base.
      if (source == SourceFormat::MotorolaS && s.romSize > k16MiB)
        return spelled + ": " + romSizeText(s.romSize) +
               " is out of range for a Motorola S source (up to 16M)";
      // The largest size offered is the room left above the base: from 0xFFFF0000, 4 GiB minus the
      // base leaves 0x10000 bytes, which is 64 KiB.
      return spelled + ": " + romSizeText(s.romSize) + " reaches past 4 GiB from the base " +
             baseText(s.base) + " (up to " + romSizeText(k4GiB - s.base) + ")";
    }
    // Reached only by a setting that has no message of its own above.
    return spelled + " is out of range";
  }
  return "";
}

namespace {

// FILE@ADDRESS: the part after the last '@' is the address when it is a number; else the whole
// argument is the name.
SourceArgument sourceArgument(const std::string& arg) {
  // Starts as the plain-name case, with the whole argument as both name and spelling. The spelling
  // is kept when the address is split off, so messages can quote what was typed.
  SourceArgument s{arg, std::nullopt, arg};
  const size_t at = arg.rfind('@');
  uint64_t address = 0;
  if (at != std::string::npos && at > 0 &&
      parseNumber(std::string_view(arg).substr(at + 1), address) == ValueError::None) {
    s.name = arg.substr(0, at);
    s.address = address;
  }
  return s;
}

// The value of --split, --join or --swap: one of the counts it takes.
std::string readCount(const std::string& option, const std::string& value, unsigned& count,
                      std::initializer_list<unsigned> counts, const char* range) {
  uint64_t v = 0;
  if (parseNumber(value, v) != ValueError::None)
    return option + ": '" + value + "' is not a number";
  // The comparison is made in 64 bits, so a huge number cannot be cut down to a permitted count.
  // The count is written only on a match; as 0 is not among the counts passed in, a count of 0
  // goes on meaning that the option was not given.
  for (unsigned c : counts)
    if (v == c) {
      count = c;
      return "";
    }
  return option + ": " + value + " is out of range (" + range + ")";
}

}  // namespace

// Reads the arguments without the program's name. Each one is tried in a fixed order: help and
// version, "--", options with values, flags, the settings table, unknown options, and last a
// source.
Options parseOptions(const std::vector<std::string>& args) {
  Options o;
  // Set by the first "--". Everything after it is a source, even a second "--" or a name such as
  // -q.
  bool optionsDone = false;
  size_t first = 0;
  // A command is recognised only as the first argument, so a file named info can still be
  // converted as ./info or after "--".
  if (!args.empty() && (args[0] == "info" || args[0] == "compare")) {
    o.request = args[0] == "info" ? Options::Request::Info : Options::Request::Compare;
    first = 1;
  }
  // Taken once, before the loop: inside the loop the request changes only just before a return, so
  // this holds for every argument.
  const bool converting = o.request == Options::Request::Convert;
  // args[0] is read only when it was found to be a command, so an empty argument list is not
  // indexed.
  const std::string command = converting ? "" : "zam " + args[0];
  for (size_t i = first; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Returns at once, so later arguments are not checked. A problem in an earlier argument is
    // still reported first, and in "-o --help" the word is already taken as the value of -o.
    if (!optionsDone && a == "--help") {
      o.request = Options::Request::Help;
      return o;
    }
    if (!optionsDone && a == "--version") {
      o.request = Options::Request::Version;
      return o;
    }
    if (!optionsDone && a == "--") {
      optionsDone = true;
    } else if (!optionsDone &&
               (converting ||
                (o.request == Options::Request::Info && (a == "-f" || a == "--from"))) &&
               (a == "-t" || a == "-o" || a == "-f" || a == "--from")) {
      // While converting, -t, -o and -f all come here; for info only -f does. Elsewhere they fall
      // through and end as unknown options.
      if (i + 1 >= args.size()) return usage(o, "option " + a + " needs a value");
      // The next argument is the value whatever it looks like, so "-o -q" names a file -q and "-o
      // -" standard output. Advancing i keeps it from being read again as an argument.
      const std::string& v = args[++i];
      if (a == "-t") {
        // The same three names serve -t and -f: a name's facts hold one value for a target, used
        // here, and another for a detected source, used by -f.
        const FormatFacts* f = formatNamed(v);
        if (!f) return usage(o, "unknown target '" + v + "' (use bin, hex or mot)");
        o.target = f->target;
      } else if (a != "-o") {
        const FormatFacts* f = formatNamed(v);
        if (!f) return usage(o, "unknown source format '" + v + "' (use bin, hex or mot)");
        o.from = f->detected;
      } else {
        if (v.empty()) return usage(o, "-o needs a file name");
        o.dest = v;
      }
    } else if (!optionsDone && converting && (a == "--split" || a == "--join" || a == "--swap")) {
      if (i + 1 >= args.size()) return usage(o, "option " + a + " needs a value");
      const std::string& v = args[++i];
      std::string problem = a == "--split"  ? readCount(a, v, o.split, {2, 4}, "2 or 4")
                            : a == "--join" ? readCount(a, v, o.join, {2, 4}, "2 or 4")
                                            : readCount(a, v, o.swap, {2, 4}, "2 or 4");
      if (!problem.empty()) return usage(o, problem);
    } else if (!optionsDone && (a == "-q" && converting)) {
      o.quiet = true;
    } else if (!optionsDone && a == "--json" && o.request == Options::Request::Info) {
      o.json = true;
    } else if (const SettingOption* so = optionsDone ? nullptr : settingOption(a)) {
      // Every command accepts every setting at this point; whether it applies is decided later,
      // with the spelling kept here for the message. When a setting is repeated the last one
      // counts: "-b 0 --base 0x10000" leaves --base and 0x10000.
      o.given[indexOf(so->setting)] = a;
      if (so->setting == Setting::AllRecords) o.settings.allRecords = true;
      if (so->setting == Setting::Linear) o.settings.linear = true;
      if (so->takesValue) {
        if (i + 1 >= args.size()) return usage(o, "option " + a + " needs a value");
        if (std::string problem = readValue(*so, a, args[++i], o.settings); !problem.empty())
          return usage(o, problem);
      }
    } else if (!optionsDone && a.size() > 1 && a[0] == '-') {
      // A lone "-" does not come here, because the test asks for more than one character; it goes
      // on to be a source, standard input.
      return usage(o, "unknown option '" + a + "'" + (converting ? "" : " for " + command));
    } else {
      // An empty argument matches nothing above. It is refused here, so no source has an empty
      // name.
      if (a.empty()) return usage(o, converting ? "no SOURCE given" : "an empty FILE name");
      o.sources.push_back(sourceArgument(a));
    }
  }
  // The first name without its @ADDRESS, for the conversion of a single source.
  if (!o.sources.empty()) o.source = o.sources.front().name;
  // The two look commands leave here, because the checks further down concern options that only a
  // conversion accepts.
  switch (o.request) {
    case Options::Request::Info:
      if (o.sources.empty()) return usage(o, "zam info needs a FILE");
      return o;
    case Options::Request::Compare:
      if (o.sources.size() != 2)
        return usage(o,
                     "zam compare needs two files, " + std::to_string(o.sources.size()) + " given");
      return o;
    default:
      break;
  }
  if (o.sources.empty()) return usage(o, "no SOURCE given");
  const size_t n = o.sources.size();
  // From here on a count of 0 means that the option is absent. Excluding --split with --join first
  // lets each later check look at one of them alone.
  if (o.split && o.join) return usage(o, "--split and --join cannot be used together");
  if (o.split && n > 1)
    return usage(o, "--split takes one SOURCE, " + std::to_string(n) + " given");
  // The number of sources must match exactly, since each source is one chip: --join 4 with two
  // files is refused, and so is --join 2 with three.
  if (o.join && o.join != n)
    return usage(o, "--join " + std::to_string(o.join) + " needs " + std::to_string(o.join) +
                        " sources in chip order, " + std::to_string(n) + " given");
  // With --join the sources form one image whose words can be swapped; sources that are merged are
  // refused.
  if (o.swap && n > 1 && !o.join)
    return usage(o, "--swap takes one SOURCE or the chips of --join, not several sources to merge");
  // The default destination is derived from the name of a single source, so several have none, and
  // this includes the chips of --join.
  if (n > 1 && !o.dest) return usage(o, "several sources need -o DEST");
  return o;
}

}  // namespace zam::cli
