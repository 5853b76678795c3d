#pragma once

#include <cstdint>
#include <optional>

#include "core/image.h"

namespace zam {

// Where two images first part: the lowest address at which they differ.
struct ImageDifference {
  enum class Kind {
    Same,   // the same bytes at the same addresses
    Bytes,  // both hold a byte at `address`, and the bytes differ (or one is unwritten, with fill)
    OnlyA,  // `only` holds bytes of A that B lacks (without fill)
    OnlyB,
  };
  Kind kind = Kind::Same;
  uint64_t address = 0;
  uint8_t a = 0, b = 0;   // Bytes: the two values (the fill for an unwritten one)
  Range only;             // OnlyA, OnlyB: from the first address on, as far as the other lacks it
  uint64_t compared = 0;  // Same: the addresses compared
};

// Compares what two images hold. Without `fill` both must write the same addresses with the same
// bytes; with it, an address that only one of them writes counts as `fill` in the other.
ImageDifference compareImages(SparseImage& a, SparseImage& b, std::optional<uint8_t> fill);

// The lowest address that both images write, with different bytes; none when they agree
// wherever both write.
std::optional<uint64_t> firstConflict(SparseImage& a, SparseImage& b);

}  // namespace zam
