/*
 * Holds a 4 GiB address space as 64 KiB pages, each allocated at its first write, beside a list of
 * the written ranges. data() notes the range, then copies page by page; read() walks pages
 * likewise but allocates none. Ranges may pile up unsorted until compact() sorts and merges them.
 */
#include "core/image.h"

#include <algorithm>
#include <cstring>

namespace zam {

void RangeSet::compact() {
  std::sort(ranges_.begin(), ranges_.end(),
            [](const Range& a, const Range& b) { return a.start < b.start; });
  size_t out = 0;
  for (size_t i = 1; i < ranges_.size(); ++i) {
    // Touching ranges merge too: 0-16 and 16-32 (ends exclusive) become 0-32.
    if (ranges_[i].start <= ranges_[out].end)
      ranges_[out].end = std::max(ranges_[out].end, ranges_[i].end);
    else
      ranges_[++out] = ranges_[i];
  }
  if (!ranges_.empty()) ranges_.resize(out + 1);
  sorted_ = true;
  // Doubling spaces out the sorts when many gaps remain: 3000 ranges left wait until 6000.
  compactAt_ = std::max<size_t>(4096, 2 * ranges_.size());
}

uint64_t RangeSet::bytes() {
  uint64_t n = 0;
  for (const Range& r : ranges()) n += r.length();
  return n;
}

SparseImage::SparseImage(uint8_t fill) : fill_(fill), pages_(kSpace / kPageSize) {}

uint8_t* SparseImage::page(uint64_t index) {
  std::unique_ptr<uint8_t[]>& p = pages_[index];
  if (!p) {
    p.reset(new uint8_t[kPageSize]);
    std::memset(p.get(), fill_, kPageSize);
  }
  return p.get();
}

void SparseImage::data(uint64_t address, const uint8_t* bytes, size_t n) {
  // The readers' space ends at 4 GiB, and so does the image.
  if (address >= kSpace) return;
  if (n > kSpace - address) n = static_cast<size_t>(kSpace - address);
  // Must precede the loop, which changes address and n.
  written_.add(address, n);
  while (n > 0) {
    const size_t offset = static_cast<size_t>(address % kPageSize);
    // Stops at the page's end: 32 bytes at 0xFFF0 go as 16 and 16.
    const size_t piece = std::min(n, kPageSize - offset);
    std::memcpy(page(address / kPageSize) + offset, bytes, piece);
    address += piece;
    bytes += piece;
    n -= piece;
  }
}

void SparseImage::read(uint64_t address, uint8_t* out, size_t n) const {
  while (n > 0) {
    const size_t offset = static_cast<size_t>(address % kPageSize);
    const size_t piece = std::min(n, kPageSize - offset);
    const uint64_t index = address / kPageSize;
    // Addresses past the last page also read as fill.
    if (index < pages_.size() && pages_[index])
      std::memcpy(out, pages_[index].get() + offset, piece);
    else
      std::memset(out, fill_, piece);
    address += piece;
    out += piece;
    n -= piece;
  }
}

uint8_t SparseImage::at(uint64_t address) const {
  uint8_t b;
  read(address, &b, 1);
  return b;
}

}  // namespace zam
