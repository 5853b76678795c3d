#pragma once

#include "core/run_frame.h"

namespace zam {

// Intel HEX (records 00, 01, 02 and 04; 03 and 05 too with the all-records setting) to a binary
// image from address 0 (or the base), 0xFF (or the fill) where no record sets a byte. Byte k of a
// data record with address a lands at L * 65536 + S * 16 + a + k (L and S: the values of the
// last type-04 and type-02 records), also where the record runs past 64 KiB. The 4 GiB address
// space is held one 1 MiB bank at a time; the banks left behind wait in the run's work file
// (slot 3) until the End Of File record assembles the destination from them. The image is cut to
// the ROM size (64, 128, 256 or 512 KiB or whole MiB) of the highest 64 KiB unit that holds data
// or that an address record's base selects; from a base, of the highest that holds data; a ROM
// size setting gives the size instead.
extern const Converter kHexToBin;

}  // namespace zam
