#pragma once

#include <cstddef>
#include <cstdint>

#include "core/hex_codec.h"

namespace zam {

// The sum of n bytes, each 0..255: the readers' sum of the image they write, fill included. At
// memory speed (SSE2 sums 16 bytes a step), so that summing a bank as it goes out costs little
// beside writing it.
inline uint64_t sumOfBytes(const uint8_t* data, size_t n) {
  uint64_t sum = 0;
  size_t i = 0;
#if ZAM_HEX_SSE2
  __m128i sums = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16)
    sums = _mm_add_epi64(sums,
                         _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)),
                                      _mm_setzero_si128()));
  alignas(16) uint64_t lanes[2];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sums);
  sum = lanes[0] + lanes[1];
#endif
  for (; i < n; ++i) sum += data[i];
  return sum;
}

}  // namespace zam
