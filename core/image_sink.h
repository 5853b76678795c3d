#pragma once

#include <cstddef>
#include <cstdint>

namespace zam {

// What a text reader tells of its source in a look (RunFrame::look), record by record as it
// reads it: the data records' bytes at their addresses, the records of each type, the start
// address and the size of the image that a conversion would write. A look reads and checks every
// record exactly as a conversion does and ends with the same outcome, but it sets no bank aside
// and writes no image: what the records hold goes here instead.
class ImageSink {
 public:
  virtual ~ImageSink() = default;

  // The n (1 .. 255) data bytes of a record that passed its checks, the first at `address` (an
  // absolute address, not counted from the base), the others after it. The bytes are the
  // reader's: they are valid during the call only.
  virtual void data(uint64_t address, const uint8_t* bytes, size_t n) = 0;
  // `count` more records of a type passed: Intel HEX types 0x00 to 0x05, Motorola S types 0 to 9.
  virtual void records(unsigned type, uint64_t count) = 0;
  // The start address that a record gives (Intel HEX 03 or 05, Motorola S S7 to S9 when not 0).
  virtual void startAddress(uint32_t address) = 0;
  // The end record passed: the image that a conversion with the same settings would write holds
  // `size` bytes from the base.
  virtual void imageSize(uint64_t size) = 0;
};

}  // namespace zam
