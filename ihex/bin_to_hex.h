#pragma once

#include "core/run_frame.h"

namespace zam {

// Binary image to Intel HEX: 64 KiB sections, each opened by a type-02 record, with a type-04
// record ahead of every MiB when the source is 1 MiB or longer; 32 data bytes a record. Sources
// up to 4 GiB, the format's reach.
void BinToHex(RunFrame& frame);

}  // namespace zam
