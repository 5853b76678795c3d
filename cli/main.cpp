// zam: the command-line host of the conversion core.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "cli/console_host.h"
#include "core/convert.h"
#include "core/detect.h"
#include "core/texts.h"
#include "core/version.h"

namespace fs = std::filesystem;
using namespace zam;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitCanceled = 130;

constexpr char kUsage[] =
    "usage: zam [-t bin|hex|mot] [-o DEST] [-q] SOURCE\n"
    "       zam --help | --version\n";

constexpr char kHelp[] =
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
    "Exit status: 0 converted, 1 the conversion failed, 2 usage error, 130 cancelled.\n";

int usageError(const std::string& what) {
  std::fprintf(stderr, "zam: %s\n%s", what.c_str(), kUsage);
  return kExitUsage;
}

std::optional<Target> parseTarget(const std::string& s) {
  if (s == "bin") return Target::Binary;
  if (s == "hex") return Target::IntelHex;
  if (s == "mot") return Target::MotorolaS;
  return std::nullopt;
}

const char* formatName(SourceFormat f) {
  switch (f) {
    case SourceFormat::IntelHex:
      return "an Intel HEX";
    case SourceFormat::MotorolaS:
      return "a Motorola S";
    case SourceFormat::Binary:
      break;
  }
  return "a binary";
}

const char* targetName(Target t) {
  switch (t) {
    case Target::Binary:
      return "bin";
    case Target::IntelHex:
      return "hex";
    case Target::MotorolaS:
      return "mot";
  }
  return "";
}

void onInterrupt(int) { ConsoleHost::requestCancel(); }

}  // namespace

int main(int argc, char** argv) {
  std::optional<Target> target;
  std::optional<std::string> dest;
  std::optional<std::string> source;
  bool quiet = false;
  bool optionsDone = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (!optionsDone && a == "--help") {
      std::printf("%s\n%s", kUsage, kHelp);
      return kExitOk;
    }
    if (!optionsDone && a == "--version") {
      std::printf("zam %s\n", kVersion);
      return kExitOk;
    }
    if (!optionsDone && a == "--") {
      optionsDone = true;
    } else if (!optionsDone && (a == "-t" || a == "-o")) {
      if (i + 1 >= argc) return usageError("option " + a + " needs a value");
      std::string v = argv[++i];
      if (a == "-t") {
        target = parseTarget(v);
        if (!target) return usageError("unknown target '" + v + "' (use bin, hex or mot)");
      } else {
        if (v.empty()) return usageError("-o needs a file name");
        dest = v;
      }
    } else if (!optionsDone && a == "-q") {
      quiet = true;
    } else if (!optionsDone && a.size() > 1 && a[0] == '-') {
      return usageError("unknown option '" + a + "'");
    } else {
      if (source) return usageError("only one SOURCE may be given");
      source = a;
    }
  }
  if (!source || source->empty()) return usageError("no SOURCE given");

  // Like the window, the run works in the source's folder with the source's bare name, so the
  // default destination (and any work file) lands beside the source. -o is taken relative to
  // the folder the shell is in.
  std::error_code ec;
  fs::path sourcePath = fs::absolute(*source, ec);
  if (ec || !fs::is_regular_file(sourcePath, ec)) {
    std::fprintf(stderr, "%s\n", text::kNoInput);
    return kExitFailed;
  }
  std::string destText;
  if (dest) destText = fs::absolute(*dest, ec).string();
  fs::path folder = sourcePath.parent_path();
  std::string bare = sourcePath.filename().string();
  if (::chdir(folder.c_str()) != 0) {
    std::fprintf(stderr, "%s %s\n%s\n", bare.c_str(), text::kCannotOpen, text::kAbort);
    return kExitFailed;
  }

  Detection d = detectFormat(bare);
  if (!d.readable) {
    std::fprintf(stderr, "%s %s\n%s\n", bare.c_str(), text::kCannotOpen, text::kAbort);
    return kExitFailed;
  }
  if (d.tooBig) {
    // No conversion takes it, whatever the target: refused as the Intel HEX writer refuses it.
    std::string refusal = sourceTooBigText(bare);
    std::replace(refusal.begin(), refusal.end(), '\r', '\n');
    std::fprintf(stderr, "%s\n", refusal.c_str());
    return kExitFailed;
  }
  Target chosen = target.value_or(proposedTarget(d.format));
  if (!targetOffered(d.format, chosen))
    return usageError(std::string("target '") + targetName(chosen) + "' is not offered for " +
                      formatName(d.format) + " source");
  std::string kind = sourceKindOf(d.format);
  if (!converterAvailable(chosen, kind))
    return usageError(std::string("the conversion of ") + formatName(d.format) + " source to '" +
                      targetName(chosen) + "' is not built yet");
  if (!dest) destText = proposedName(bare, chosen);

  ConsoleHost host(bare, destText, chosen, !quiet && ::isatty(STDERR_FILENO));
  RunFrame frame(host);
  host.attach(frame);
  if (!kind.empty()) frame.state().SourceKind = kind;

  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = onInterrupt;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);

  Command5_Click(frame);

  switch (frame.lastEnding()) {
    case RunEnding::Succeeded:
      return kExitOk;
    case RunEnding::Canceled:
      return kExitCanceled;
    default:
      return kExitFailed;
  }
}
