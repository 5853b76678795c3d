#pragma once

#include <string>

#include "core/formats.h"

namespace zam {

// The name's characters before its first '.', or the whole name when it has none.
std::string baseName(const std::string& name);
// The destination proposed for a source name and target: base name and extension.
std::string proposedName(const std::string& sourceName, Target target);
// The target that the window selects for a source: Binary for text sources, else Intel HEX.
Target proposedTarget(SourceFormat format);
// Whether the window offers that target for a source of that format.
bool targetOffered(SourceFormat format, Target target);
// The SourceKind that a source of that format sets; None for a binary one, which sets none.
SourceKind sourceKindOf(SourceFormat format);

}  // namespace zam
