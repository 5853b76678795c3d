#pragma once

#include <cstddef>
#include <cstdint>

#include "core/file_slots.h"
#include "core/records.h"

namespace zam {

// The text between two records of a text source. Line ends, blank lines and comments are
// skipped; two things are not, so that no record of the source vanishes unseen:
//   - a hex digit right after a record's checksum: the record is longer than its count says;
//   - a line that would be a valid record if its first character were the record mark (':' or
//     'S'): a record whose mark was damaged.

// Whether the line at s (n of its characters, up to its line end or the first kLineCheck ones)
// would be a valid record of the format if s[0] were the record mark: its digits spell a record
// of a type the format has, as long as its count says, whose checksum holds, and no hex digit
// follows it.
bool damagedIntelHexRecord(const uint8_t* s, size_t n);
bool damagedMotorolaRecord(const uint8_t* s, size_t n);

// As many characters of a line as the longest record (an Intel HEX one of 255 data bytes) and the
// character after it take.
inline constexpr size_t kLineCheck = 1 + 2 * (4 + 255 + 1) + 1;

enum class Gap {
  Mark,               // the next record's mark, consumed
  EndedBefore,        // no byte was left at all
  EndedWhileLooking,  // the source ended among other bytes
  DigitAfterRecord,   // a hex digit right after the last record's checksum
  DamagedRecord,      // a line that is a record with a damaged mark
};

// Consumes the source up to and including the next `mark`, checking what it skips with
// `damaged` (one of the two above). afterRecord: the source stands right after a record's
// checksum (else at its start, where a line begins). The source slot stays where the gap ended
// wherever it is no Mark.
Gap skipToMark(SourceSlot& src, uint8_t mark, bool afterRecord,
               bool (*damaged)(const uint8_t* s, size_t n));

// The byte at the source's position without consuming it; -1 at its end.
inline int peekByte(SourceSlot& src) { return src.atEnd() ? -1 : *src.cursor(); }

}  // namespace zam
