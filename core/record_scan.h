#pragma once

#include <cstdint>
#include <cstring>

namespace zam {

// Finding the mark (':' or 'S') that opens the next record of a text source. Between two records
// there is most often a line end of up to two bytes, so the three bytes after a record are
// looked at first.

// The mark right after a record whose last character ends before q, behind no, one or two line
// end bytes; null when it is not there. q[0], q[1] and q[2] must be readable.
inline const uint8_t* markAfterLineEnd(const uint8_t* q, uint8_t mark) {
  if (q[0] == mark) return q;
  if (q[1] == mark) return q + 1;
  if (q[2] == mark) return q + 2;
  return nullptr;
}

// The first mark in [p, end), or null.
inline const uint8_t* nextMark(const uint8_t* p, const uint8_t* end, uint8_t mark) {
  if (end - p >= 3) {
    if (const uint8_t* at = markAfterLineEnd(p, mark)) return at;
  }
  return static_cast<const uint8_t*>(std::memchr(p, mark, static_cast<size_t>(end - p)));
}

}  // namespace zam
