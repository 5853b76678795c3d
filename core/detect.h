#pragma once

#include <filesystem>
#include <string>

#include "core/file_slots.h"
#include "core/formats.h"

namespace zam {

struct Detection {
  bool readable = false;  // false: the file could not be opened or read
  SourceFormat format = SourceFormat::Binary;
};

// Looks at the first record of the file: Intel HEX when the first byte in '0'..'F' is ':' and the
// record behind it passes its checksum; Motorola S when the first byte that is 'S' or in '0'..'F'
// is 'S' and its record passes. Motorola S stands when both pass; anything else is binary.
Detection detectFormat(const std::filesystem::path& path);

// The two tests on an open source, each from its current position. A field that is not two hex
// digits makes the test fail.
bool intelHexTest(SourceSlot& src);
bool motorolaTest(SourceSlot& src);

}  // namespace zam
