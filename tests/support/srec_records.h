#pragma once

// Motorola S-records built independently of the converters.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zam::test {

// One S-record of the given type, without a line end: count, address (2, 3 or 4 bytes by type),
// data, checksum; the checksum moved by `off` when a test wants it wrong.
inline std::string srecRecord(char type, uint32_t address, const std::vector<uint8_t>& data = {},
                              int off = 0) {
  int width = (type == '2' || type == '8') ? 3 : (type == '3' || type == '7') ? 4 : 2;
  std::vector<uint8_t> fields{static_cast<uint8_t>(width + data.size() + 1)};
  for (int k = width - 1; k >= 0; --k) fields.push_back(static_cast<uint8_t>(address >> (8 * k)));
  fields.insert(fields.end(), data.begin(), data.end());
  unsigned sum = 0;
  std::string line = std::string("S") + type;
  char digits[3];
  for (uint8_t b : fields) {
    std::snprintf(digits, sizeof digits, "%02X", b);
    line += digits;
    sum += b;
  }
  std::snprintf(digits, sizeof digits, "%02X", (~sum + off) & 0xFF);
  return line + digits;
}

// An image as the default Motorola S file: S2 records of 32 data bytes from address 0, each
// ended by CR LF, and an S8 end.
inline std::string srecS2Image(const std::vector<uint8_t>& image) {
  std::string out;
  for (size_t at = 0; at < image.size(); at += 32) {
    size_t n = std::min<size_t>(32, image.size() - at);
    out += srecRecord('2', static_cast<uint32_t>(at),
                      std::vector<uint8_t>(image.begin() + at, image.begin() + at + n)) +
           "\r\n";
  }
  return out + "S804000000FB\r\n";
}

}  // namespace zam::test
