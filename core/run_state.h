#pragma once

#include <cstdint>
#include <string>

namespace zam {

// The state that every run shares, owned by the host for the program's whole life.
struct RunState {
  std::string SourceName;  // as taken from the source entry at the start of a run
  std::string DestName;    // as taken from the destination text at the start of a run
  std::string CancelCode;  // "0" during a run; "27" once Cancel was pressed
  // The run's byte sum is SumHigh * 2^24 + SumLow; SumLow is below 2^24 after every FoldSum.
  // Both are wider than the 32 bits they need so that no fold cadence can overflow them.
  int64_t SumLow = 0;
  int64_t SumHigh = 0;
  int32_t LineNo = 0;      // number of the current record of a text source
  std::string SourceKind;  // "hex" or "mot", set by the format detection
};

}  // namespace zam
