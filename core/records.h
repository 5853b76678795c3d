#pragma once

#include <cstdint>

// What the record types of the two text formats are, for their readers, their writers and the
// detection.
namespace zam::ihex {

// The Intel HEX record types by name.

enum RecordType : uint8_t {
  kDataRecord = 0x00,
  kEndOfFileRecord = 0x01,
  kSegmentAddressRecord = 0x02,  // extended segment address: the upper bits of a 20-bit address
  kStartSegmentRecord = 0x03,    // start segment address (CS:IP)
  kLinearAddressRecord = 0x04,   // extended linear address: the upper 16 bits of the address
  kStartLinearRecord = 0x05,     // start linear address (EIP)
};

}  // namespace zam::ihex

namespace zam {

// The address bytes of a Motorola S record of this type, '0' to '9' (for S5 and S6 the bytes of
// their count), 0 for S4 and any other character: S0, S1, S5 and S9 have 2, S2, S6 and S8 3, S3
// and S7 4.
constexpr int motorolaAddressBytes(int type) {
  constexpr int kBytes[] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};
  return type >= '0' && type <= '9' ? kBytes[type - '0'] : 0;
}
// Whether the count of that type is exactly its address and checksum (S5 to S9) rather than at
// least them.
constexpr bool motorolaCountFixed(int type) { return type >= '5' && type <= '9'; }

}  // namespace zam
