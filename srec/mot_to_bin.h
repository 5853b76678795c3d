#pragma once

#include "core/run_frame.h"

namespace zam {

// Motorola S to a binary image from address 0 (or the base) over a 16 MiB space, cut to a ROM size
// (or the ROM size setting's); with the all-records setting S5 and S6 counts are checked.
extern const Converter kMotToBin;

}  // namespace zam
