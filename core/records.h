#pragma once

#include <cstdint>

// The record types of Intel HEX by name, for its reader, its writer and the detection.
namespace zam::ihex {

enum RecordType : uint8_t {
  kDataRecord = 0x00,
  kEndOfFileRecord = 0x01,
  kSegmentAddressRecord = 0x02,  // extended segment address: the upper bits of a 20-bit address
  kStartSegmentRecord = 0x03,    // start segment address (CS:IP)
  kLinearAddressRecord = 0x04,   // extended linear address: the upper 16 bits of the address
  kStartLinearRecord = 0x05,     // start linear address (EIP)
};

}  // namespace zam::ihex
