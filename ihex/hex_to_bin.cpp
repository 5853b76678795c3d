#include "ihex/hex_to_bin.h"

namespace zam {

void HexToBin(RunFrame& frame) { frame.failEnding("Intel HEX to binary is not built yet."); }

}  // namespace zam
