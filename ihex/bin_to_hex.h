#pragma once

#include "core/run_frame.h"

namespace zam {

// Binary image to Intel HEX: 64 KiB sections, each opened by a type-02 record, with a type-04
// record ahead of every MiB when the image reaches 1 MiB; 32 data bytes a record. Sources up to
// 4 GiB, the format's reach. The settings place the image at the base (the records carry base +
// offset, a source reaching past 4 GiB from there is refused), set the data bytes per record
// (the last record of a section holds the rest) and choose the linear layout: a type-04 record
// ahead of every section and no type-02 records.
extern const Converter kBinToHex;

}  // namespace zam
