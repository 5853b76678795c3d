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
inline std::string hexPairText(uint8_t v) { return std::string(hexdetail::kPairs[v].data(), 2); }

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

// The digit values of 16 characters, paired into 8 bytes (one in the low half of each 16-bit
// lane); the lanes of characters that are no hexadecimal digit are cleared in valid.
inline __m128i decode16(__m128i c, __m128i& valid) {
  // '0'-'9': c - '0' below 10, as a signed compare once '0' is moved to -128.
  const __m128i isDigit = _mm_cmpgt_epi8(
      _mm_set1_epi8(-128 + 10), _mm_add_epi8(c, _mm_set1_epi8(static_cast<char>(0x80 - '0'))));
  // 'A'-'F' and 'a'-'f' alike: or-ing in 0x20 maps exactly these twelve onto 'a'-'f'.
  const __m128i isLetter = _mm_cmpgt_epi8(
      _mm_set1_epi8(-128 + 6), _mm_add_epi8(_mm_or_si128(c, _mm_set1_epi8(0x20)),
                                            _mm_set1_epi8(static_cast<char>(0x80 - 'a'))));
  valid = _mm_and_si128(valid, _mm_or_si128(isDigit, isLetter));
  // The low four bits are the digit's value, plus 9 for a letter.
  const __m128i v = _mm_add_epi8(_mm_and_si128(c, _mm_set1_epi8(0x0F)),
                                 _mm_and_si128(isLetter, _mm_set1_epi8(9)));
  const __m128i paired = _mm_or_si128(_mm_slli_epi16(v, 4), _mm_srli_epi16(v, 8));
  return _mm_and_si128(paired, _mm_set1_epi16(0x00FF));
}

inline __m128i decode16(const uint8_t* s, __m128i& valid) {
  return decode16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), valid);
}

// 16 bytes from 32 characters.
inline __m128i decode32(const uint8_t* s, __m128i& valid) {
  const __m128i lo = decode16(s, valid);
  return _mm_packus_epi16(lo, decode16(s + 16, valid));
}

// 16 bytes from 32 characters of which only the first `chars` count: the validity of the
// others is ignored and their bytes are cleared.
template <unsigned kChars>
inline __m128i decode32Prefix(const uint8_t* s, __m128i& valid) {
  static_assert(kChars >= 2 && kChars <= 32 && kChars % 2 == 0);
  alignas(16) static constexpr auto kMasks = [] {
    std::array<uint8_t, 48> m{};  // characters, then bytes
    for (unsigned i = 0; i < 32; ++i) m[i] = i < kChars ? 0 : 0xFF;
    for (unsigned i = 0; i < 16; ++i) m[32 + i] = i < kChars / 2 ? 0xFF : 0;
    return m;
  }();
  const __m128i* m = reinterpret_cast<const __m128i*>(kMasks.data());
  __m128i va = _mm_set1_epi8(-1), vb = _mm_set1_epi8(-1);
  const __m128i lo = decode16(s, va);
  const __m128i hi = decode16(s + 16, vb);
  valid = _mm_and_si128(valid, _mm_or_si128(va, _mm_load_si128(m)));
  valid = _mm_and_si128(valid, _mm_or_si128(vb, _mm_load_si128(m + 1)));
  return _mm_and_si128(_mm_packus_epi16(lo, hi), _mm_load_si128(m + 2));
}

inline unsigned horizontalSum(__m128i sads) {
  return static_cast<unsigned>(_mm_cvtsi128_si32(sads) +
                               _mm_cvtsi128_si32(_mm_srli_si128(sads, 8)));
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
    __m128i valid = _mm_set1_epi8(-1);
    __m128i sums = _mm_setzero_si128();
    for (; k + 16 <= n; k += 16) {
      __m128i bytes = hexdetail::decode32(s + 2 * k, valid);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), bytes);
      sums = _mm_add_epi64(sums, _mm_sad_epu8(bytes, _mm_setzero_si128()));
    }
    total = hexdetail::horizontalSum(sums);
    bad = -(_mm_movemask_epi8(valid) != 0xFFFF);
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

// Asks for the text some records ahead of a reader's fast path: the text streams from memory or
// from another core's cache (the source's read-ahead), which the processor would otherwise wait
// for record by record.
inline void prefetchText(const uint8_t* p) {
#if ZAM_HEX_SSE2
  _mm_prefetch(reinterpret_cast<const char*>(p) + 2048, _MM_HINT_T0);
#elif defined(__GNUC__)
  __builtin_prefetch(p + 2048);
#else
  (void)p;
#endif
}

// The readers' fast path: one record of a common shape decoded whole from text in memory. The
// record's bytes are kLead leading bytes (the count, the address, and for Intel HEX the type),
// kData data bytes and the checksum, two digits each from s on. The text is read 32 characters
// at a time, so s must be readable for kTextRead characters, whatever lies past the record.
template <unsigned kLead, unsigned kData>
class FixedRecord {
 public:
  static constexpr unsigned kBytes = kLead + kData + 1;
  static constexpr size_t kTextRead = 32 * ((kBytes + 15) / 16);
  static_assert(kLead >= 1 && kLead <= 8 && kData >= 16 && kData % 16 == 0);

  // Decodes the first 16 bytes, which hold the lead.
  explicit FixedRecord(const uint8_t* s) : s_(s) {
#if ZAM_HEX_SSE2
    __m128i front = _mm_set1_epi8(-1);
    valid_ = _mm_set1_epi8(-1);
    const __m128i lo = hexdetail::decode16(s, front);
    first_ = _mm_packus_epi16(lo, hexdetail::decode16(s + 16, valid_));
    leadDigits_ = _mm_movemask_epi8(front);
    valid_ = _mm_and_si128(valid_, front);
    uint64_t lead;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&lead), first_);
    for (unsigned i = 0; i < kLead; ++i) lead_[i] = static_cast<uint8_t>(lead >> (8 * i));
#else
    unsigned ignored = 0;
    leadValid_ = decodeHexBytes(s, lead_, kLead, ignored);
#endif
  }

  // Whether the lead's digits are all hexadecimal digits; lead() is garbage otherwise.
  bool leadValid() const {
#if ZAM_HEX_SSE2
    constexpr int kMask = (1 << (2 * kLead)) - 1;
    return (leadDigits_ & kMask) == kMask;
#else
    return leadValid_;
#endif
  }
  uint8_t lead(unsigned i) const { return lead_[i]; }
  unsigned leadSum() const {
    unsigned sum = 0;
    for (unsigned i = 0; i < kLead; ++i) sum += lead_[i];
    return sum;
  }

  // Decodes the rest and stores the kData data bytes at out (nothing before or after them).
  // False when a character of the record is not a hexadecimal digit (out then holds garbage);
  // else data is the sum of the data bytes and check the checksum byte.
  bool finish(uint8_t* out, unsigned& data, uint8_t& check) {
#if ZAM_HEX_SSE2
    constexpr unsigned kChunks = kData / 16 + 1;  // the last holds the lead's share and the check
    __m128i chunks[kChunks];
    chunks[0] = first_;
    for (unsigned j = 1; j + 1 < kChunks; ++j) chunks[j] = hexdetail::decode32(s_ + 32 * j, valid_);
    chunks[kChunks - 1] =
        hexdetail::decode32Prefix<2 * (kLead + 1)>(s_ + 32 * (kChunks - 1), valid_);
    __m128i sums = _mm_setzero_si128();
    for (unsigned j = 0; j + 1 < kChunks; ++j) {
      const __m128i bytes =
          _mm_or_si128(_mm_srli_si128(chunks[j], kLead), _mm_slli_si128(chunks[j + 1], 16 - kLead));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * j), bytes);
      sums = _mm_add_epi64(sums, _mm_sad_epu8(bytes, _mm_setzero_si128()));
    }
    const unsigned word = static_cast<unsigned>(_mm_extract_epi16(chunks[kChunks - 1], kLead / 2));
    check = static_cast<uint8_t>(word >> (8 * (kLead % 2)));
    data = hexdetail::horizontalSum(sums);
    return _mm_movemask_epi8(valid_) == 0xFFFF;
#else
    data = 0;
    unsigned ignored = 0;
    return leadValid_ && decodeHexBytes(s_ + 2 * kLead, out, kData, data) &&
           decodeHexBytes(s_ + 2 * (kLead + kData), &check, 1, ignored);
#endif
  }

 private:
  const uint8_t* s_;
  uint8_t lead_[kLead];
#if ZAM_HEX_SSE2
  __m128i first_;
  __m128i valid_;
  int leadDigits_;  // a bit for each of the first 16 characters that is a digit
#else
  bool leadValid_;
#endif
};

}  // namespace zam
