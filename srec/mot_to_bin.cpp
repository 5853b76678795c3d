#include "srec/mot_to_bin.h"

namespace zam {

void MotToBin(RunFrame& frame) { frame.failEnding("Motorola S to binary is not built yet."); }

}  // namespace zam
