#pragma once

#include "core/run_frame.h"

namespace zam {

// Motorola S to a binary image from address 0 over a 16 MiB space, cut to a ROM size.
void MotToBin(RunFrame& frame);

}  // namespace zam
