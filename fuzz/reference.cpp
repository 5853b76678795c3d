/*
 * Computes in memory, one hex pair at a time, what a conversion or a format detection should give.
 * referenceHex and referenceMot share one loop shape: gap moves a Text cursor past the next mark
 * or gives the reason to stop, gapEnds turns that reason into an outcome, and the loop then
 * decodes one record into an Expected. Reading ends at the end record or the first failure, and
 * the order of the checks decides which failure is reported. referenceDetect works apart from them
 * with looser first-record tests, then falls back on a search for lines that look like records.
 * The ROM size helpers round lengths up to the sizes an image may have.
 */
#include "fuzz/reference.h"

#include <algorithm>
#include <cstring>

namespace zam::fuzz {
namespace {

// Gives -1 for anything but a hex digit; callers rely on the sign, both to reject pairs and to
// spot a digit that follows a finished record.
int nibble(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Plain byte-at-a-time reading of digit pairs; a pair cut off by the end is no pair.
struct Text {
  const uint8_t* p;
  const uint8_t* e;
  // A pair with a bad digit still consumes both bytes and leaves v as it was, so v may be used
  // only after true. A single leftover byte is consumed as well.
  bool pair(unsigned& v) {
    if (e - p < 2) {
      p = e;
      return false;
    }
    int hi = nibble(p[0]), lo = nibble(p[1]);
    p += 2;
    if (hi < 0 || lo < 0) return false;
    v = static_cast<unsigned>(hi * 16 + lo);
    return true;
  }
  // The next mark: 0 found (consumed), 1 nothing left at all, 2 only other bytes left.
  int mark(uint8_t m) {
    if (p == e) return 1;
    const void* at = std::memchr(p, m, static_cast<size_t>(e - p));
    if (!at) return 2;
    p = static_cast<const uint8_t*>(at) + 1;
    return 0;
  }
};

// Works on a copy that keeps the line, the reach and the records stored so far. hexToBinOne tests
// reach before it looks at the outcome, so a failed reading must carry it too.
Expected failAt(Expected x, Outcome o) {
  x.outcome = o;
  return x;
}

bool isLineEnd(uint8_t c) { return c == '\r' || c == '\n'; }

// The ROM size of an image whose highest 64 KiB unit in use is `unit`.
uint64_t romOfUnit(int64_t unit) {
  // No unit at all (-1) counts as unit 0, so an image without data still gets 64 KiB.
  const uint64_t u = unit < 0 ? 0 : static_cast<uint64_t>(unit);
  // Banks are 64 KiB each. Unit 2 or 3 gives 4 banks (256 KiB), and unit 7 gives 8 (512 KiB). From
  // unit 8 on the size goes up in whole MiB: unit 8 gives 16 banks, unit 16 gives (16 / 16 + 1) *
  // 16 = 32.
  const uint64_t banks = u == 0 ? 1 : u == 1 ? 2 : u <= 3 ? 4 : u <= 7 ? 8 : (u / 16 + 1) * 16;
  return banks * 65536;
}

// Whether [s, e) begins with an Intel HEX record behind its mark (count, address, a type 00 to
// 05 with that type's count, data, a checksum that makes them add up to 0) and no hex digit
// follows it there.
bool hexRecordText(const uint8_t* s, const uint8_t* e) {
  Text t{s, e};
  unsigned count, hi, lo, type, b;
  if (!t.pair(count) || !t.pair(hi) || !t.pair(lo) || !t.pair(type) || type > 5) return false;
  // Indexed by type; -1 lets a data record have any count.
  static const int kCount[] = {-1, 0, 2, 4, 2, 4};
  if (kCount[type] >= 0 && count != static_cast<unsigned>(kCount[type])) return false;
  unsigned sum = count + hi + lo + type;
  // Runs to count inclusive, since the checksum follows the data and is not part of the count.
  for (unsigned k = 0; k <= count; ++k) {
    if (!t.pair(b)) return false;
    sum += b;
  }
  return sum % 256 == 0 && (t.p == t.e || nibble(*t.p) < 0);
}

// The same for a Motorola S record behind its 'S': type, count, the count's bytes adding up to
// 0xFF with it; S1-S3 and S0 with room for their address, S5-S9 with exactly their address.
bool motRecordText(const uint8_t* s, const uint8_t* e) {
  if (s == e) return false;
  const uint8_t type = *s;
  int width;
  bool exact;
  if (type == '0' || type == '1') {
    width = 2, exact = false;
  } else if (type == '2') {
    width = 3, exact = false;
  } else if (type == '3') {
    width = 4, exact = false;
  } else if (type == '5' || type == '9') {
    width = 2, exact = true;
  } else if (type == '6' || type == '8') {
    width = 3, exact = true;
  } else if (type == '7') {
    width = 4, exact = true;
  } else {
    return false;
  }
  Text t{s + 1, e};
  unsigned count, b;
  if (!t.pair(count)) return false;
  // The count covers the address, the data and the checksum, so width + 1 is the least it can be.
  // An S1 record needs at least 3, and an S9 record exactly 3.
  if (count < static_cast<unsigned>(width) + 1 || (exact && count != unsigned(width) + 1))
    return false;
  unsigned sum = count;
  for (unsigned k = 0; k < count; ++k) {
    if (!t.pair(b)) return false;
    sum += b;
  }
  return sum % 256 == 0xFF && (t.p == t.e || nibble(*t.p) < 0);
}

// The text up to the next mark, consumed with it: 0 the mark found, 1 nothing was left at all, 2
// only other bytes were left, 3 a hex digit right after the last record, 4 a line before the
// mark that is a record behind a damaged mark.
int gap(Text& t, uint8_t m, bool afterRecord, bool (*record)(const uint8_t*, const uint8_t*)) {
  if (t.p == t.e) return 1;
  // Tested before the search for a mark: more digits behind a checksum mean that the record just
  // read was longer than its count says.
  if (afterRecord && nibble(*t.p) >= 0) return 3;
  const void* found = std::memchr(t.p, m, static_cast<size_t>(t.e - t.p));
  const uint8_t* at = found ? static_cast<const uint8_t*>(found) : t.e;
  for (const uint8_t* q = t.p; q < at; ++q) {
    // Right after a record the cursor still stands on that record's line, so the rest of that line
    // is no candidate; the next one starts behind a line end. At the start of the data the first
    // byte does begin a line.
    const bool starts = q == t.p ? !afterRecord : isLineEnd(q[-1]);
    if (!starts || isLineEnd(*q)) continue;
    const uint8_t* end = q + 1;
    while (end < at && !isLineEnd(*end)) ++end;
    // Skips one character, the place of the mark. With ':' as the mark, the line "X00000001FF" is
    // tested as "00000001FF", a valid end record, and so counts as damaged.
    if (record(q + 1, end)) return 4;
  }
  // Comes after the line scan, so a damaged record in the last stretch is reported as damaged
  // rather than as a missing end record.
  if (!found) return 2;
  t.p = at + 1;
  return 0;
}

// Ends the reading at a gap that is no mark; 0 when it is one.
bool gapEnds(int g, Expected& x) {
  switch (g) {
    case 1:
      x.outcome = Outcome::EndMissingM1;
      return true;
    case 2:
      x.outcome = Outcome::EndMissingM2;
      return true;
    case 3:
      // The line stays as it is, because the digit belongs to the record already counted. A
      // damaged record has not been counted yet, so case 4 counts it first.
      x.outcome = Outcome::Checksum;
      return true;
    case 4:
      ++x.line;
      x.outcome = Outcome::Damaged;
      return true;
  }
  return false;
}

}  // namespace

Expected referenceHex(const uint8_t* data, size_t size) {
  Expected x;
  Text t{data, data + size};
  uint64_t lin = 0, seg = 0;
  int64_t topData = -1, topSelected = -1;
  for (bool after = false;; after = true) {
    if (gapEnds(gap(t, ':', after, hexRecordText), x)) return x;
    ++x.line;
    unsigned count, hi, lo, type;
    if (!t.pair(count) || !t.pair(hi) || !t.pair(lo) || !t.pair(type))
      return failAt(x, Outcome::Checksum);
    unsigned sum = count + hi + lo + type, check;
    if (type == 0x00) {
      std::vector<uint8_t> bytes;
      for (unsigned k = 0; k < count; ++k) {
        unsigned b;
        if (!t.pair(b)) return failAt(x, Outcome::Checksum);
        sum += b;
        bytes.push_back(static_cast<uint8_t>(b));
      }
      if (!t.pair(check) || (sum + check) % 256 != 0) return failAt(x, Outcome::Checksum);
      // Needs 64 bits: with both selectors at 0xFFFF the base alone is 0xFFFF0000 + 0xFFFF0 =
      // 0x1000EFFF0, which is above 4 GiB.
      const uint64_t at = lin * 65536 + seg * 16 + hi * 256 + lo;
      // A record without data is neither checked against the top nor counted for the size,
      // whatever its address.
      if (count > 0) {
        if (at + count > (uint64_t{1} << 32)) return failAt(x, Outcome::BeyondTop);
        // Uses the last byte, not the first: two bytes at 0xFFFF end at 0x10000 and so bring in
        // unit 1.
        topData = std::max(topData, static_cast<int64_t>((at + count - 1) >> 16));
        x.reach = std::max(x.reach, topData);
      }
      // Added only once the checksum and the range have passed, so a failing record adds nothing
      // to the sum or the stored bytes.
      for (uint8_t b : bytes) x.sum += b;
      x.stored.push_back({at, bytes});
    } else if (type == 0x02 || type == 0x04) {
      unsigned v1, v2;
      if (!t.pair(v1) || !t.pair(v2) || !t.pair(check) || (sum + v1 + v2 + check) % 256 != 0)
        return failAt(x, Outcome::Checksum);
      (type == 0x02 ? seg : lin) = v1 * 256 + v2;
      const uint64_t base = lin * 65536 + seg * 16;
      // A base at 4 GiB or above is no error by itself. It selects no unit, and only a data byte
      // placed there fails.
      if (base < (uint64_t{1} << 32)) {
        topSelected = std::max(topSelected, static_cast<int64_t>(base >> 16));
        x.reach = std::max(x.reach, topSelected);
      }
    } else if (type == 0x01) {
      if (!t.pair(check) || (sum + check) % 256 != 0) return failAt(x, Outcome::Checksum);
      // The reading returns here without another call to gap, so the test for a digit behind the
      // checksum has to be made on the spot.
      if (t.p < t.e && nibble(*t.p) >= 0) return failAt(x, Outcome::Checksum);
      x.length = romOfUnit(std::max(topData, topSelected));
      return x;
    } else {
      return failAt(x, Outcome::BadRecord);
    }
  }
}

Expected referenceMot(const uint8_t* data, size_t size) {
  Expected x;
  Text t{data, data + size};
  unsigned top = 0;
  for (bool after = false;; after = true) {
    if (gapEnds(gap(t, 'S', after, motRecordText), x)) return x;
    ++x.line;
    if (t.p == t.e) return failAt(x, Outcome::Checksum);
    uint8_t type = *t.p++;
    // S5 and S6 are refused here even though motRecordText knows them; there they only help to
    // recognise a line with a damaged mark.
    if (type != '0' && !(type >= '1' && type <= '3') && !(type >= '7' && type <= '9'))
      return failAt(x, Outcome::BadRecord);
    unsigned count, check, b;
    if (!t.pair(count)) return failAt(x, Outcome::Checksum);
    unsigned sum = count;
    if (type >= '1' && type <= '3') {
      // S1, S2 and S3 have addresses of 2, 3 and 4 bytes.
      unsigned width = type - '0' + 1u;
      if (count < width + 1) return failAt(x, Outcome::BadRecord);
      unsigned n = count - width - 1;
      uint32_t address = 0;
      for (unsigned k = 0; k < width; ++k) {
        if (!t.pair(b)) return failAt(x, Outcome::Checksum);
        // Reported as soon as the first address byte is read, so it takes precedence over a wrong
        // checksum or a cut-off record.
        if (type == '3' && k == 0 && b != 0) return failAt(x, Outcome::S3TooHigh);
        address = address << 8 | b;
        sum += b;
      }
      // Also comes before the data and the checksum are read. The last byte may lie at 0xFFFFFF;
      // with n = 0 the subtraction is skipped.
      if (n > 0 && address + n - 1 >= (1u << 24)) return failAt(x, Outcome::Past16M);
      // Unlike in referenceHex, the address counts for the image's size even when the record holds
      // no data.
      top = std::max(top, address >> 16);
      if (n > 0) top = std::max(top, (address + n - 1) >> 16);
      std::vector<uint8_t> bytes;
      for (unsigned k = 0; k < n; ++k) {
        if (!t.pair(b)) return failAt(x, Outcome::Checksum);
        sum += b;
        bytes.push_back(static_cast<uint8_t>(b));
      }
      if (!t.pair(check) || (sum + check) % 256 != 0xFF) return failAt(x, Outcome::Checksum);
      for (uint8_t v : bytes) x.sum += v;
      x.stored.push_back({address, bytes});
    } else if (type == '0') {
      // At least the two address bytes are read, however small the count: a count of 0 still reads
      // two bytes and a checksum, while 6 reads 5 and a checksum.
      unsigned n = 2 + (count > 3 ? count - 3 : 0);  // the address and the text
      for (unsigned k = 0; k < n; ++k) {
        if (!t.pair(b)) return failAt(x, Outcome::Checksum);
        sum += b;
      }
      if (!t.pair(check) || (sum + check) % 256 != 0xFF) return failAt(x, Outcome::Checksum);
    } else if (type >= '7' && type <= '9') {
      // The width falls as the type rises: S7 has 4 address bytes, S8 has 3 and S9 has 2.
      const unsigned width = 11u - (type - '0');
      if (count != width + 1) return failAt(x, Outcome::BadRecord);
      for (unsigned k = 0; k < width; ++k) {
        if (!t.pair(b)) return failAt(x, Outcome::Checksum);
        sum += b;
      }
      if (!t.pair(check) || (sum + check) % 256 != 0xFF) return failAt(x, Outcome::Checksum);
      if (t.p < t.e && nibble(*t.p) >= 0) return failAt(x, Outcome::Checksum);
      x.length = romOfUnit(top);
      return x;
    }
  }
}

namespace {

// Takes in ':' (0x3A) and the few signs behind it, but neither 'S' nor lower-case letters, so a
// scan for this range passes over those.
bool inDigitRange(uint8_t c) { return c >= 0x30 && c <= 0x46; }

// The Intel HEX first-record test from behind the ':'.
bool hexFirstPasses(Text t) {
  unsigned count, v, sum = 0;
  bool ok = t.pair(count);
  sum = count;
  // The count + 3 pairs are two address bytes, the type and the data; the checksum is read after
  // the loop. The type's value is not tested.
  for (unsigned k = 0; ok && k < count + 3; ++k) {
    ok = t.pair(v);
    sum += v;
  }
  return ok && t.pair(v) && (sum + v) % 256 == 0;
}

// The Motorola S first-record test from behind the type character.
bool motFirstPasses(Text t, uint8_t type) {
  int width = 0;
  if (type == '0' || type == '1' || type == '9') width = 2;
  if (type == '2' || type == '8') width = 3;
  if (type == '3' || type == '7') width = 4;
  unsigned count, v, sum = 0;
  // Types 4, 5 and 6 get no width and so never pass.
  if (width == 0 || !t.pair(count)) return false;
  sum = count;
  // The count - 1 bytes that the count covers, but at least the address bytes that come
  // before the count-dependent part (all of the address but one byte).
  int rest = std::max(static_cast<int>(count) - 1, width - 1);
  bool ok = true;
  for (int k = 0; ok && k < rest; ++k) {
    ok = t.pair(v);
    sum += v;
  }
  return ok && t.pair(v) && (sum + v) % 256 == 0xFF;
}

}  // namespace

DetectExpected referenceDetect(const uint8_t* data, size_t size, bool behindZeros) {
  const uint8_t* const e = data + size;
  bool hex = false, mot = false;
  {
    const uint8_t* p = data;
    while (p < e && !inDigitRange(*p)) ++p;
    // Only the first byte in the range decides. A digit in front of the ':' leaves hex false, even
    // if a valid record follows.
    if (p < e && *p == ':') hex = hexFirstPasses(Text{p + 1, e});
  }
  {
    const uint8_t* p = data;
    while (p < e && *p != 'S' && !inDigitRange(*p)) ++p;
    if (e - p >= 2 && *p == 'S') mot = motFirstPasses(Text{p + 2, e}, p[1]);
  }
  DetectExpected d;
  if (mot || hex) {
    // Motorola S wins when both tests pass.
    d.format = mot ? SourceFormat::MotorolaS : SourceFormat::IntelHex;
    return d;
  }
  // The text rule.
  const size_t head = std::min<size_t>(size, 65536);
  // From here on a plain return means binary, the default format.
  if (behindZeros) return d;
  for (size_t i = 0; i < head; ++i) {
    const uint8_t c = data[i];
    if (!(c >= 0x20 && c <= 0x7E) && c != '\t' && !isLineEnd(c)) return d;
  }
  size_t hexLine = SIZE_MAX, motLine = SIZE_MAX;
  for (size_t i = 0; i < head; ++i) {
    if (i > 0 && !isLineEnd(data[i - 1])) continue;
    // Only the line's start must lie in the first 64 KiB; its digits may lie beyond, hence the
    // bound by size rather than head.
    if (hexLine == SIZE_MAX && data[i] == ':' && i + 2 < size && nibble(data[i + 1]) >= 0 &&
        nibble(data[i + 2]) >= 0)
      hexLine = i;
    if (motLine == SIZE_MAX && data[i] == 'S' && i + 3 < size && data[i + 1] >= '0' &&
        data[i + 1] <= '9' && nibble(data[i + 2]) >= 0 && nibble(data[i + 3]) >= 0)
      motLine = i;
  }
  if (hexLine == SIZE_MAX && motLine == SIZE_MAX) return d;
  const bool motPasses =
      motLine != SIZE_MAX && motFirstPasses(Text{data + motLine + 2, e}, data[motLine + 1]);
  const bool hexPasses = hexLine != SIZE_MAX && hexFirstPasses(Text{data + hexLine + 1, e});
  if (motPasses || hexPasses) {
    d.format = motPasses ? SourceFormat::MotorolaS : SourceFormat::IntelHex;
    return d;
  }
  // A format without such a line has SIZE_MAX and so loses to the other. The two cannot be equal,
  // as one byte cannot be both marks.
  const bool motFirst = motLine < hexLine;
  const size_t at = motFirst ? motLine : hexLine;
  d.format = motFirst ? SourceFormat::MotorolaS : SourceFormat::IntelHex;
  // Counts mark characters anywhere before the line, not only at line starts, as the readers do:
  // in "a:b", a line end and ":00", the record at the last ':' is number 2.
  d.failed = 1 + static_cast<int32_t>(std::count(data, data + at, motFirst ? 'S' : ':'));
  if (motFirst) {
    const uint8_t type = data[at + 1];
    const unsigned count = static_cast<unsigned>(nibble(data[at + 2]) * 16 + nibble(data[at + 3]));
    const unsigned width = type == '2' || type == '8' ? 3 : type == '3' || type == '7' ? 4 : 2;
    // An S0 record never counts as a bad type, whatever its count.
    d.badType = type == '4' || type == '5' || type == '6' ||
                (type >= '1' && type <= '3' && count < width + 1) ||
                (type >= '7' && type <= '9' && count != width + 1);
  }
  return d;
}

bool isRomSize(uint64_t n) {
  // Zero needs its own test, since it is also a multiple of 1 MiB.
  return n == 65536 || n == 131072 || n == 262144 || n == 524288 || (n > 0 && n % 1048576 == 0);
}

uint64_t romSizeOf(uint64_t n) {
  for (uint64_t rom : {65536, 131072, 262144, 524288})
    if (n <= rom) return rom;
  const uint64_t mib = 1048576;
  // Rounds up: 524289 gives 1 MiB and 1048577 gives 2 MiB, while an exact multiple stays as it is.
  return (n + mib - 1) / mib * mib;
}

}  // namespace zam::fuzz
