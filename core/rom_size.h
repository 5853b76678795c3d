#pragma once

#include <cstdint>

namespace zam {

// The size of ROM that an image from address 0 is cut to, by the highest 64 KiB unit that it
// uses: 64 KiB for unit 0, 128 KiB for unit 1, 256 KiB up to unit 3, 512 KiB up to unit 7, and
// from unit 8 on the whole MiB that holds the unit.
constexpr uint64_t romSize(uint32_t highestUnit) {
  constexpr uint64_t kUnit = 65536;
  if (highestUnit == 0) return kUnit;
  if (highestUnit == 1) return 2 * kUnit;
  if (highestUnit <= 3) return 4 * kUnit;
  if (highestUnit <= 7) return 8 * kUnit;
  return (uint64_t{highestUnit} / 16 + 1) * 16 * kUnit;
}

}  // namespace zam
