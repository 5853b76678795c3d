#pragma once

#include <cstddef>
#include <cstdint>

namespace zam {

// The CRC-32 of the IEEE form (the one of zip, PNG and Ethernet: polynomial 0x04C11DB7 reflected,
// initial value and final XOR 0xFFFFFFFF): crc32("123456789") is 0xCBF43926. Kept running over
// pieces: crc = crc32Update(crc, piece, n) from crc = 0.
uint32_t crc32Update(uint32_t crc, const uint8_t* data, size_t n);

}  // namespace zam
