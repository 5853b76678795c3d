#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The fuzz targets: each runs one input through a part of the core and checks what the run must
// always guarantee, not only that nothing crashed. A broken guarantee prints what was seen and
// calls abort(), which libFuzzer reports like a crash. Each returns 0, as libFuzzer asks.
namespace zam::fuzz {

// The input as an Intel HEX source converted to binary (the Convert command, Binary target).
int hexToBinOne(const uint8_t* data, size_t size);
// The input as a Motorola S source converted to binary.
int motToBinOne(const uint8_t* data, size_t size);
// The input as a file whose format is detected; checked against the detection's rules.
int detectOne(const uint8_t* data, size_t size);

// The input as a binary image (its length and the writer taken from its first bytes) converted
// to Intel HEX or Motorola S and back; the image must come back padded to its ROM size, with the
// same sum in both summaries.
int roundTripOne(const uint8_t* data, size_t size);

using TargetFn = int (*)(const uint8_t*, size_t);
// The target of that name ("hex_to_bin", "mot_to_bin", "detect", "round_trip"), or null.
TargetFn findTarget(const std::string& name);

// Inputs longer than this are skipped, so that every input stays cheap.
inline constexpr size_t kMaxInput = 65536;

}  // namespace zam::fuzz
