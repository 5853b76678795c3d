// zam: the command-line host of the conversion core.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/compare.h"
#include "app/convert.h"
#include "app/file_info.h"
#include "app/image_run.h"
#include "cli/console_host.h"
#include "cli/options.h"
#include "cli/report.h"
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

// zam's exit status for how its run ended.
int exitStatusOf(RunEnding ending) {
  switch (ending) {
    case RunEnding::Succeeded:
      return cli::kExitOk;
    case RunEnding::Canceled:
      return cli::kExitCanceled;
    default:
      return cli::kExitFailed;
  }
}

// A file named on the command line, found and recognised: its folder and bare name (the run's
// folder and source, as the window has them) and what its first record shows.
struct NamedFile {
  fs::path folder;
  std::string bare;
  Detection detection;
  std::string problem;  // why it cannot be read ("" when it can), as the run's box would say it
};

NamedFile findFile(const std::string& name, std::optional<SourceFormat> from = std::nullopt) {
  NamedFile f;
  std::error_code ec;
  const fs::path path = fs::absolute(os::pathFromUtf8(name), ec);
  os::Error lookup;
  const os::NodeKind kind =
      ec ? os::NodeKind::Missing : os::systemFileSystem().inspect(path, lookup).kind;
  if (kind == os::NodeKind::Directory) {
    f.problem = name + " " + text::kIsAFolder + "\r" + text::kAbort;
    return f;
  }
  if (kind != os::NodeKind::Regular) {
    f.problem = text::kNoInputFile;
    return f;
  }
  f.folder = path.parent_path();
  f.bare = os::utf8(path.filename());
  // -f takes the file as that format without looking at it; its reader checks it all.
  if (from) {
    f.detection.readable = true;
    f.detection.format = *from;
    return f;
  }
  f.detection = detectFormat(path);
  // The system's reason on the second line, as the run's own boxes give it.
  if (!f.detection.readable)
    f.problem =
        f.bare + " " + text::kCannotOpen + "\r" +
        (f.detection.error.reason.empty() ? std::string(text::kAbort) : f.detection.error.reason);
  return f;
}

// FILE@ADDRESS places a binary source only.
std::string addressProblem(const cli::SourceArgument& s, SourceFormat format) {
  if (!s.address || format == SourceFormat::Binary) return "";
  return s.spelled + ": @ADDRESS is for binary sources, and " + s.name + " is " +
         formatOf(format).wording + " source";
}

RunRequest requestFor(const NamedFile& f, const cli::Options& options) {
  RunRequest request;
  request.folder = f.folder;
  request.source = f.bare;
  request.sourceKind = sourceKindOf(f.detection.format);
  request.settings = options.settings;
  return request;
}

// Settings that a look takes (info, compare): the readers' and the base; none of the writers'.
std::string lookSettingsProblem(const cli::Options& options, const char* command,
                                std::initializer_list<Setting> taken) {
  for (Setting setting : kSettings) {
    const std::string& spelled = options.given[static_cast<size_t>(setting)];
    if (spelled.empty()) continue;
    if (std::find(taken.begin(), taken.end(), setting) == taken.end())
      return spelled + " does not apply to zam " + command;
  }
  return "";
}

// zam info FILE...: what each file holds; status 1 when one of them has an error.
int info(const cli::Options& options) {
  if (std::string problem = lookSettingsProblem(
          options, "info", {Setting::AllRecords, Setting::Base, Setting::RomSize, Setting::Fill});
      !problem.empty())
    return usageError(problem);
  std::vector<NamedFile> files;
  for (const cli::SourceArgument& s : options.sources) {
    files.push_back(findFile(s.name, options.from));
    if (files.back().problem.empty())
      if (std::string p = addressProblem(s, files.back().detection.format); !p.empty())
        return usageError(p);
  }
  ConsoleHost host(false);
  RunFrame frame(host);
  host.attach(frame);
  int status = cli::kExitOk;
  for (size_t i = 0; i < files.size(); ++i) {
    const cli::SourceArgument& s = options.sources[i];
    const NamedFile& f = files[i];
    FileInfo found;
    if (f.problem.empty()) {
      found = inspectFile(frame, requestFor(f, options), f.detection.format, s.address);
    } else {
      found.readable = false;
      found.failed = true;
      found.errorMessage = f.problem;
    }
    const std::string shown =
        options.json ? cli::infoJson(s.name, found) + "\n" : cli::infoText(s.name, found);
    std::fputs(shown.c_str(), stdout);
    std::fflush(stdout);
    if (found.canceled) return cli::kExitCanceled;
    if (found.failed) status = cli::kExitFailed;
  }
  return status;
}

// zam compare A B: status 0 when both hold the same bytes at the same addresses, 1 when they do
// not (the first difference on standard output), 2 when one cannot be read or on a usage error.
int compare(const cli::Options& options) {
  if (std::string problem =
          lookSettingsProblem(options, "compare", {Setting::AllRecords, Setting::Fill});
      !problem.empty())
    return usageError(problem);
  const std::optional<uint8_t> fill = options.given[static_cast<size_t>(Setting::Fill)].empty()
                                          ? std::nullopt
                                          : std::optional<uint8_t>(options.settings.fill);
  NamedFile files[2] = {findFile(options.sources[0].name), findFile(options.sources[1].name)};
  for (int k = 0; k < 2; ++k)
    if (files[k].problem.empty())
      if (std::string p = addressProblem(options.sources[k], files[k].detection.format); !p.empty())
        return usageError(p);
  ConsoleHost host(false);
  RunFrame frame(host);
  host.attach(frame);
  SparseImage images[2];
  for (int k = 0; k < 2; ++k) {
    const NamedFile& f = files[k];
    if (!f.problem.empty()) {
      printError(f.problem);
      return cli::kExitUsage;
    }
    RunRequest request = requestFor(f, options);
    // The image only: the records of start addresses and counts are taken as -a takes them.
    request.settings = ConversionSettings{};
    request.settings.allRecords = true;
    request.address = options.sources[k].address.value_or(0);
    const RunOutcome o = look(frame, request, f.detection.format, images[k]);
    if (o.kind == RunOutcome::Kind::Canceled) return cli::kExitCanceled;
    if (o.kind != RunOutcome::Kind::Done) {
      printError(o.message);
      return cli::kExitUsage;
    }
  }
  const std::string& a = options.sources[0].spelled;
  const std::string& b = options.sources[1].spelled;
  const ImageDifference d = compareImages(images[0], images[1], fill);
  char line[512];
  switch (d.kind) {
    case ImageDifference::Kind::Same:
      std::printf(
          "%s and %s hold the same image (%s)\n", a.c_str(), b.c_str(),
          (d.compared == 0 ? std::string("no data")
                           : groupedDecimal(d.compared) + (d.compared == 1 ? " byte" : " bytes"))
              .c_str());
      return cli::kExitOk;
    case ImageDifference::Kind::Bytes:
      std::snprintf(line, sizeof line, "at 0x%08llX: 0x%02X in %s, 0x%02X in %s",
                    static_cast<unsigned long long>(d.address), d.a, a.c_str(), d.b, b.c_str());
      break;
    case ImageDifference::Kind::OnlyA:
    case ImageDifference::Kind::OnlyB:
      std::snprintf(line, sizeof line, "0x%08llX-0x%08llX only in %s",
                    static_cast<unsigned long long>(d.only.start),
                    static_cast<unsigned long long>(d.only.end - 1),
                    (d.kind == ImageDifference::Kind::OnlyA ? a : b).c_str());
      break;
  }
  std::printf("%s and %s differ: %s\n", a.c_str(), b.c_str(), line);
  return cli::kExitFailed;
}

// The target that a destination's extension names (ROM.bin, APP.hex, APP.s19), if any.
std::optional<Target> targetOfExtension(const std::string& destination) {
  std::string ext = os::utf8(os::pathFromUtf8(destination).extension());
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* e : {".bin", ".img", ".rom"})
    if (ext == e) return Target::Binary;
  for (const char* e : {".hex", ".ihex", ".ihx"})
    if (ext == e) return Target::IntelHex;
  for (const char* e : {".mot", ".s19", ".s28", ".s37", ".srec", ".s"})
    if (ext == e) return Target::MotorolaS;
  return std::nullopt;
}

// The settings of an image run: the readers' for its text sources, the fill and the base for
// every one, the writers' for a text target.
std::string imageSettingsProblem(const cli::Options& options,
                                 const std::vector<SourceFormat>& formats, Target target) {
  const bool textSource = std::any_of(formats.begin(), formats.end(),
                                      [](SourceFormat f) { return f != SourceFormat::Binary; });
  const ConversionSettings& s = options.settings;
  for (Setting setting : kSettings) {
    const std::string& spelled = options.given[static_cast<size_t>(setting)];
    if (spelled.empty()) continue;
    switch (setting) {
      case Setting::AllRecords:
        if (!textSource) return spelled + " does not apply to binary sources";
        break;
      case Setting::RecordLength:
        if (target == Target::Binary) return spelled + " does not apply to binary output";
        if (!settingFits(setting, s, SourceFormat::Binary, target))
          return spelled + ": " + std::to_string(s.recordLength) + " is out of range for " +
                 (target == Target::MotorolaS ? "Motorola S (1 to 250)" : "Intel HEX (1 to 255)");
        break;
      case Setting::Linear:
        if (target != Target::IntelHex) return spelled + " applies to Intel HEX output only";
        break;
      case Setting::RomSize:
        for (SourceFormat f : formats)
          if (f != SourceFormat::Binary && !settingFits(setting, s, f, Target::Binary))
            return spelled + ": " + romSizeText(s.romSize) + " is out of range for " +
                   formatOf(f).wording + " source from the base " + baseText(s.base);
        break;
      case Setting::Base:
      case Setting::Fill:
        break;
    }
  }
  return "";
}

// Several sources, or a ROM set (--split, --join, --swap): one image run.
int imageRun(const cli::Options& options, bool terminal) {
  if (options.from && options.sources.size() > 1)
    return usageError("-f takes one SOURCE, " + std::to_string(options.sources.size()) + " given");
  std::vector<NamedFile> files;
  std::vector<SourceFormat> formats;
  for (const cli::SourceArgument& s : options.sources) {
    NamedFile f = findFile(s.name, options.from);
    if (!f.problem.empty()) {
      // Which of the sources, when the problem does not say.
      printError(f.problem == text::kNoInputFile ? s.name + ": " + f.problem : f.problem);
      return cli::kExitFailed;
    }
    if (std::string p = addressProblem(s, f.detection.format); !p.empty()) return usageError(p);
    if (s.address && options.join)
      return usageError(s.spelled + ": @ADDRESS does not apply to the chips of --join");
    if (s.address && *s.address > 0xFFFFFFFF)
      return usageError(s.spelled + ": the address is beyond 4 GiB");
    formats.push_back(f.detection.format);
    files.push_back(std::move(f));
  }
  const bool several = options.sources.size() > 1;
  std::optional<Target> target = options.target;
  if (!target && several) {
    target = targetOfExtension(*options.dest);
    if (!target)
      return usageError("-t is needed: the extension of " + *options.dest +
                        " names no format (.bin, .hex, .mot)");
  }
  if (!target) target = proposedTarget(formats.front());
  // One source keeps the targets of its conversion, and Binary for a binary one.
  if (!several && *target != Target::Binary && !targetOffered(formats.front(), *target))
    return usageError(std::string("target '") + formatOf(*target).cliName +
                      "' is not offered for " + formatOf(formats.front()).wording + " source");
  if (std::string problem = imageSettingsProblem(options, formats, *target); !problem.empty())
    return usageError(problem);

  ImageRequest request;
  std::error_code ec;
  request.folder = fs::current_path(ec);
  for (size_t i = 0; i < files.size(); ++i)
    request.sources.push_back(
        {files[i].folder, files[i].bare, formats[i], options.sources[i].address});
  request.join = options.join;
  request.swap = options.swap;
  request.split = options.split;
  request.target = *target;
  request.settings = options.settings;
  request.destination = options.dest
                            ? os::utf8(fs::absolute(os::pathFromUtf8(*options.dest), ec))
                            : os::utf8(files.front().folder /
                                       os::pathFromUtf8(proposedName(files.front().bare, *target)));
  if (options.split) {
    // The chips' names, before the run starts.
    for (const std::string& name : chipNames(request.destination, options.split))
      std::printf("%s\n", os::utf8(os::pathFromUtf8(name).filename()).c_str());
    std::fflush(stdout);
  }
  ConsoleHost host(!options.quiet && terminal);
  RunFrame frame(host);
  host.attach(frame);
  convertImage(frame, request);
  os::consoleRunEnded();
  return exitStatusOf(frame.lastEnding());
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
    case cli::Options::Request::Info:
      return info(options);
    case cli::Options::Request::Compare:
      return compare(options);
    case cli::Options::Request::Convert:
      break;
  }
  if (options.sources.size() > 1 || options.split || options.join || options.swap)
    return imageRun(options, terminal);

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

  // After the summary; standard output as the destination is no file to name.
  if (frame.lastEnding() == RunEnding::Succeeded && !imageToOutput)
    printLines(stdout, text::kWrittenTo + written);
  return exitStatusOf(frame.lastEnding());
}
