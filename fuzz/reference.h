#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/detect.h"

// The fuzz targets' reference readers: the two text formats and the detection's rules, read one
// byte at a time from memory. They share no code with the core on purpose, so that a target
// checks the core against an independent reading of the same rules.
namespace zam::fuzz {

enum class Outcome {
  Ok,
  EndMissingM1,
  EndMissingM2,
  Checksum,
  BadRecord,
  S3TooHigh,
  Past16M,
  BeyondTop,  // Intel HEX: a data byte past the top of 4 GiB
  Damaged,    // a line that is a record but for its mark
};

// Bytes that a record stores, at their address from address 0.
struct Stored {
  uint64_t at;
  std::vector<uint8_t> bytes;
};

struct Expected {
  Outcome outcome = Outcome::Ok;
  int32_t line = 0;            // the record of a record error
  uint64_t sum = 0;            // data bytes of the records read, when Ok
  uint64_t length = 0;         // the image's length when Ok
  std::vector<Stored> stored;  // what the data records store, in their order
  // Intel HEX: the highest 64 KiB unit that the records read (up to the end or the error) stored
  // into or selected; -1 for none.
  int64_t reach = -1;
};

// Intel HEX: records 00, 01, 02 and 04 up to the End Of File record, all bytes of a record from
// the count to the checksum adding up to 0; 02 and 04 carry two value bytes, 01 none, whatever
// their count says. Byte k of a data record with address a is at L * 65536 + S * 16 + a + k, where
// L and S are the values of the last type-04 and type-02 records; none may lie at 4 GiB or above.
// The image is as long as the ROM size of the highest 64 KiB unit that holds a data byte or that
// the base of a type-02 or type-04 record lies in.
Expected referenceHex(const uint8_t* data, size_t size);

// Motorola S: S0 (checked only), S1-S3 data below 16 MiB, S7-S9 end with a count of their
// address and checksum; the bytes of a record from the count to the checksum add up to 0xFF. A
// data record's count covers at least its address and checksum.
// Both: between records, a hex digit right after a record's checksum fails that record, and a
// line that would be a valid record if its first character were the mark is a damaged record.
Expected referenceMot(const uint8_t* data, size_t size);

struct DetectExpected {
  SourceFormat format = SourceFormat::Binary;
  int32_t failed = 0;    // a text source whose first record fails: that record's number
  bool badType = false;  // ... and whether its type or count fails it rather than its checksum
};

// Detection by its rules: the first byte in '0'..'F' must be ':' and the record behind it add up
// to 0; for Motorola S the first byte that is 'S' or in '0'..'F' must be 'S' and its record add
// up to 0xFF. Failing both, a file whose first 64 KiB are plain text is text when a line there
// begins with ':' and two hex digits or with 'S', a digit and two hex digits: the first record of
// such a line is tested the same way (one that passes decides; else the earlier line's fails).
// behindZeros: the data lie behind zero bytes, which make no text.
DetectExpected referenceDetect(const uint8_t* data, size_t size, bool behindZeros);

// A length that a text reader may give its image: 64, 128, 256 or 512 KiB or whole MiB.
bool isRomSize(uint64_t n);

// The length of the image that a text reader makes of n bytes from address 0: the smallest of
// 64, 128, 256 and 512 KiB that holds them, else n rounded up to whole MiB.
uint64_t romSizeOf(uint64_t n);

}  // namespace zam::fuzz
