#pragma once

#include "core/run_frame.h"

namespace zam {

// The Convert command: enables Cancel, disables Convert, pumps events once and runs the converter
// of the selected target (for Binary, the reader of SourceKind). A Convert while a run is active
// does nothing, and one Convert runs at most one converter.
void Command5_Click(RunFrame& frame);

// The Cancel command: stores the cancel request in CancelCode; the run acts on it at its next
// poll point.
inline void Command3_Click(RunFrame& frame) { frame.Command3_Click(); }

}  // namespace zam
