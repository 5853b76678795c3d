#pragma once

#include <cstddef>
#include <cstdint>

#include "core/detect.h"

// The fuzz targets' reference readers: the two text formats and the detection's rules, read one
// byte at a time from memory. They share no code with the core on purpose, so that a target
// checks the core against an independent reading of the same rules.
namespace zam::fuzz {

enum class Outcome { Ok, EndMissingM1, EndMissingM2, Checksum, BadRecord, S3TooHigh, Past16M };

struct Expected {
  Outcome outcome = Outcome::Ok;
  int32_t line = 0;       // the record of a record error
  uint64_t sum = 0;       // data bytes of the records read, when Ok
  int maxLinearBank = 0;  // Intel HEX: the highest bank a type-04 record selects
  int carries = 0;        // Intel HEX: at most this many carries to a next segment
  uint64_t length = 0;    // Motorola S: the image's length when Ok
};

// Intel HEX: records 00, 01, 02 and 04 up to the End Of File record, all bytes of a record from
// the count to the checksum adding up to 0; 02 and 04 carry two value bytes, 01 none, whatever
// their count says.
Expected referenceHex(const uint8_t* data, size_t size);

// Motorola S: S0 (checked only), S1-S3 data below 16 MiB, S7-S9 end; the bytes of a record from
// the count to the checksum add up to 0xFF. A data record's count covers at least its address
// and checksum.
Expected referenceMot(const uint8_t* data, size_t size);

// Detection by its rules: the first byte in '0'..'F' must be ':' and the record behind it add up
// to 0; for Motorola S the first byte that is 'S' or in '0'..'F' must be 'S' and its record add
// up to 0xFF.
SourceFormat referenceDetect(const uint8_t* data, size_t size);

// A length that a text reader may give its image: 64, 128, 256 or 512 KiB or whole MiB.
bool isRomSize(uint64_t n);

// The length of the image that a text reader makes of n bytes from address 0: the smallest of
// 64, 128, 256 and 512 KiB that holds them, else n rounded up to whole MiB.
uint64_t romSizeOf(uint64_t n);

}  // namespace zam::fuzz
