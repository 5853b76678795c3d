// zam: the command-line host of the conversion core.
#include <chrono>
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
#include "core/standard_input.h"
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
  // the folder the shell is in; "-" is standard output, and as SOURCE standard input.
  const bool fromInput = options.source == kStandardStream;
  if (fromInput && !options.dest) return usageError("a SOURCE of - (standard input) needs -o DEST");
  std::error_code ec;
  std::string destText;
  if (options.dest)
    destText = *options.dest == kStandardStream
                   ? *options.dest
                   : os::utf8(fs::absolute(os::pathFromUtf8(*options.dest), ec));
  const bool imageToOutput =
      destText == kStandardStream || (!destText.empty() && os::isStandardOutput(destText));

  fs::path folder;
  std::string bare;
  StandardInput input;
  Detection d;
  d.format = options.from.value_or(SourceFormat::Binary);
  if (fromInput) {
    folder = fs::current_path(ec);
    bare = options.source;
    // Standard input is copied whole before its first record is looked for; Ctrl+C stops the
    // copy, and the run is cancelled before it began.
    const auto started = std::chrono::steady_clock::now();
    const auto outcome = input.copy([] { return !os::cancelRequested(); });
    switch (outcome) {
      case StandardInput::Outcome::Copied:
        break;
      case StandardInput::Outcome::Stopped: {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::steady_clock::now() - started);
        printLines(imageToOutput ? stderr : stdout, canceledText(seconds.count()));
        return cli::kExitCanceled;
      }
      case StandardInput::Outcome::ReadFailed:
        printError(bare + " " + text::kReadError + "\r" + text::kAbort);
        return cli::kExitFailed;
      case StandardInput::Outcome::CreateFailed:
      case StandardInput::Outcome::WriteFailed: {
        // Named by the work file's folder, as the Intel HEX reader's work file is.
        const bool created = outcome == StandardInput::Outcome::WriteFailed;
        printError(os::utf8(input.folder()) + " " +
                   (created ? text::kWorkWrite : text::kWorkCreate) + "\r" + input.error().reason);
        return cli::kExitFailed;
      }
    }
  } else {
    fs::path sourcePath = fs::absolute(os::pathFromUtf8(options.source), ec);
    os::Error lookup;
    const os::NodeKind kind =
        ec ? os::NodeKind::Missing : os::systemFileSystem().inspect(sourcePath, lookup).kind;
    if (kind == os::NodeKind::Directory) {
      printError(options.source + " " + text::kIsAFolder + "\r" + text::kAbort);
      return cli::kExitFailed;
    }
    if (kind != os::NodeKind::Regular) {
      printError(text::kNoInputFile);
      return cli::kExitFailed;
    }
    folder = sourcePath.parent_path();
    bare = os::utf8(sourcePath.filename());
    // -f takes the source as that format without looking at it; the converters check it all.
    if (!options.from) d = detectFormat(sourcePath);
  }
  if (!options.from) {
    if (fromInput) d = detectFormat([&] { return input.reader(); }, input.length());
    if (!d.readable) {
      // The system's reason on the second line, as the run's own boxes give it.
      printError(bare + " " + text::kCannotOpen + "\r" +
                 (d.error.reason.empty() ? std::string(text::kAbort) : d.error.reason));
      return cli::kExitFailed;
    }
    // No conversion takes either, whatever the target: a binary source too big for the writers
    // is refused as the Intel HEX writer refuses it, a text source whose first record fails
    // with that record's error.
    if (d.tooBig || d.firstRecordFails) {
      printError(d.tooBig ? sourceTooBigText(bare) : firstRecordErrorText(bare, d));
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
  // The destination as the command line named it (-o as given, else beside SOURCE as given),
  // for the summary's last line: a log then shows which file a run replaced.
  const std::string written =
      options.dest
          ? *options.dest
          : os::utf8(os::pathFromUtf8(options.source).parent_path() / os::pathFromUtf8(destText));

  // A file named "-" is named so that the run does not take it for standard input.
  const std::string entry = !fromInput && bare == kStandardStream ? "./" + bare : bare;
  ConsoleHost host(!options.quiet && terminal);
  RunFrame frame(host);
  host.attach(frame);
  if (fromInput) host.readFrom(input);
  if (imageToOutput) host.keepStandardOutputForTheImage();
  RunRequest request;
  request.folder = folder;
  request.source = entry;
  request.destination = destText;
  request.target = chosen;
  request.sourceKind = sourceKindOf(d.format);
  request.settings = options.settings;

  convert(frame, request);
  os::consoleRunEnded();

  switch (frame.lastEnding()) {
    case RunEnding::Succeeded:
      // After the summary; standard output as the destination is no file to name.
      if (!imageToOutput) printLines(stdout, text::kWrittenTo + written);
      return cli::kExitOk;
    case RunEnding::Canceled:
      return cli::kExitCanceled;
    default:
      return cli::kExitFailed;
  }
}
