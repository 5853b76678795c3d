#include "cli/options.h"

namespace zam::cli {

const char kUsage[] =
    "usage: zam [-f bin|hex|mot] [-t bin|hex|mot] [-o DEST] [-q] [-a] [-b ADDR] [--rom-size SIZE]\n"
    "           [--fill BYTE] [--record-length N] [--linear] SOURCE\n"
    "       zam --help | --version\n";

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
  const char* range;
};

constexpr SettingOption kSettingOptions[] = {
    {Setting::AllRecords, "-a", "--all-records", false, ""},
    {Setting::Base, "-b", "--base", true, "a multiple of 0x10000 from 0 to 0xFFFF0000"},
    {Setting::RomSize, "", "--rom-size", true, "1 to 4096M"},
    {Setting::Fill, "", "--fill", true, "0 to 0xFF"},
    {Setting::RecordLength, "", "--record-length", true, "1 to 255"},
    {Setting::Linear, "", "--linear", false, ""},
};

const SettingOption* settingOption(const std::string& arg) {
  for (const SettingOption& o : kSettingOptions)
    if (arg == o.longName || (*o.shortName && arg == o.shortName)) return &o;
  return nullptr;
}

// Reads the value of a setting into the settings; the problem, or empty.
std::string readValue(const SettingOption& o, const std::string& spelled, const std::string& value,
                      ConversionSettings& s) {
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
    case ValueError::OutOfRange:
      break;
  }
  return spelled + ": " + value + " is out of range (" + o.range + ")";
}

size_t indexOf(Setting setting) { return static_cast<size_t>(setting); }

}  // namespace

std::string settingsProblem(const Options& options, SourceFormat source, Target target) {
  const ConversionSettings& s = options.settings;
  for (Setting setting : kSettings) {
    const std::string& spelled = options.given[indexOf(setting)];
    if (spelled.empty()) continue;
    if (!settingApplies(setting, source, target)) {
      if (source == SourceFormat::Binary && setting == Setting::Linear)
        return spelled + " does not apply to Motorola S output";
      return spelled + " does not apply to " + formatOf(source).wording + " source";
    }
    if (settingFits(setting, s, source, target)) continue;
    if (setting == Setting::RecordLength)
      return spelled + ": " + std::to_string(s.recordLength) + " is out of range for " +
             (target == Target::MotorolaS ? "Motorola S (1 to 250)" : "Intel HEX (1 to 255)");
    if (setting == Setting::RomSize) {
      if (source == SourceFormat::MotorolaS && s.romSize > k16MiB)
        return spelled + ": " + romSizeText(s.romSize) +
               " is out of range for a Motorola S source (up to 16M)";
      return spelled + ": " + romSizeText(s.romSize) + " reaches past 4 GiB from the base " +
             baseText(s.base) + " (up to " + romSizeText(k4GiB - s.base) + ")";
    }
    return spelled + " is out of range";
  }
  return "";
}

Options parseOptions(const std::vector<std::string>& args) {
  Options o;
  bool haveSource = false;
  bool optionsDone = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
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
    } else if (!optionsDone && (a == "-t" || a == "-o" || a == "-f" || a == "--from")) {
      if (i + 1 >= args.size()) return usage(o, "option " + a + " needs a value");
      const std::string& v = args[++i];
      if (a == "-t") {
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
    } else if (!optionsDone && a == "-q") {
      o.quiet = true;
    } else if (const SettingOption* so = optionsDone ? nullptr : settingOption(a)) {
      o.given[indexOf(so->setting)] = a;
      if (so->setting == Setting::AllRecords) o.settings.allRecords = true;
      if (so->setting == Setting::Linear) o.settings.linear = true;
      if (so->takesValue) {
        if (i + 1 >= args.size()) return usage(o, "option " + a + " needs a value");
        if (std::string problem = readValue(*so, a, args[++i], o.settings); !problem.empty())
          return usage(o, problem);
      }
    } else if (!optionsDone && a.size() > 1 && a[0] == '-') {
      return usage(o, "unknown option '" + a + "'");
    } else {
      if (haveSource) return usage(o, "only one SOURCE may be given");
      o.source = a;
      haveSource = true;
    }
  }
  if (o.source.empty()) return usage(o, "no SOURCE given");
  return o;
}

}  // namespace zam::cli
