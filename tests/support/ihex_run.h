#pragma once

// Intel HEX records built independently of the converters, and the run harness
// (support/run.h) that the Intel HEX tests use.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run.h"

namespace zam::test {

// One Intel HEX record with its checksum and a line end: ihexRecord(0x00, 0x0100, {0x55}).
inline std::string ihexRecord(uint8_t type, uint16_t address, const std::vector<uint8_t>& data) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(data.size()),
                                static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
                                type};
  bytes.insert(bytes.end(), data.begin(), data.end());
  unsigned sum = 0;
  for (uint8_t b : bytes) sum += b;
  bytes.push_back(static_cast<uint8_t>(-sum));
  std::string out = ":";
  for (uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out + "\r\n";
}

inline std::string ihexSegment(uint16_t value) {
  return ihexRecord(0x02, 0, {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
}
inline std::string ihexLinear(uint16_t value) {
  return ihexRecord(0x04, 0, {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
}
inline const std::string kIhexEnd = ":00000001FF\r\n";

}  // namespace zam::test
