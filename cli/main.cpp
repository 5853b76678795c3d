// zam: the command-line host of the conversion core.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/convert.h"
#include "cli/console_host.h"
#include "cli/options.h"
#include "core/detect.h"
#include "core/naming.h"
#include "core/os/file_system.h"
#include "core/os/process.h"
#include "core/os/user_language.h"
#include "core/texts.h"
#include "core/version.h"

namespace fs = std::filesystem;
using namespace zam;

namespace {

// Shown when a Ctrl+C has waited a second for a point where the run can stop.
constexpr char kStopHint[] =
    "zam: the cancel waits for the next point where the run can stop; press Ctrl+C again to "
    "stop at once\n";

int usageError(const std::string& what) {
  std::fprintf(stderr, "zam: %s\n%s", what.c_str(), cli::kUsage);
  return cli::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  // The box lines follow the user's language; usage and help stay English.
  text::setLanguage(os::userLanguage({std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                                      std::getenv("LC_MESSAGES"), std::getenv("LANG")}));
  os::setUpConsole();
  os::ignoreBrokenPipe();
  const bool terminal = os::stderrIsTerminal();
  // On a terminal the hint takes the place of the progress bar's line, and the bar goes on below.
  os::installConsoleInterrupts(terminal ? (std::string("\r\033[K") + kStopHint).c_str()
                                        : kStopHint);
  const cli::Options options = cli::parseOptions(os::programArguments(argc, argv));
  switch (options.request) {
    case cli::Options::Request::Help:
      std::printf("%s\n%s", cli::kUsage, cli::kHelp);
      return cli::kExitOk;
    case cli::Options::Request::Version:
      std::printf("zam %s\n", kVersion);
      return cli::kExitOk;
    case cli::Options::Request::Usage:
      return usageError(options.problem);
    case cli::Options::Request::Convert:
      break;
  }

  // Like the window, the run works in the source's folder with the source's bare name, so the
  // default destination (and any work file) lands beside the source. -o is taken relative to
  // the folder the shell is in.
  std::error_code ec;
  fs::path sourcePath = fs::absolute(os::pathFromUtf8(options.source), ec);
  if (ec || !fs::is_regular_file(sourcePath, ec)) {
    std::fprintf(stderr, "%s\n", text::kNoInputFile);
    return cli::kExitFailed;
  }
  std::string destText;
  if (options.dest) destText = os::utf8(fs::absolute(os::pathFromUtf8(*options.dest), ec));
  fs::path folder = sourcePath.parent_path();
  std::string bare = os::utf8(sourcePath.filename());

  // -f takes the source as that format without looking at it; the converters check it all.
  Detection d;
  d.format = options.from.value_or(SourceFormat::Binary);
  if (!options.from) {
    d = detectFormat(sourcePath);
    if (!d.readable) {
      std::fprintf(stderr, "%s %s\n%s\n", bare.c_str(), text::kCannotOpen, text::kAbort);
      return cli::kExitFailed;
    }
    // No conversion takes either, whatever the target: a binary source too big for the writers
    // is refused as the Intel HEX writer refuses it, a text source whose first record fails
    // with that record's error.
    if (d.tooBig || d.firstRecordFails) {
      std::string refusal = d.tooBig ? sourceTooBigText(bare) : firstRecordErrorText(bare, d);
      std::replace(refusal.begin(), refusal.end(), '\r', '\n');
      std::fprintf(stderr, "%s\n", refusal.c_str());
      return cli::kExitFailed;
    }
  }
  Target chosen = options.target.value_or(proposedTarget(d.format));
  if (!targetOffered(d.format, chosen))
    return usageError(std::string("target '") + formatOf(chosen).cliName + "' is not offered for " +
                      formatOf(d.format).wording + " source");
  if (std::string problem = cli::settingsProblem(options, d.format, chosen); !problem.empty())
    return usageError(problem);
  if (!options.dest) destText = proposedName(bare, chosen);

  ConsoleHost host(!options.quiet && terminal);
  RunFrame frame(host);
  host.attach(frame);
  RunRequest request;
  request.folder = folder;
  request.source = bare;
  request.destination = destText;
  request.target = chosen;
  request.sourceKind = sourceKindOf(d.format);
  request.settings = options.settings;

  convert(frame, request);
  os::consoleRunEnded();

  switch (frame.lastEnding()) {
    case RunEnding::Succeeded:
      return cli::kExitOk;
    case RunEnding::Canceled:
      return cli::kExitCanceled;
    default:
      return cli::kExitFailed;
  }
}
