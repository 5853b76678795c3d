#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/image_sink.h"

namespace zam {

// The addresses start .. end - 1.
struct Range {
  uint64_t start = 0;
  uint64_t end = 0;
  uint64_t length() const { return end - start; }
  bool operator==(const Range&) const = default;
};

// The addresses that records wrote, as ranges merged where they touch or overlap. Records in
// address order extend the last range in place; any other order is sorted out when the ranges
// are asked for, or when many have piled up, so that memory follows the number of gaps, not of
// records.
class RangeSet {
 public:
  void add(uint64_t start, uint64_t n) {
    if (n == 0) return;
    if (!ranges_.empty() && ranges_.back().end == start) {
      ranges_.back().end = start + n;
      return;
    }
    if (!ranges_.empty() && start < ranges_.back().end) sorted_ = false;
    ranges_.push_back({start, start + n});
    if (!sorted_ && ranges_.size() >= compactAt_) compact();
  }
  // In address order, none touching another.
  const std::vector<Range>& ranges() {
    if (!sorted_) compact();
    return ranges_;
  }
  bool empty() const { return ranges_.empty(); }
  // The number of addresses written.
  uint64_t bytes();

 private:
  void compact();
  std::vector<Range> ranges_;
  bool sorted_ = true;
  size_t compactAt_ = 4096;
};

// The image that a source's records describe, each byte at its address, and which bytes they
// wrote: pages of 64 KiB in memory where data lie, over the 4 GiB space of the readers. What
// the records do not write reads as the fill of the pages, given when the image is made. A
// look (RunFrame::look) fills it from a text source; a binary source is put in at its address.
class SparseImage final : public ImageSink {
 public:
  static constexpr uint64_t kSpace = uint64_t{1} << 32;
  static constexpr size_t kPageSize = 65536;

  explicit SparseImage(uint8_t fill = 0xFF);

  // ImageSink: a later record's bytes replace an earlier one's.
  void data(uint64_t address, const uint8_t* bytes, size_t n) override;
  void records(unsigned, uint64_t) override {}
  void startAddress(uint32_t address) override { startAddress_ = address; }
  void imageSize(uint64_t size) override { imageSize_ = size; }

  // The written addresses.
  const std::vector<Range>& ranges() { return written_.ranges(); }
  bool empty() const { return written_.empty(); }
  // n bytes from address on into out: the written ones and, between them, the fill.
  void read(uint64_t address, uint8_t* out, size_t n) const;
  uint8_t at(uint64_t address) const;

  // What the look found: the size of the image a conversion would write from the base (none for
  // a binary source), and the start address a record gave.
  std::optional<uint64_t> imageSize() const { return imageSize_; }
  std::optional<uint32_t> startAddress() const { return startAddress_; }

 private:
  uint8_t* page(uint64_t index);

  uint8_t fill_;
  std::vector<std::unique_ptr<uint8_t[]>> pages_;
  RangeSet written_;
  std::optional<uint64_t> imageSize_;
  std::optional<uint32_t> startAddress_;
};

}  // namespace zam
