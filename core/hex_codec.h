#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

// Every x86-64 processor has SSE2: GCC and Clang say so with __SSE2__, MSVC (which never defines
// that) with _M_X64 or _M_AMD64.
#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#define ZAM_HEX_SSE2 1
#include <emmintrin.h>
#else
#define ZAM_HEX_SSE2 0
#endif

namespace zam {

// Whether the block codec (encode32, decodeHexBytes) runs on SSE2 rather than on the tables.
inline constexpr bool kSimdCodec = ZAM_HEX_SSE2 != 0;

namespace hexdetail {

constexpr std::array<std::array<char, 2>, 256> makePairs() {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::array<std::array<char, 2>, 256> t{};
  for (int v = 0; v < 256; ++v) t[v] = {kDigits[v >> 4], kDigits[v & 15]};
  return t;
}

constexpr std::array<int8_t, 256> makeDigits() {
  std::array<int8_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = -1;
  for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<int8_t>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) t[c] = static_cast<int8_t>(c - 'A' + 10);
  for (int c = 'a'; c <= 'f'; ++c) t[c] = static_cast<int8_t>(c - 'a' + 10);
  return t;
}

inline constexpr auto kPairs = makePairs();
inline constexpr auto kDigits = makeDigits();

}  // namespace hexdetail

// Writes the two upper-case hexadecimal digits of v to out[0] and out[1].
inline void putHex(char* out, uint8_t v) { std::memcpy(out, hexdetail::kPairs[v].data(), 2); }

// The byte as exactly two upper-case hexadecimal digits: 10 -> "0A".
inline std::string mhex(uint8_t v) { return std::string(hexdetail::kPairs[v].data(), 2); }

// The value of a hexadecimal digit ('0'-'9', 'A'-'F', 'a'-'f'), or -1 for any other byte.
inline int hexDigit(int c) { return c < 0 ? -1 : hexdetail::kDigits[static_cast<uint8_t>(c)]; }

#if ZAM_HEX_SSE2
namespace hexdetail {
inline __m128i nibblesToAscii(__m128i n) {
  __m128i above9 = _mm_cmpgt_epi8(n, _mm_set1_epi8(9));
  return _mm_add_epi8(_mm_add_epi8(n, _mm_set1_epi8('0')),
                      _mm_and_si128(above9, _mm_set1_epi8('A' - '0' - 10)));
}
inline void encode16(char* out, __m128i v) {
  const __m128i mask = _mm_set1_epi8(0x0F);
  __m128i hi = nibblesToAscii(_mm_and_si128(_mm_srli_epi16(v, 4), mask));
  __m128i lo = nibblesToAscii(_mm_and_si128(v, mask));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(hi, lo));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi8(hi, lo));
}
}  // namespace hexdetail
#endif

// Writes the 64 digits of 32 bytes to out and returns the sum of the bytes. Both writers emit
// records of 32 data bytes, so this is their inner loop.
inline unsigned encode32(char* out, const uint8_t* in) {
#if ZAM_HEX_SSE2
  __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
  hexdetail::encode16(out, a);
  hexdetail::encode16(out + 32, b);
  __m128i s =
      _mm_add_epi64(_mm_sad_epu8(a, _mm_setzero_si128()), _mm_sad_epu8(b, _mm_setzero_si128()));
  return static_cast<unsigned>(_mm_cvtsi128_si32(s) + _mm_cvtsi128_si32(_mm_srli_si128(s, 8)));
#else
  unsigned sum = 0;
  for (int k = 0; k < 32; ++k) {
    putHex(out + 2 * k, in[k]);
    sum += in[k];
  }
  return sum;
#endif
}

// Writes the digits of n bytes to out and returns their sum.
inline unsigned encodeBytes(char* out, const uint8_t* in, size_t n) {
  unsigned sum = 0;
  for (size_t k = 0; k < n; ++k) {
    putHex(out + 2 * k, in[k]);
    sum += in[k];
  }
  return sum;
}

// Writes the digits of n bytes of any length to out and returns their sum: 32 bytes a step, then
// 16 (the other common record length), then the rest one by one.
inline unsigned encodeHexRun(char* out, const uint8_t* in, size_t n) {
  unsigned sum = 0;
  size_t k = 0;
  for (; k + 32 <= n; k += 32) sum += encode32(out + 2 * k, in + k);
#if ZAM_HEX_SSE2
  if (k + 16 <= n) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
    hexdetail::encode16(out + 2 * k, a);
    __m128i s = _mm_sad_epu8(a, _mm_setzero_si128());
    sum += static_cast<unsigned>(_mm_cvtsi128_si32(s) + _mm_cvtsi128_si32(_mm_srli_si128(s, 8)));
    k += 16;
  }
#endif
  return sum + encodeBytes(out + 2 * k, in + k, n - k);
}

// Many digit pairs at once, 16 bytes a step with SSE2: the readers' field decoder.
#if ZAM_HEX_SSE2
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
#if ZAM_HEX_SSE2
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
