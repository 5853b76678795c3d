#pragma once

#include <filesystem>
#include <string>

#include "core/file_slots.h"
#include "core/run_host.h"

namespace zam {

enum class SourceFormat { Binary, IntelHex, MotorolaS };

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
