#include "core/detect.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <functional>
#include <vector>

#include "core/file_slots.h"
#include "core/hex_codec.h"
#include "core/record_gap.h"
#include "core/texts.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zam {
namespace {

// Opens the source into a slot; false when it cannot.
using SourceOpener = std::function<bool(SourceSlot&)>;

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

// The bytes that the records are read from: the source slot, or the head of the source in memory
// (HeadBytes). Each gives the next byte, -1 at the end.
struct HeadBytes {
  const uint8_t* p;
  const uint8_t* e;
  int get() { return p < e ? *p++ : -1; }
};

// Two characters as the byte their digits spell; false when either is no hex digit.
template <class Bytes>
bool pairOf(Bytes& src, uint8_t& out) {
  const int hi = hexDigit(src.get());
  const int lo = hexDigit(src.get());
  if ((hi | lo) < 0) return false;
  out = static_cast<uint8_t>(hi << 4 | lo);
  return true;
}

// Reads n fields into the running sum; false as soon as one is not two hex digits.
template <class Bytes>
bool addFields(Bytes& src, int n, unsigned& sum) {
  for (int i = 0; i < n; ++i) {
    uint8_t b;
    if (!pairOf(src, b)) return false;
    sum += b;
  }
  return true;
}

// The record behind a ':': its bytes from the count to the checksum add up to 0.
template <class Bytes>
bool intelHexRecordPasses(Bytes& src) {
  uint8_t count;
  if (!pairOf(src, count)) return false;
  unsigned sum = count;
  if (!addFields(src, count + 3, sum)) return false;
  uint8_t check;
  if (!pairOf(src, check)) return false;
  return check == ((256 - (sum & 0xFF)) & 0xFF);
}

// The address bytes that a Motorola S record of this type reads before its count-dependent
// part (all of them but the last); 0 for a type without a record length (S4, and S5 and S6, whose
// count is no address), whose first record cannot be checked.
int motorolaLeadFields(int type) {
  if (type == '5' || type == '6') return 0;
  const int address = motorolaAddressBytes(type);
  return address > 0 ? address - 1 : 0;
}

// The rest of a record behind its 'S' and type: its bytes from the count to the checksum add up
// to 0xFF.
template <class Bytes>
bool motorolaRecordPasses(Bytes& src, int first) {
  uint8_t count;
  if (!pairOf(src, count)) return false;
  unsigned sum = count;
  if (!addFields(src, first, sum)) return false;
  int rest = count - (first + 1);
  if (rest >= 1 && !addFields(src, rest, sum)) return false;
  uint8_t check;
  if (!pairOf(src, check)) return false;
  return check == 255 - (sum & 0xFF);
}

// Printable ASCII, blanks, tabs and line ends.
bool plainText(uint8_t c) {
  return (c >= 0x20 && c <= 0x7E) || c == '\t' || c == '\r' || c == '\n';
}

// A line of the head that begins like a record of one kind: where, and whether its first record
// passes the test.
struct RecordLine {
  size_t at = SIZE_MAX;  // SIZE_MAX: no such line
  bool passes = false;
  bool badType = false;  // the reader refuses its type or count (else its checksum fails)
};

// Whether the Motorola S record whose type and count are these is one that the reader refuses
// for its type or count, before any checksum: a type it does not know (S4, and S5 and S6 without
// the all-records setting), or the count of a data or end record that is not its address and
// checksum where that is fixed or that leaves no room for them.
bool motorolaTypeRefused(uint8_t type, int count) {
  const int address = motorolaAddressBytes(type);
  if (address == 0 || type == '5' || type == '6') return true;
  if (type == '0') return false;  // a header of any count is read as far as it goes
  return count < address + 1 || (motorolaCountFixed(type) && count != address + 1);
}

// The text rule: a file that the first-record tests do not take is text when its first kTextHead
// bytes are plain text and a line there begins with a record; that line's first record is tested
// as the first-record tests test it. False when the file is no such text (d unchanged).
bool detectText(const SourceOpener& open, Detection& d) {
  SourceSlot src;
  if (!open(src)) return false;
  // The head, and as much more as the longest record that begins in it takes.
  std::vector<uint8_t> head(kTextHead + kLineCheck);
  const size_t n = src.read(head.data(), head.size());
  if (src.error()) return false;
  const size_t plain = std::min(n, kTextHead);
  for (size_t k = 0; k < plain; ++k)
    if (!plainText(head[k])) return false;
  const uint8_t* const e = head.data() + n;
  RecordLine hex, mot;
  for (size_t k = 0; k < plain && (hex.at == SIZE_MAX || mot.at == SIZE_MAX); ++k) {
    if (k > 0 && head[k - 1] != '\r' && head[k - 1] != '\n') continue;
    const uint8_t* p = head.data() + k;
    const auto digit = [&](size_t i) { return p + i < e && hexDigit(p[i]) >= 0; };
    if (hex.at == SIZE_MAX && p[0] == ':' && digit(1) && digit(2)) {
      HeadBytes b{p + 1, e};
      hex.at = k;
      hex.passes = intelHexRecordPasses(b);
    }
    if (mot.at == SIZE_MAX && p[0] == 'S' && p + 1 < e && p[1] >= '0' && p[1] <= '9' && digit(2) &&
        digit(3)) {
      HeadBytes b{p + 2, e};
      const int first = motorolaLeadFields(p[1]);
      mot.at = k;
      mot.passes = first != 0 && motorolaRecordPasses(b, first);
      mot.badType = motorolaTypeRefused(p[1], hexDigit(p[2]) * 16 + hexDigit(p[3]));
    }
  }
  if (mot.at == SIZE_MAX && hex.at == SIZE_MAX) return false;
  if (mot.passes || hex.passes) {
    d.format = mot.passes ? SourceFormat::MotorolaS : SourceFormat::IntelHex;
    return true;
  }
  // The reader counts every mark as the start of a record, those in the text before too.
  const bool motFirst = mot.at < hex.at;
  const RecordLine& line = motFirst ? mot : hex;
  const uint8_t mark = motFirst ? 'S' : ':';
  d.format = motFirst ? SourceFormat::MotorolaS : SourceFormat::IntelHex;
  d.firstRecordFails = true;
  d.failedRecord = 1 + static_cast<int32_t>(std::count(head.begin(), head.begin() + line.at, mark));
  d.failedType = line.badType;
  return true;
}

// Both tests on the source that `open` opens (again for the text rule).
Detection detectWith(const SourceOpener& open) {
  Detection d;
  SourceSlot src;
  if (!open(src)) return d;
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
  src.close();
  d.readable = true;
  d.format = mot ? SourceFormat::MotorolaS : hex ? SourceFormat::IntelHex : SourceFormat::Binary;
  if (d.format == SourceFormat::Binary) detectText(open, d);
  d.tooBig = large && d.format == SourceFormat::Binary;
  return d;
}

}  // namespace

Detection detectFormat(const std::filesystem::path& path, os::FileSystem& files) {
  return detectWith([&](SourceSlot& src) {
    src.setFileSystem(files);
    return src.open(path);
  });
}

Detection detectFormat(const std::function<std::unique_ptr<os::File>()>& open, uint64_t length) {
  return detectWith([&](SourceSlot& src) {
    src.open(open(), length);
    return src.isOpen();
  });
}

std::string sourceTooBigText(const std::string& name) {
  return name + text::kLargerThan4G + "\r" + text::kNoHexBeyond4G;
}

std::string firstRecordErrorText(const std::string& name, const Detection& detection) {
  return text::recordErrorText(name, detection.failedRecord,
                               detection.failedType ? text::kBadRecordType : text::kChecksumError,
                               text::kAbort);
}

}  // namespace zam
