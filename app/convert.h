#pragma once

#include <functional>

#include "core/run_frame.h"
#include "core/run_request.h"

namespace zam {

// The Convert command: takes the request, enables Cancel, disables Convert, pumps events once and
// runs the converter of the request's target (for Binary, the reader of its source kind). A
// Convert while a run is active does nothing, and one Convert runs at most one converter.
void convert(RunFrame& frame, const RunRequest& request);

// A look at the request's source, of that format: a text source goes through the reader of its
// format with the request's settings, every record read and checked as Convert would read it, and
// what the records hold goes to `sink`; a binary source goes to `sink` whole, from the request's
// address (the base when none), with its bytes summed as a writer sums them. Nothing is written
// and no box is shown. The outcome, a failure's with its box's text; a look while a run is active
// fails at once with an empty text.
RunOutcome look(RunFrame& frame, const RunRequest& request, SourceFormat format, ImageSink& sink);
// The same look inside a run that is going (an image run reads its sources so); it takes the
// request as the frame's.
RunOutcome lookWithin(RunFrame& frame, const RunRequest& request, SourceFormat format,
                      ImageSink& sink);

// The source of a run in blocks of at most 1 MiB, each block's bytes added to the byte sum and
// then handed to `take`, with a poll point ahead of each block: the outcome of the poll point or
// the read failure that ended it, else done. For the runs whose work is the bytes as they are
// (a binary source's look, an image run's binary output), whose progress maximum is
// blocksProgressMaximum.
RunOutcome forEachBlock(RunFrame& frame, const std::function<void(const uint8_t*, size_t)>& take);
double blocksProgressMaximum(uint64_t length);

// The Cancel command: stores the cancel request; the run acts on it at its next poll point.
inline void cancel(RunFrame& frame) { frame.cancel(); }

}  // namespace zam
