/*
 * Works out the destination name and the targets to propose for a source, taking extensions and
 * kinds from formatOf.
 */
#include "core/naming.h"

namespace zam {

std::string baseName(const std::string& name) {
  // The first dot counts: "a.b.hex" gives "a", and ".hex" gives an empty name.
  size_t dot = name.find('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string proposedName(const std::string& sourceName, Target target) {
  return baseName(sourceName) + formatOf(target).extension;
}

Target proposedTarget(SourceFormat format) {
  return format == SourceFormat::Binary ? Target::IntelHex : Target::Binary;
}

bool targetOffered(SourceFormat format, Target target) {
  // Exactly one side may be binary, so text to text is refused.
  return (format == SourceFormat::Binary) == (target != Target::Binary);
}

SourceKind sourceKindOf(SourceFormat format) { return formatOf(format).kind; }

}  // namespace zam
