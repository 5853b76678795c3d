#pragma once

#include <cstdint>

#include "core/file_slots.h"
#include "core/hex_codec.h"

namespace zam {

// Reads two characters from the source and gives the byte they spell. Fails (returns false, out
// = 0) when either is not a hexadecimal digit or the source has ended; the source slot is then
// closed, so every later call of the same run fails as well.
inline bool readHexByte(SourceSlot& src, uint8_t& out) {
  int hi = hexDigit(src.get());
  int lo = hexDigit(src.get());
  if ((hi | lo) < 0) {
    out = 0;
    src.close();
    return false;
  }
  out = static_cast<uint8_t>(hi << 4 | lo);
  return true;
}

}  // namespace zam
