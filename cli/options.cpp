#include "cli/options.h"

namespace zam::cli {

const char kUsage[] =
    "usage: zam [-t bin|hex|mot] [-o DEST] [-q] SOURCE\n"
    "       zam --help | --version\n";

const char kHelp[] =
    "Converts a ROM writer's source file between a binary image, Intel HEX and Motorola S.\n"
    "\n"
    "SOURCE is recognised by its first record: Intel HEX, Motorola S, or else a binary image.\n"
    "A text source becomes a binary image; a binary image becomes Intel HEX (default) or\n"
    "Motorola S.\n"
    "\n"
    "  -t bin|hex|mot  the target format (default: bin for text sources, hex for binary ones)\n"
    "  -o DEST         the destination (default: SOURCE's name up to its first '.' with the\n"
    "                  target's extension .bin, .hex or .mot, in SOURCE's folder)\n"
    "  -q              no progress bar\n"
    "  --help          this text\n"
    "  --version       the version\n"
    "\n"
    "The summary goes to standard output, errors to standard error. Ctrl+C cancels the run.\n"
    "They are in English when LANGUAGE, LC_ALL, LC_MESSAGES or LANG (the first one set)\n"
    "names English, in Japanese otherwise.\n"
    "Exit status: 0 converted, 1 the conversion failed, 2 usage error, 130 cancelled.\n";

namespace {

Options usage(Options o, std::string problem) {
  o.request = Options::Request::Usage;
  o.problem = std::move(problem);
  return o;
}

}  // namespace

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
    } else if (!optionsDone && (a == "-t" || a == "-o")) {
      if (i + 1 >= args.size()) return usage(o, "option " + a + " needs a value");
      const std::string& v = args[++i];
      if (a == "-t") {
        const FormatFacts* f = formatNamed(v);
        if (!f) return usage(o, "unknown target '" + v + "' (use bin, hex or mot)");
        o.target = f->target;
      } else {
        if (v.empty()) return usage(o, "-o needs a file name");
        o.dest = v;
      }
    } else if (!optionsDone && a == "-q") {
      o.quiet = true;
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
