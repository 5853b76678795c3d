#include "app/image_run.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/compare.h"
#include "app/convert.h"
#include "core/image.h"
#include "core/naming.h"
#include "core/os/file_system.h"
#include "core/rom_size.h"
#include "core/texts.h"
#include "ihex/bin_to_hex.h"
#include "srec/bin_to_mot.h"

namespace zam {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

std::string join2(const std::string& a, const std::string& b) { return a + "\r" + b; }

// The binary writer of an image run: the output's bytes to the destination as they are, a block
// at a time with a poll point for each; each byte goes into the sum.
RunOutcome copyOut(RunFrame& frame) {
  return forEachBlock(frame, [&](const uint8_t* p, size_t n) { frame.dest().write(p, n); });
}

const Converter kCopyOut = {
    .params = {.kind = ConverterKind::Reader,
               .summaryFirstLine = &text::kBinToBinDone,
               .maxSourceLength = UINT64_MAX,
               .sizeRefusal = nullptr,
               .progressMaximum = blocksProgressMaximum},
    .work = copyOut,
};

const Converter& writerOf(Target target) {
  switch (target) {
    case Target::IntelHex:
      return kBinToHex;
    case Target::MotorolaS:
      return kBinToMot;
    case Target::Binary:
      break;
  }
  return kCopyOut;
}

// The summary's first line: the conversion's for one source, the merge's or the join's else.
const char* const* firstLineOf(const ImageRequest& r) {
  if (r.join) return &text::kJoinDone;
  if (r.sources.size() > 1) return &text::kMergeDone;
  const bool text = r.sources.front().format != SourceFormat::Binary;
  switch (r.target) {
    case Target::IntelHex:
      return &text::kBinToHexDone;
    case Target::MotorolaS:
      return &text::kBinToMotDone;
    case Target::Binary:
      break;
  }
  if (!text) return &text::kBinToBinDone;
  return r.sources.front().format == SourceFormat::IntelHex ? &text::kHexToBinDone
                                                            : &text::kMotToBinDone;
}

std::string hexByte(uint8_t b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", b);
  return buf;
}

std::string address32(uint64_t a) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%08llX", static_cast<unsigned long long>(a));
  return buf;
}

// A source read: its image and the size of the image a conversion of it would write.
struct Read {
  SparseImage image;
  uint64_t size = 0;  // from the base
  std::string name;   // as its folder's lookup gives it
  explicit Read(uint8_t fill) : image(fill) {}
};

// The source's image as a conversion writes it: from the base, its size (for a binary source up
// to the ROM size when one is set), the fill where no record writes.
Bytes conversionImage(const Read& read, const ConversionSettings& s) {
  uint64_t size = read.size;
  if (s.romSize != 0) size = std::max<uint64_t>(size, s.romSize);
  Bytes bytes(static_cast<size_t>(size));
  read.image.read(s.base, bytes.data(), bytes.size());
  return bytes;
}

// The ROM size that an image from the base holding data up to `end` (exclusive) is cut to.
uint64_t mergedSize(uint64_t end, const ConversionSettings& s) {
  if (s.romSize != 0) return s.romSize;
  const uint64_t top = end > s.base ? end - 1 - s.base : 0;
  return romSize(static_cast<uint32_t>(top >> 16));
}

class ImageRun {
 public:
  ImageRun(RunFrame& frame, const ImageRequest& request) : frame_(frame), r_(request) {}

  void run() {
    std::vector<Read> reads;
    reads.reserve(r_.sources.size());
    for (const ImageSource& s : r_.sources) {
      reads.emplace_back(r_.settings.fill);
      RunRequest q;
      q.folder = s.folder;
      q.source = s.name;
      q.settings = r_.settings;
      q.address = s.address;
      q.sourceKind = sourceKindOf(s.format);
      const RunOutcome o = lookWithin(frame_, q, s.format, reads.back().image);
      if (o.kind != RunOutcome::Kind::Done) return frame_.endBefore(o);
      reads.back().size = reads.back().image.imageSize().value_or(0);
      reads.back().name = frame_.sourceLookupName();
      sources_.push_back(s.folder / os::pathFromUtf8(s.name));
    }
    RunRequest q;
    q.folder = r_.folder;
    q.settings = r_.settings;
    q.target = r_.target;
    frame_.takeRequest(q);
    try {
      if (r_.sources.size() > 1 && !r_.join) {
        merge(reads);
      } else {
        romSet(reads);
      }
    } catch (const std::bad_alloc&) {
      frame_.endBefore(RunOutcome::failed(join2(text::kNoMemory, text::kAbort)));
    }
  }

 private:
  void write(std::vector<ImageOutput>& outputs) {
    frame_.runImage(writerOf(r_.target), outputs, sources_, firstLineOf(r_));
  }

  // Several sources into one image.
  void merge(std::vector<Read>& reads) {
    // The lowest address where two of them disagree, the earliest pair there.
    std::optional<uint64_t> at;
    size_t first = 0, second = 0;
    for (size_t i = 0; i < reads.size(); ++i)
      for (size_t j = i + 1; j < reads.size(); ++j)
        if (auto c = firstConflict(reads[i].image, reads[j].image); c && (!at || *c < *at)) {
          at = c;
          first = i;
          second = j;
        }
    if (at) {
      const Read& a = reads[first];
      const Read& b = reads[second];
      return frame_.endBefore(
          RunOutcome::failed(std::string(text::kWriteDifferentBytes) + "\r" + text::kAtAddress +
                             address32(*at) + ": " + a.name + " " + hexByte(a.image.at(*at)) +
                             ", " + b.name + " " + hexByte(b.image.at(*at)) + "\r" + text::kAbort));
    }
    // Every source's bytes go straight to the output (where they overlap they agree).
    RangeSet written;
    for (Read& read : reads)
      for (const Range& range : read.image.ranges()) written.add(range.start, range.length());
    const std::vector<Range>& ranges = written.ranges();
    ImageOutput out;
    out.destination = r_.destination;
    // Where each written range's bytes begin in bytes_.
    std::vector<uint64_t> offsets(ranges.size());
    if (r_.target == Target::Binary) {
      const uint64_t base = r_.settings.base;
      const uint64_t end = ranges.empty() ? base : ranges.back().end;
      bytes_.assign(static_cast<size_t>(mergedSize(end, r_.settings)), r_.settings.fill);
      for (size_t i = 0; i < ranges.size(); ++i) offsets[i] = ranges[i].start - base;
    } else {
      uint64_t total = 0;
      for (size_t i = 0; i < ranges.size(); ++i) {
        offsets[i] = total;
        total += ranges[i].length();
      }
      bytes_.resize(static_cast<size_t>(total));
      out.ranges = ranges;
    }
    for (Read& read : reads) {
      for (const Range& range : read.image.ranges()) {
        // The written range that holds this one.
        const size_t i = static_cast<size_t>(
            std::upper_bound(ranges.begin(), ranges.end(), range.start,
                             [](uint64_t a, const Range& r) { return a < r.start; }) -
            ranges.begin() - 1);
        const uint64_t offset = offsets[i] + (range.start - ranges[i].start);
        const uint64_t n = std::min<uint64_t>(
            range.length(), bytes_.size() - std::min<uint64_t>(offset, bytes_.size()));
        read.image.read(range.start, bytes_.data() + offset, static_cast<size_t>(n));
      }
      read.image = SparseImage(r_.settings.fill);  // its bytes are in the output now
    }
    out.bytes = bytes_.data();
    out.length = bytes_.size();
    std::vector<ImageOutput> outputs{out};
    write(outputs);
  }

  // One source, or the chips of a join, to one image; then the swap and the split.
  void romSet(std::vector<Read>& reads) {
    const uint8_t fill = r_.settings.fill;
    if (r_.join) {
      std::vector<Bytes> chips;
      for (const Read& read : reads) chips.push_back(conversionImage(read, r_.settings));
      for (size_t k = 1; k < chips.size(); ++k)
        if (chips[k].size() != chips[0].size())
          return frame_.endBefore(RunOutcome::failed(
              reads[k].name + " (" + sizeText(chips[k].size()) + ")" + text::kChipSizeDiffers +
              reads[0].name + " (" + sizeText(chips[0].size()) + ")\r" + text::kChipsOfOneSize));
      const size_t n = chips.size();
      bytes_.resize(chips[0].size() * n);
      for (size_t k = 0; k < n; ++k)
        for (size_t i = 0; i < chips[k].size(); ++i) bytes_[i * n + k] = chips[k][i];
    } else {
      bytes_ = conversionImage(reads.front(), r_.settings);
    }
    if (r_.swap) {
      bytes_.resize((bytes_.size() + r_.swap - 1) / r_.swap * r_.swap, fill);
      for (size_t i = 0; i < bytes_.size(); i += r_.swap)
        std::reverse(bytes_.begin() + static_cast<ptrdiff_t>(i),
                     bytes_.begin() + static_cast<ptrdiff_t>(i + r_.swap));
    }
    std::vector<ImageOutput> outputs;
    if (r_.split) {
      const size_t n = r_.split;
      bytes_.resize((bytes_.size() + n - 1) / n * n, fill);
      const size_t chip = bytes_.size() / n;
      chips_.assign(n, Bytes(chip));
      for (size_t i = 0; i < chip; ++i)
        for (size_t k = 0; k < n; ++k) chips_[k][i] = bytes_[i * n + k];
      const std::vector<std::string> names = chipNames(r_.destination, r_.split);
      for (size_t k = 0; k < n; ++k)
        outputs.push_back({names[k], chips_[k].data(), chips_[k].size(), {}});
    } else {
      outputs.push_back({r_.destination, bytes_.data(), bytes_.size(), {}});
    }
    write(outputs);
  }

  static std::string sizeText(uint64_t size) {
    return (size ? groupedDecimal(size) : std::string(text::kZeroSize)) + text::kByte;
  }

  RunFrame& frame_;
  const ImageRequest& r_;
  std::vector<fs::path> sources_;
  Bytes bytes_;
  std::vector<Bytes> chips_;
};

}  // namespace

namespace {

// A name as its folder (with its last separator), its stem and its extension (from the last '.'
// of the file's name on, unless that is its first character), each as given.
struct NameParts {
  std::string folder, stem, extension;
};
NameParts partsOf(const std::string& name) {
#ifdef _WIN32
  const size_t slash = name.find_last_of("/\\");
#else
  const size_t slash = name.rfind('/');
#endif
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot <= start)
    return {name.substr(0, start), name.substr(start), ""};
  return {name.substr(0, start), name.substr(start, dot - start), name.substr(dot)};
}

}  // namespace

std::vector<std::string> chipNames(const std::string& destination, unsigned chips) {
  const NameParts p = partsOf(destination);
  std::vector<std::string> names;
  for (unsigned k = 0; k < chips; ++k)
    names.push_back(p.folder + p.stem + "-" + std::to_string(k) + p.extension);
  return names;
}

std::string setOfFirstChip(const std::string& firstChip) {
  const NameParts p = partsOf(firstChip);
  if (p.stem.size() <= 2 || !p.stem.ends_with("-0")) return firstChip;
  return p.folder + p.stem.substr(0, p.stem.size() - 2) + p.extension;
}

bool needsImageRun(const ImageRequest& r) {
  return r.sources.size() > 1 || r.join || r.swap || r.split;
}

void convertImage(RunFrame& frame, const ImageRequest& request) {
  if (frame.running() || request.sources.empty()) return;
  frame.setRunning(true);
  RunHost& host = frame.host();
  host.setCancelEnabled(true);
  host.setConvertEnabled(false);
  host.pumpEvents();
  ImageRun(frame, request).run();
  frame.setRunning(false);
}

}  // namespace zam
