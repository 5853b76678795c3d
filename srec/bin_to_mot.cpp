#include "srec/bin_to_mot.h"

namespace zam {

void BinToMot(RunFrame& frame) { frame.failEnding("Binary to Motorola S is not built yet."); }

}  // namespace zam
