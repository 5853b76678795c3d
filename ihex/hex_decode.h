#pragma once

#include <cstdint>

#include "core/hex_codec.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The Intel HEX reader's field decoder: many digit pairs at once, 16 bytes a step with SSE2.
namespace zam {

#if defined(__SSE2__)
namespace hexdetail {

// The digit values of 16 characters, paired into 8 bytes (one per 16-bit lane); the lanes of
// characters that are no hexadecimal digit are marked in bad.
inline __m128i decode16(const uint8_t* s, __m128i& bad) {
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const __m128i d = _mm_sub_epi8(c, _mm_set1_epi8('0'));
  const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d);
  // 'A'-'F' and 'a'-'f' alike: or-ing in 0x20 maps exactly these twelve onto 'a'-'f'.
  const __m128i l = _mm_sub_epi8(_mm_or_si128(c, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
  const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(l, _mm_set1_epi8(5)), l);
  const __m128i v = _mm_or_si128(_mm_and_si128(isDigit, d),
                                 _mm_and_si128(isLetter, _mm_add_epi8(l, _mm_set1_epi8(10))));
  bad = _mm_or_si128(bad, _mm_cmpeq_epi8(_mm_or_si128(isDigit, isLetter), _mm_setzero_si128()));
  const __m128i high = _mm_slli_epi16(_mm_and_si128(v, _mm_set1_epi16(0x00FF)), 4);
  return _mm_or_si128(high, _mm_srli_epi16(v, 8));
}

}  // namespace hexdetail
#endif

// Decodes n bytes from their 2n hexadecimal digits into out and adds them to sum. False when a
// character is not a hexadecimal digit (out then holds garbage).
inline bool decodeHexBytes(const uint8_t* s, uint8_t* out, unsigned n, unsigned& sum) {
  unsigned k = 0;
  int bad = 0;
  unsigned total = 0;
#if defined(__SSE2__)
  if (n >= 16) {
    __m128i badLanes = _mm_setzero_si128();
    __m128i sums = _mm_setzero_si128();
    for (; k + 16 <= n; k += 16) {
      __m128i bytes = _mm_packus_epi16(hexdetail::decode16(s + 2 * k, badLanes),
                                       hexdetail::decode16(s + 2 * k + 16, badLanes));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), bytes);
      sums = _mm_add_epi64(sums, _mm_sad_epu8(bytes, _mm_setzero_si128()));
    }
    total =
        static_cast<unsigned>(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    bad = -(_mm_movemask_epi8(badLanes) != 0);
  }
#endif
  for (; k < n; ++k) {
    int hi = hexDigit(s[2 * k]);
    int lo = hexDigit(s[2 * k + 1]);
    bad |= hi | lo;
    uint8_t v = static_cast<uint8_t>(hi * 16 + lo);
    out[k] = v;
    total += v;
  }
  sum += total;
  return bad >= 0;
}

}  // namespace zam
