#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace zam {

// The three target options of the main window, in their order there.
enum class Target { Binary, IntelHex, MotorolaS };

// What the detection makes of a source: the format its first record shows, else binary.
enum class SourceFormat { Binary, IntelHex, MotorolaS };

// The text kind of the latest text source, which tells the Convert command which reader runs
// for the Binary target. A binary source leaves it as it was; None before any text source.
enum class SourceKind { None, IntelHex, MotorolaS };

// Everything the program knows of one format, in one row.
struct FormatFacts {
  Target target;          // the option that converts to it
  SourceFormat detected;  // what the detection says of a source in it
  SourceKind kind;        // the SourceKind such a source sets (None: it sets none)
  const char* extension;  // of a destination in it, lower case
  const char* tag;        // in the window's labels: "変換するファイル [HEX]"
  const char* cliName;    // the command line's name of the target: zam -t hex
  const char* wording;    // the command line's words for a source in it: "an Intel HEX source"
};

// One row per format, in the order of Target (and of SourceFormat).
inline constexpr std::array<FormatFacts, 3> kFormats = {{
    {Target::Binary, SourceFormat::Binary, SourceKind::None, ".bin", "[BIN]", "bin", "a binary"},
    {Target::IntelHex, SourceFormat::IntelHex, SourceKind::IntelHex, ".hex", "[HEX]", "hex",
     "an Intel HEX"},
    {Target::MotorolaS, SourceFormat::MotorolaS, SourceKind::MotorolaS, ".mot", "[MOT]", "mot",
     "a Motorola S"},
}};

constexpr bool rowsInOrder() {
  for (size_t i = 0; i < kFormats.size(); ++i)
    if (static_cast<size_t>(kFormats[i].target) != i ||
        static_cast<size_t>(kFormats[i].detected) != i)
      return false;
  return true;
}
static_assert(rowsInOrder(), "kFormats holds one row per format, in the order of Target");

constexpr const FormatFacts& formatOf(Target target) {
  return kFormats[static_cast<size_t>(target)];
}
constexpr const FormatFacts& formatOf(SourceFormat format) {
  return kFormats[static_cast<size_t>(format)];
}
// The row of a command-line name ("bin", "hex", "mot"); null for any other name.
constexpr const FormatFacts* formatNamed(std::string_view cliName) {
  for (const FormatFacts& f : kFormats)
    if (cliName == f.cliName) return &f;
  return nullptr;
}

}  // namespace zam
