#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/formats.h"
#include "core/image.h"
#include "core/run_frame.h"
#include "core/run_request.h"

namespace zam {

// What a look inside one file finds (zam info): its format, its records by type, the addresses its
// data cover, the start address, the byte sum and CRC-32 of the data, the size of the image that
// a conversion would write, and the first error.
struct FileInfo {
  bool readable = true;  // false: the file is missing or cannot be read, and its format unknown
  SourceFormat format = SourceFormat::Binary;
  // The records that passed, by type in the types' order ("00" .. "05", "S0" .. "S9"); the types
  // without any are left out. A binary file has none.
  std::vector<std::pair<std::string, uint64_t>> records;
  std::vector<Range> ranges;  // in address order, merged where they touch
  std::optional<uint32_t> startAddress;
  // Every data byte as read, the way a conversion's summary counts them (a byte that a later
  // record writes again counts twice), and the CRC-32 of the same bytes in the file's order.
  uint64_t sum = 0;
  uint32_t crc32 = 0;
  std::optional<uint64_t> imageSize;  // none when the file has an error
  // The first error: the Error box's text (lines joined by "\r"), and the record's number when
  // the error is a record's. A text source's ranges, records and sums are then those of the
  // records before it.
  bool failed = false;
  bool canceled = false;
  std::optional<int32_t> errorRecord;
  std::string errorMessage;
};

// Reads the request's source once and writes nothing. A text source (Intel HEX or Motorola S, as
// `format` says) goes through its reader with the request's settings, exactly as a conversion
// reads it; a binary source is taken byte for byte, placed at `address` (the base when none), its
// image the file itself.
FileInfo inspectFile(RunFrame& frame, const RunRequest& request, SourceFormat format,
                     std::optional<uint64_t> address = std::nullopt);

}  // namespace zam
