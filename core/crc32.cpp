#include "core/crc32.h"

#include <array>
#include <bit>
#include <cstring>
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ZAM_CRC32_CLMUL 1
#endif

namespace zam {
namespace {

// Eight tables of 256 entries, so that the loop takes eight bytes a step ("slicing by 8").
using Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Tables makeTables() {
  Tables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  for (uint32_t i = 0; i < 256; ++i)
    for (size_t s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  return t;
}

constexpr Tables kTables = makeTables();

// The words below are read as little-endian, the bytes' order in the tables.
static_assert(std::endian::native == std::endian::little);

#ifdef ZAM_CRC32_CLMUL
// Carry-less multiplication folds the data 64 bytes a step, about ten times as fast as the
// tables: zam info takes the CRC of every data byte of a file, as much as the image's bytes. The
// constants are x^k mod P(x) for the fold distances (bit-reflected), then the Barrett reduction's
// P(x) and floor(x^64 / P(x)). n is at least 64 and a multiple of 16; c is the running value.
using Vec = __m128i;

__attribute__((target("pclmul,sse4.1"))) inline Vec fold(Vec x, Vec k, Vec next) {
  return _mm_xor_si128(
      _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

__attribute__((target("pclmul,sse4.1"))) inline Vec load(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const Vec*>(p));
}

__attribute__((target("pclmul,sse4.1"))) uint32_t foldedCrc(uint32_t c, const uint8_t* p,
                                                            size_t n) {
  const Vec by64 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  const Vec by16 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  const Vec by4 = _mm_set_epi64x(0, 0x163cd6124);
  const Vec barrett = _mm_set_epi64x(0x1f7011641, 0x1db710641);
  const Vec low32 = _mm_set_epi32(0, 0, 0, -1);
  Vec x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(c)));
  Vec x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
  for (p += 64, n -= 64; n >= 64; p += 64, n -= 64) {
    x1 = fold(x1, by64, load(p));
    x2 = fold(x2, by64, load(p + 16));
    x3 = fold(x3, by64, load(p + 32));
    x4 = fold(x4, by64, load(p + 48));
  }
  x1 = fold(fold(fold(x1, by16, x2), by16, x3), by16, x4);
  for (; n >= 16; p += 16, n -= 16) x1 = fold(x1, by16, load(p));
  // 128 bits to 64, then the remainder by Barrett's reduction.
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, by16, 0x10), _mm_srli_si128(x1, 8));
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), by4, 0x00),
                     _mm_srli_si128(x1, 4));
  Vec t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
  return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}

const bool kHasClmul = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
#endif

}  // namespace

uint32_t crc32Update(uint32_t crc, const uint8_t* p, size_t n) {
  uint32_t c = ~crc;
#ifdef ZAM_CRC32_CLMUL
  if (n >= 64 && kHasClmul) {
    const size_t whole = n & ~size_t{15};
    c = foldedCrc(c, p, whole);
    p += whole;
    n -= whole;
  }
#endif
  for (; n >= 8; p += 8, n -= 8) {
    uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + 4, 4);
    lo ^= c;
    c = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
        kTables[4][lo >> 24] ^ kTables[3][hi & 0xFF] ^ kTables[2][(hi >> 8) & 0xFF] ^
        kTables[1][(hi >> 16) & 0xFF] ^ kTables[0][hi >> 24];
  }
  for (; n > 0; --n) c = kTables[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
  return ~c;
}

}  // namespace zam
