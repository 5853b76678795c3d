#pragma once

#include "core/run_frame.h"

namespace zam {

// Binary image below 16 MiB to Motorola S: an S0 header, S2 records of 32 bytes, an S8 record.
// The settings place the image at the base (the records carry base + offset: S2 records while
// every address fits 24 bits, else S3 records and an S7 record; a source reaching past 4 GiB
// from there is refused) and set the data bytes per record (the last record holds the rest).
extern const Converter kBinToMot;

}  // namespace zam
