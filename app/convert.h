#pragma once

#include "core/run_frame.h"
#include "core/run_request.h"

namespace zam {

// The Convert command: takes the request, enables Cancel, disables Convert, pumps events once and
// runs the converter of the request's target (for Binary, the reader of its source kind). A
// Convert while a run is active does nothing, and one Convert runs at most one converter.
void convert(RunFrame& frame, const RunRequest& request);

// The Cancel command: stores the cancel request; the run acts on it at its next poll point.
inline void cancel(RunFrame& frame) { frame.cancel(); }

}  // namespace zam
