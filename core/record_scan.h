#pragma once

#include <cstdint>

#include "core/hex_codec.h"

namespace zam {

// Finding the mark (':' or 'S') that opens the next record of a text source on the readers'
// fast paths. Between two records there is most often a line end of up to two bytes, so the
// three bytes after a record are looked at; anything else between records is left to the
// readers' exact paths, which check it (core/record_gap.h).

// The mark right after a record whose last character ends before q, behind no, one or two line
// end bytes; null when it is not there, or when a hex digit follows the record's checksum.
// q[0], q[1] and q[2] must be readable.
inline const uint8_t* markAfterLineEnd(const uint8_t* q, uint8_t mark) {
  if (q[0] == mark) return q;
  if (hexDigit(q[0]) >= 0) return nullptr;
  if (q[1] == mark) return q + 1;
  if (q[2] == mark) return q + 2;
  return nullptr;
}

}  // namespace zam
