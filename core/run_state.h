#pragma once

#include <cstdint>

namespace zam {

// The Cancel command's request: Clear from the start of a run, Requested once Cancel was
// pressed (until the next run's start clears it). The values are the codes the request has
// always had: 0 and 27, the Esc key.
enum class CancelCode { Clear = 0, Requested = 27 };

// The state of the latest run, kept by the frame between runs.
struct RunState {
  CancelCode cancelCode = CancelCode::Clear;
  // The run's byte sum is sumHigh * 2^24 + sumLow; sumLow is below 2^24 after every foldSum.
  // Both are wider than the 32 bits they need so that no fold cadence can overflow them.
  int64_t sumLow = 0;
  int64_t sumHigh = 0;
  int32_t recordNumber = 0;  // the number of the current record of a text source, from 1
  // A reader's: the sum of every byte of the image it wrote, fill included, which is what a ROM
  // writer sums over its buffer; -1 until the image is out (and for the writers).
  int64_t imageSum = -1;
  // A reader's: the lowest address of a data byte read; kNoData until one was.
  static constexpr uint64_t kNoData = UINT64_MAX;
  uint64_t lowestData = kNoData;
};

}  // namespace zam
