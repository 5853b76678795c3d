#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/convert.h"
#include "core/run_frame.h"
#include "support/recording_host.h"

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

// A host and a frame set up for one conversion of `source` to `dest` in `folder` through the
// Convert command, with the Binary target (or the given one) selected and a clock that stands
// still.
struct ConvertRun {
  RecordingHost host;
  RunFrame frame{host};

  ConvertRun(const std::filesystem::path& folder, const std::string& source,
             const std::string& dest, Target target = Target::Binary,
             SourceKind kind = SourceKind::IntelHex) {
    host.folder = folder;
    host.source = source;
    host.dest = dest;
    host.selected = target;
    frame.state().SourceKind = kind;
    frame.setClock([] { return 0.0; });
  }
  RunEnding run() {
    Command5_Click(frame);
    return frame.lastEnding();
  }
};

// The image that a text reader makes of `image`: 0xFF-padded to its ROM size, that is 64, 128,
// 256 or 512 KiB or a whole number of MiB.
inline std::vector<uint8_t> paddedToRom(std::vector<uint8_t> image) {
  size_t n = image.size();
  size_t rom = n <= 65536    ? 65536
               : n <= 131072 ? 131072
               : n <= 262144 ? 262144
               : n <= 524288 ? 524288
                             : (n + 1048575) / 1048576 * 1048576;
  image.resize(rom, 0xFF);
  return image;
}

}  // namespace zam::test
