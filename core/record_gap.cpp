#include "core/record_gap.h"

#include "core/hex_codec.h"
#include "core/records.h"

namespace zam {
namespace {

// The bytes that the digits s[0], s[1], ... spell, n of them, into sum; false when one of the
// characters is no hex digit.
bool digitBytes(const uint8_t* s, size_t n, unsigned& sum) {
  for (size_t k = 0; k < n; ++k) {
    const int hi = hexDigit(s[2 * k]), lo = hexDigit(s[2 * k + 1]);
    if ((hi | lo) < 0) return false;
    sum += static_cast<unsigned>(hi * 16 + lo);
  }
  return true;
}

// Whether the record of `bytes` bytes (count to checksum) from s on fits in the n characters,
// its digits add up to `total` modulo 256 and no hex digit follows it.
bool recordHolds(const uint8_t* s, size_t n, size_t bytes, unsigned total) {
  const size_t length = 2 * bytes;
  if (n < length) return false;
  unsigned sum = 0;
  if (!digitBytes(s, bytes, sum) || (sum & 0xFF) != total) return false;
  return n == length || hexDigit(s[length]) < 0;
}

}  // namespace

bool damagedIntelHexRecord(const uint8_t* s, size_t n) {
  // s[0] stands for ':'; then count, address, type, data and checksum, adding up to 0.
  if (n < 11) return false;
  unsigned lead = 0;
  if (!digitBytes(s + 1, 4, lead)) return false;
  const int count = hexDigit(s[1]) * 16 + hexDigit(s[2]);
  const int type = hexDigit(s[7]) * 16 + hexDigit(s[8]);
  // The types of the format, each with the count it carries (data records any).
  constexpr int kCounts[] = {-1, 0, 2, 4, 2, 4};
  if (type > 5 || (kCounts[type] >= 0 && count != kCounts[type])) return false;
  return recordHolds(s + 1, n - 1, 5 + static_cast<size_t>(count), 0);
}

bool damagedMotorolaRecord(const uint8_t* s, size_t n) {
  // s[0] stands for 'S'; then the type, and count, address, data and checksum adding up to 0xFF.
  if (n < 4) return false;
  const int address = motorolaAddressBytes(s[1]);
  const int hi = hexDigit(s[2]), lo = hexDigit(s[3]);
  if (address == 0 || (hi | lo) < 0) return false;
  const int count = hi * 16 + lo;
  if (count < address + 1 || (motorolaCountFixed(s[1]) && count != address + 1)) return false;
  return recordHolds(s + 2, n - 2, 1 + static_cast<size_t>(count), 0xFF);
}

Gap skipToMark(SourceSlot& src, uint8_t mark, bool afterRecord,
               bool (*damaged)(const uint8_t* s, size_t n)) {
  if (src.atEnd()) return Gap::EndedBefore;
  if (afterRecord && hexDigit(*src.cursor()) >= 0) return Gap::DigitAfterRecord;
  // The first characters of the line being skipped, from its first on, while they may still be a
  // record (a line that begins right after a record is none).
  uint8_t line[kLineCheck];
  size_t n = 0;
  enum class Line { Inside, Start, Collecting } state = afterRecord ? Line::Inside : Line::Start;
  for (;;) {
    const uint8_t* p = src.cursor();
    const uint8_t* const e = src.limit();
    for (; p < e; ++p) {
      const uint8_t c = *p;
      const bool ends = c == mark || c == '\r' || c == '\n';
      if (ends) {
        if (state == Line::Collecting && damaged(line, n)) {
          src.advanceTo(p);
          return Gap::DamagedRecord;
        }
        if (c == mark) {
          src.advanceTo(p + 1);
          return Gap::Mark;
        }
        state = Line::Start;
        continue;
      }
      if (state == Line::Start) {
        state = Line::Collecting;
        n = 0;
      }
      if (state == Line::Collecting) {
        line[n++] = c;
        if (n == kLineCheck) {
          if (damaged(line, n)) {
            src.advanceTo(p + 1);
            return Gap::DamagedRecord;
          }
          state = Line::Inside;
        }
      }
    }
    src.advanceTo(e);
    if (!src.refill()) {
      if (state == Line::Collecting && damaged(line, n)) return Gap::DamagedRecord;
      return Gap::EndedWhileLooking;
    }
  }
}

}  // namespace zam
