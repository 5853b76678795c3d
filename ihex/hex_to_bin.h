#pragma once

#include "core/run_frame.h"

namespace zam {

// Intel HEX (records 00, 01, 02 and 04; 03 and 05 too with the all-records setting) to a binary
// image from address 0 (or the base), 0xFF (or the fill) where no record sets a byte. The 4 GiB
// address space is held one 1 MiB bank at a time; the banks left behind wait in the run's work file
// (slot 3) until the End Of File record assembles the destination from them. An image that uses
// bank 0 only is cut to 64, 128, 256 or 512 KiB or 1 MiB by the highest segment selected; a ROM
// size setting gives the size instead.
extern const Converter kHexToBin;

}  // namespace zam
