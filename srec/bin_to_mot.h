#pragma once

#include "core/run_frame.h"

namespace zam {

// Binary image below 16 MiB to Motorola S: an S0 header, S2 records of 32 bytes, an S8 record.
void BinToMot(RunFrame& frame);

}  // namespace zam
