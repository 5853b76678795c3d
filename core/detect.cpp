#include "core/detect.h"

#include <bit>
#include <cstddef>

#include "core/file_slots.h"
#include "core/source_digits.h"
#include "core/texts.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zam {
namespace {

bool inDigitRange(uint8_t c) { return c >= 0x30 && c <= 0x46; }

#if defined(__SSE2__)
// The lanes of 16 bytes at p that are in '0'..'F' or equal to also.
inline __m128i hitLanes(const uint8_t* p, __m128i also) {
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i d = _mm_sub_epi8(c, _mm_set1_epi8(0x30));
  const __m128i inRange = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(0x46 - 0x30)), d);
  return _mm_or_si128(inRange, _mm_cmpeq_epi8(c, also));
}
#endif

// The first byte in [p, e) that is in '0'..'F', or 'S' as well when withS; e when there is none.
// An erased image has none, so this runs over all of it: 64 bytes a step with SSE2.
const uint8_t* findHit(const uint8_t* p, const uint8_t* e, bool withS) {
#if defined(__SSE2__)
  // Without 'S', '0' stands in for it: it is in the range anyway.
  const __m128i also = _mm_set1_epi8(static_cast<char>(withS ? 'S' : '0'));
  for (; e - p >= 64; p += 64) {
    const __m128i a = hitLanes(p, also), b = hitLanes(p + 16, also);
    const __m128i c = hitLanes(p + 32, also), d = hitLanes(p + 48, also);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0) {
      const uint64_t m = static_cast<uint64_t>(_mm_movemask_epi8(a) & 0xFFFF) |
                         static_cast<uint64_t>(_mm_movemask_epi8(b) & 0xFFFF) << 16 |
                         static_cast<uint64_t>(_mm_movemask_epi8(c) & 0xFFFF) << 32 |
                         static_cast<uint64_t>(_mm_movemask_epi8(d) & 0xFFFF) << 48;
      return p + std::countr_zero(m);
    }
  }
  for (; e - p >= 16; p += 16) {
    const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(hitLanes(p, also)));
    if (m != 0) return p + std::countr_zero(m);
  }
#endif
  for (; p < e; ++p)
    if (inDigitRange(*p) || (withS && *p == 'S')) return p;
  return e;
}

// Consumes the source up to and including its next hit (see findHit) and returns that byte; -1
// when the source ends or fails first, or when no hit lies before the position stop.
int nextHit(SourceSlot& src, bool withS, uint64_t stop) {
  for (;;) {
    const uint64_t pos = src.position();
    if (pos >= stop) return -1;
    const uint8_t* p = src.cursor();
    const uint8_t* e = src.limit();
    if (static_cast<uint64_t>(e - p) > stop - pos) e = p + (stop - pos);
    const uint8_t* at = findHit(p, e, withS);
    if (at < e) {
      src.advanceTo(at + 1);
      return *at;
    }
    src.advanceTo(e);
    if (src.cursor() == src.limit() && !src.refill()) return -1;
  }
}

// Reads n fields into the running sum; false as soon as one is not two hex digits.
bool addFields(SourceSlot& src, int n, unsigned& sum) {
  for (int i = 0; i < n; ++i) {
    uint8_t b;
    if (!bGet(src, b)) return false;
    sum += b;
  }
  return true;
}

// The record behind a ':': its bytes from the count to the checksum add up to 0.
bool intelHexRecordPasses(SourceSlot& src) {
  uint8_t count;
  if (!bGet(src, count)) return false;
  unsigned sum = count;
  if (!addFields(src, count + 3, sum)) return false;
  uint8_t check;
  if (!bGet(src, check)) return false;
  return check == ((256 - (sum & 0xFF)) & 0xFF);
}

// The address bytes that a Motorola S record of this type reads before its count-dependent
// part; 0 for a type without a record length, whose first record cannot be checked.
int motorolaLeadFields(int type) {
  switch (type) {
    case '0':
    case '1':
    case '9':
      return 1;
    case '2':
    case '8':
      return 2;
    case '3':
    case '7':
      return 3;
  }
  return 0;
}

// The rest of a record behind its 'S' and type: its bytes from the count to the checksum add up
// to 0xFF.
bool motorolaRecordPasses(SourceSlot& src, int first) {
  uint8_t count;
  if (!bGet(src, count)) return false;
  unsigned sum = count;
  if (!addFields(src, first, sum)) return false;
  int rest = count - (first + 1);
  if (rest >= 1 && !addFields(src, rest, sum)) return false;
  uint8_t check;
  if (!bGet(src, check)) return false;
  return check == 255 - (sum & 0xFF);
}

Detection detectIn(SourceSlot& src) {
  Detection d;
  const bool large = src.length() > kMaxBinarySource;
  const uint64_t stop = large ? kLargeSourceHead : UINT64_MAX;
  bool hex = false;
  bool mot = false;
  // The first byte that is 'S' or in '0'..'F' is where both tests look, unless it is an 'S':
  // the Intel HEX test then looks on behind it for its own first hit. The byte behind the 'S'
  // decides how far: a record type is in '0'..'F' and not ':', and ends the Intel HEX test; a
  // ':' is its hit; any other byte is skipped by its scan.
  const int hit = nextHit(src, /*withS=*/true, stop);
  if (hit == ':') {
    hex = intelHexRecordPasses(src);
  } else if (hit == 'S') {
    const int type = src.get();
    if (int first = motorolaLeadFields(type)) {
      mot = motorolaRecordPasses(src, first);
    } else if (type == ':') {
      hex = src.position() <= stop && intelHexRecordPasses(src);
    } else if (type < 0 || !inDigitRange(static_cast<uint8_t>(type))) {
      hex = nextHit(src, /*withS=*/false, stop) == ':' && intelHexRecordPasses(src);
    }
  }
  if (src.error()) return d;
  d.readable = true;
  d.format = mot ? SourceFormat::MotorolaS : hex ? SourceFormat::IntelHex : SourceFormat::Binary;
  d.tooBig = large && d.format == SourceFormat::Binary;
  return d;
}

}  // namespace

Detection detectFormat(const std::filesystem::path& path) {
  SourceSlot src;
  if (!src.open(path)) return Detection{};
  return detectIn(src);
}

Detection detectFormat(std::unique_ptr<os::File> file, uint64_t length) {
  SourceSlot src;
  src.open(std::move(file), length);
  if (!src.isOpen()) return Detection{};
  return detectIn(src);
}

std::string sourceTooBigText(const std::string& name) {
  return name + text::kHexTooBig + "\r" + text::kHexTooBig2;
}

}  // namespace zam
