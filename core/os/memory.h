#pragma once

#include <cstddef>
#include <cstdint>

// Large blocks of memory that the system backs only where they are touched.
namespace zam::os {

// `bytes` of memory, null when the system gives none. Where the system lets a program choose
// (Linux), hugePages asks for huge pages, which spare a run that touches the block whole thousands
// of page faults; else small pages are asked for even where the system would give huge ones
// unasked, so that the first touch of a few bytes does not fault in 2 MiB.
uint8_t* allocateLarge(size_t bytes, bool hugePages);
// Gives back what allocateLarge gave; null does nothing.
void freeLarge(uint8_t* block);

}  // namespace zam::os
