#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/formats.h"
#include "core/settings.h"

namespace zam {

// Everything one Convert needs, handed to it by the host that asks for the run: the frame takes
// it whole when Convert begins, so that nothing the host changes afterwards moves the run.
struct RunRequest {
  // The folder that bare names resolve against: the source's. The run keeps its files there.
  std::filesystem::path folder;
  std::string source;       // the source's name (UTF-8), normally bare, relative to folder
  std::string destination;  // the destination's name as the user gave it (UTF-8)
  Target target = Target::IntelHex;
  // For the Binary target, which reader runs: the text kind of the latest text source the host
  // detected (a binary source leaves the kind of the one before it).
  SourceKind sourceKind = SourceKind::None;
  ConversionSettings settings;  // the defaults give the program's own layout
  // In a look at a binary source (app/convert.h), the address of its first byte (FILE@ADDRESS on
  // the command line); the base when none.
  std::optional<uint64_t> address;
};

}  // namespace zam
