/*
 * Walks the ranges of two sparse images side by side to find the lowest address where they
 * disagree. compareImages cuts the addresses into pieces over which neither side's coverage
 * changes, while firstConflict visits just the overlaps. Both rely on ranges in ascending order
 * without overlap, and on helpers that return the end of the piece when they find nothing, so a
 * result below that end is a find.
 */
#include "app/compare.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace zam {
namespace {

constexpr size_t kBlock = 65536;

// The first address in [from, to) where the two images' bytes differ, or `to`.
uint64_t firstDifference(const SparseImage& a, const SparseImage& b, uint64_t from, uint64_t to) {
  std::vector<uint8_t> x(kBlock), y(kBlock);
  for (uint64_t at = from; at < to;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kBlock, to - at));
    a.read(at, x.data(), n);
    b.read(at, y.data(), n);
    if (std::memcmp(x.data(), y.data(), n) != 0) {
      // The blocks are known to differ, so this scan stops below n without a bound check.
      size_t i = 0;
      while (x[i] == y[i]) ++i;
      return at + i;
    }
    at += n;
  }
  return to;
}

// The first address in [from, to) where the image's byte is not `value`, or `to`.
uint64_t firstNot(const SparseImage& image, uint8_t value, uint64_t from, uint64_t to) {
  std::vector<uint8_t> x(kBlock);
  for (uint64_t at = from; at < to;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kBlock, to - at));
    image.read(at, x.data(), n);
    for (size_t i = 0; i < n; ++i)
      if (x[i] != value) return at + i;
    at += n;
  }
  return to;
}

}  // namespace

ImageDifference compareImages(SparseImage& a, SparseImage& b, std::optional<uint8_t> fill) {
  const std::vector<Range>& ra = a.ranges();
  const std::vector<Range>& rb = b.ranges();
  ImageDifference d;
  size_t i = 0, j = 0;
  uint64_t at = 0;
  // Walk the addresses that either writes, piece by piece: where both write, where only one does.
  for (;;) {
    while (i < ra.size() && ra[i].end <= at) ++i;
    while (j < rb.size() && rb[j].end <= at) ++j;
    const bool moreA = i < ra.size(), moreB = j < rb.size();
    if (!moreA && !moreB) break;
    // A side with no ranges left gets the highest value so that the other side wins the minimum;
    // max resumes inside a range already walked in part.
    const uint64_t startA = moreA ? std::max(at, ra[i].start) : UINT64_MAX;
    const uint64_t startB = moreB ? std::max(at, rb[j].start) : UINT64_MAX;
    at = std::min(startA, startB);
    const bool inA = startA == at, inB = startB == at;
    // The piece ends where either side's state changes next.
    uint64_t end = UINT64_MAX;
    // A at [0, 10) and B at [4, 12) give the pieces [0, 4), [4, 10) and [10, 12): A alone, both, B
    // alone.
    if (inA)
      end = std::min(end, ra[i].end);
    else if (moreA)
      end = std::min(end, ra[i].start);
    if (inB)
      end = std::min(end, rb[j].end);
    else if (moreB)
      end = std::min(end, rb[j].start);
    if (inA && inB) {
      const uint64_t x = firstDifference(a, b, at, end);
      if (x < end) {
        d.kind = ImageDifference::Kind::Bytes;
        d.address = x;
        d.a = a.at(x);
        d.b = b.at(x);
        return d;
      }
    } else {
      const SparseImage& one = inA ? a : b;
      if (!fill) {
        d.kind = inA ? ImageDifference::Kind::OnlyA : ImageDifference::Kind::OnlyB;
        d.address = at;
        d.only = {at, end};
        return d;
      }
      const uint64_t x = firstNot(one, *fill, at, end);
      if (x < end) {
        d.kind = ImageDifference::Kind::Bytes;
        d.address = x;
        d.a = inA ? a.at(x) : *fill;
        d.b = inB ? b.at(x) : *fill;
        return d;
      }
    }
    // Gaps that neither image writes are jumped over above and are not counted.
    d.compared += end - at;
    at = end;
  }
  return d;
}

std::optional<uint64_t> firstConflict(SparseImage& a, SparseImage& b) {
  const std::vector<Range>& ra = a.ranges();
  const std::vector<Range>& rb = b.ranges();
  for (size_t i = 0, j = 0; i < ra.size() && j < rb.size();) {
    const uint64_t from = std::max(ra[i].start, rb[j].start);
    const uint64_t to = std::min(ra[i].end, rb[j].end);
    if (from < to) {
      const uint64_t x = firstDifference(a, b, from, to);
      if (x < to) return x;
    }
    // The range that ends first cannot meet a later one of the other side. On equal ends j moves,
    // and i follows a round later if B has more, since the overlap is then empty.
    if (ra[i].end < rb[j].end)
      ++i;
    else
      ++j;
  }
  return std::nullopt;
}

}  // namespace zam
