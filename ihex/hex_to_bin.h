#pragma once

#include "core/run_frame.h"

namespace zam {

inline constexpr bool kHexToBinBuilt = false;

// Intel HEX to a binary image from address 0, 0xFF where no record sets a byte.
void HexToBin(RunFrame& frame);

}  // namespace zam
