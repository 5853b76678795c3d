#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/formats.h"
#include "core/os/file_system.h"

namespace zam {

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
// The same for a file already open, read from where it stands, of `length` bytes from there.
Detection detectFormat(std::unique_ptr<os::File> file, uint64_t length);

// The refusal of a source that is tooBig, the Intel HEX writer's own size message.
std::string sourceTooBigText(const std::string& name);

}  // namespace zam
