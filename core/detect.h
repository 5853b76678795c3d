#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/run_host.h"

namespace zam {

enum class SourceFormat { Binary, IntelHex, MotorolaS };

// The largest binary source that a writer takes (the Intel HEX writer's 4 GiB; the Motorola S
// writer takes less). A binary source above it cannot be converted at all.
inline constexpr uint64_t kMaxBinarySource = uint64_t{1} << 32;
// How far into a source above kMaxBinarySource the detection looks for its first record.
inline constexpr uint64_t kLargeSourceHead = uint64_t{1} << 20;

struct Detection {
  bool readable = false;  // false: the file could not be opened or read
  SourceFormat format = SourceFormat::Binary;
  // A binary source above kMaxBinarySource: no conversion takes it, and the hosts refuse it
  // with sourceTooBigText instead of offering targets.
  bool tooBig = false;
};

// Looks at the first record of the file: Intel HEX when the first byte in '0'..'F' is ':' and the
// record behind it passes its checksum; Motorola S when the first byte that is 'S' or in '0'..'F'
// is 'S' and its record passes. Motorola S stands when both pass; anything else is binary. Both
// tests share one pass over the file, which opens it once.
// A file above kMaxBinarySource is not read through: it can only be converted as text, so its
// scans look for their first hit within its first kLargeSourceHead bytes only, and it is
// reported tooBig unless a test passes there.
Detection detectFormat(const std::filesystem::path& path);

// The refusal of a source that is tooBig, the Intel HEX writer's own size message.
std::string sourceTooBigText(const std::string& name);

// The name's characters before its first '.', or the whole name when it has none.
std::string baseName(const std::string& name);
// ".bin", ".hex" or ".mot".
const char* extensionFor(Target target);
// The destination proposed for a source name and target: base name and extension.
std::string proposedName(const std::string& sourceName, Target target);
// The target that the window selects for a source: Binary for text sources, else Intel HEX.
Target proposedTarget(SourceFormat format);
// Whether the window offers that target for a source of that format.
bool targetOffered(SourceFormat format, Target target);
// "hex" or "mot" for a text source, "" for a binary one.
const char* sourceKindOf(SourceFormat format);

}  // namespace zam
