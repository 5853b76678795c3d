#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/formats.h"
#include "core/run_frame.h"
#include "core/settings.h"

namespace zam {

// One source of an image run: a file in its folder, its format, and for a binary one the address
// of its first byte (the base when none).
struct ImageSource {
  std::filesystem::path folder;
  std::string name;
  SourceFormat format = SourceFormat::Binary;
  std::optional<uint64_t> address;
};

// What an image run does: the sources to one image, then the image to one destination or to the
// chips of a ROM set.
//   - One source: its image as a conversion writes it (a text source's from the base to its ROM
//     size in the fill, a binary source's its bytes from the base, up to the ROM size when one is
//     set, in the fill).
//   - join N: N such images of one size, the chips in order, interleaved: byte i of chip k is
//     the image's byte i * N + k.
//   - Several sources otherwise, merged: every byte that a source writes at its address; two
//     sources that write one address with different bytes are refused before anything is
//     written. A binary target gets the image from the base to its ROM size in the fill, a text
//     target the bytes written, each at its address.
// Then swap W swaps the bytes of each word of W bytes, and split N writes N chips, chip k the
// bytes whose offset in the image modulo N is k (an image that is no whole number of words or
// chips is filled up to one). Each output is written in the target format from the base, as a
// conversion of a binary source of those bytes would write it.
struct ImageRequest {
  std::filesystem::path folder;  // the destination's name resolves against it
  std::vector<ImageSource> sources;
  unsigned join = 0;
  unsigned swap = 0;
  unsigned split = 0;
  Target target = Target::Binary;
  std::string destination;  // the image's, or the chips' first name given to chipNames
  ConversionSettings settings;
};

// The names of a ROM set's chips for a destination: its stem, "-" and the chip's number from 0,
// then its extension ("out/ROM.bin" for 2 chips: "out/ROM-0.bin", "out/ROM-1.bin").
std::vector<std::string> chipNames(const std::string& destination, unsigned chips);
// The destination whose chips begin with this name: "ROM-0.bin" stands for ROM-0.bin,
// ROM-1.bin...; a name whose stem does not end in "-0" is the set's own.
std::string setOfFirstChip(const std::string& firstChip);

// Whether the request needs an image run rather than a plain conversion: several sources, or a
// ROM set's join, swap or split.
bool needsImageRun(const ImageRequest& request);

// The image run, as Convert runs a conversion: one run at a time, Cancel enabled and Convert
// disabled first, the sources read and checked as fully as a conversion reads them (their errors
// name the file and the record), then one run of the target's writer over the outputs
// (RunFrame::runImage) with its one ending.
void convertImage(RunFrame& frame, const ImageRequest& request);

}  // namespace zam
