#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/formats.h"
#include "core/os/file_system.h"
#include "core/settings.h"

namespace zam {

// The largest binary source that a writer takes (the Intel HEX writer's 4 GiB; the Motorola S
// writer takes less). A binary source above it cannot be converted at all.
inline constexpr uint64_t kMaxBinarySource = k4GiB;
// How far into a source above kMaxBinarySource the detection looks for its first record.
inline constexpr uint64_t kLargeSourceHead = uint64_t{1} << 20;

// How far into a source the detection looks for text: a source whose first kTextHead bytes are
// plain text (printable ASCII, blanks, tabs and line ends) is text when a line there begins
// with a record mark.
inline constexpr size_t kTextHead = 65536;

struct Detection {
  bool readable = false;  // false: the file could not be opened or read
  SourceFormat format = SourceFormat::Binary;
  // A binary source above kMaxBinarySource: no conversion takes it, and the hosts refuse it
  // with sourceTooBigText instead of offering targets.
  bool tooBig = false;
  // A text source (format says which kind) whose first record fails its test: the hosts show
  // firstRecordErrorText instead of offering a conversion.
  bool firstRecordFails = false;
  int32_t failedRecord = 0;  // its number, as the reader counts records
  bool failedType = false;   // its type or count is one the reader refuses (else its checksum)
};

// Looks at the first record of the file: Intel HEX when the first byte in '0'..'F' is ':' and the
// record behind it passes its checksum; Motorola S when the first byte that is 'S' or in '0'..'F'
// is 'S' and its record passes. Motorola S stands when both pass. Both tests share one pass over
// the file, which opens it once.
// A file that neither test takes is still text when its first kTextHead bytes are plain text and
// a line there begins with ':' and two hex digits, or with 'S', a digit and two hex digits,
// whatever text comes before that line: the first record of such a line is tested the same way.
// When it passes, the file is of that kind; when it fails (for a line of each kind, the earlier
// one's), the file is a text source whose first record fails. Anything else is binary.
// A file above kMaxBinarySource is not read through: it can only be converted as text, so its
// scans look for their first hit within its first kLargeSourceHead bytes only, and it is
// reported tooBig unless it is found to be text.
// The file is read through `files`, the system's unless a test gives another.
Detection detectFormat(const std::filesystem::path& path,
                       os::FileSystem& files = os::systemFileSystem());
// The same for a source that `open` gives, as often as the tests read it from its start, of
// `length` bytes.
Detection detectFormat(const std::function<std::unique_ptr<os::File>()>& open, uint64_t length);

// The refusal of a source that is tooBig, the Intel HEX writer's own size message.
std::string sourceTooBigText(const std::string& name);

// The error box of a source whose first record fails: the reader's own message for that record.
std::string firstRecordErrorText(const std::string& name, const Detection& detection);

}  // namespace zam
