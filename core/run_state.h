#pragma once

#include <cstdint>
#include <string>

#include "core/formats.h"

namespace zam {

// The Cancel command's request: Clear from the start of a run, Requested once Cancel was
// pressed (until the next run's start clears it). The values are the codes the request has
// always had: 0 and 27, the Esc key.
enum class CancelCode { Clear = 0, Requested = 27 };

// The state that every run shares, owned by the host for the program's whole life.
struct RunState {
  std::string SourceName;  // as taken from the source entry at the start of a run
  std::string DestName;    // as taken from the destination text at the start of a run
  zam::CancelCode CancelCode = zam::CancelCode::Clear;
  // The run's byte sum is SumHigh * 2^24 + SumLow; SumLow is below 2^24 after every FoldSum.
  // Both are wider than the 32 bits they need so that no fold cadence can overflow them.
  int64_t SumLow = 0;
  int64_t SumHigh = 0;
  int32_t LineNo = 0;  // number of the current record of a text source
  // Set by the format detection of a text source; read by Convert for the Binary target.
  zam::SourceKind SourceKind = zam::SourceKind::None;
};

}  // namespace zam
