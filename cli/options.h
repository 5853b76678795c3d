#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/formats.h"
#include "core/settings.h"

namespace zam::cli {

// The exit status of zam.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitCanceled = 130;

// The two lines of usage that every usage error ends with, and the text of --help.
extern const char kUsage[];
extern const char kHelp[];

// A file named on the command line, with the address of a binary one's first byte when it was
// given as FILE@ADDRESS.
struct SourceArgument {
  std::string name;
  std::optional<uint64_t> address;
  std::string spelled;  // as given, FILE@ADDRESS
};

// What the command line asks for.
struct Options {
  enum class Request {
    Convert,  // convert the source, or put the sources together (with the options as given)
    Info,     // zam info FILE...: what each file holds, nothing written
    Compare,  // zam compare A B: whether both hold the same image
    Help,     // --help: usage and help text on standard output, status 0
    Version,  // --version: "zam <version>" on standard output, status 0
    Usage,    // a usage error: problem and the usage on standard error, status 2
  };
  Request request = Request::Convert;
  std::string problem;  // Usage: what was wrong, as shown after "zam: "
  std::optional<Target> target;
  // -f: the source's format as given, instead of the one its first record shows.
  std::optional<SourceFormat> from;
  std::optional<std::string> dest;
  std::string source;                   // the first of sources
  std::vector<SourceArgument> sources;  // in the order given
  bool quiet = false;
  bool json = false;  // info --json
  // A ROM set: --split N writes N chip images, --join N reads N of them in chip order; --swap W
  // swaps the bytes in each word of W bytes. 0 when not given.
  unsigned split = 0;
  unsigned join = 0;
  unsigned swap = 0;
  // The settings as read; `given` holds, for each setting in the order of kSettings, the option
  // as it was spelled ("-b" or "--base"), empty when it was not given.
  ConversionSettings settings;
  std::array<std::string, std::size(kSettings)> given;
};

// Reads the arguments after the program's name. A first argument "info" or "compare" asks for
// that command (a source of that name is given as ./info). --help and --version act where they
// stand (the arguments before them must have been well formed); "--" ends the options, so a later
// "-x" is a SOURCE. An option's value is the next argument, whatever it looks like.
Options parseOptions(const std::vector<std::string>& args);

// What is wrong with the settings given for the conversion of a source of that format to that
// target: an option that does not apply to it, or a value out of its range there. Empty when
// nothing is. Named by the option as it was given.
std::string settingsProblem(const Options& options, SourceFormat source, Target target);

}  // namespace zam::cli
