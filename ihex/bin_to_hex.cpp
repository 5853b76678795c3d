#include "ihex/bin_to_hex.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/detect.h"
#include "core/hex_codec.h"
#include "core/records.h"
#include "core/settings.h"
#include "core/texts.h"

namespace zam {
namespace {

constexpr uint64_t kSection = 65536;
constexpr uint64_t kMaxSource = k4GiB;  // type-04 values reach 0xFFFF

double progressMaximum(uint64_t length) { return static_cast<double>(length / kSection + 1); }

// A record of two data bytes (type 02 or 04) with its line end: 17 characters.
char* addressRecord(char* p, uint8_t type, uint8_t hi, uint8_t lo) {
  unsigned sum = 2 + type + hi + lo;
  p[0] = ':';
  putHex(p + 1, 2);
  putHex(p + 3, 0);
  putHex(p + 5, 0);
  putHex(p + 7, type);
  putHex(p + 9, hi);
  putHex(p + 11, lo);
  putHex(p + 13, static_cast<uint8_t>(-sum));
  p[15] = '\r';
  p[16] = '\n';
  return p + 17;
}

// One data record of n (1..255) bytes at `offset` within its section; adds the bytes to byteSum.
// The inner loop of the writer: kept inline in its caller.
[[gnu::always_inline]] inline char* dataRecord(char* p, unsigned offset, const uint8_t* data,
                                               unsigned n, unsigned& byteSum) {
  uint8_t hi = static_cast<uint8_t>(offset >> 8), lo = static_cast<uint8_t>(offset);
  p[0] = ':';
  putHex(p + 1, static_cast<uint8_t>(n));
  putHex(p + 3, hi);
  putHex(p + 5, lo);
  putHex(p + 7, ihex::kDataRecord);
  unsigned sum = n == 32 ? encode32(p + 9, data) : encodeHexRun(p + 9, data, n);
  byteSum += sum;
  putHex(p + 9 + 2 * n, static_cast<uint8_t>(-(n + hi + lo + sum)));
  p[11 + 2 * n] = '\r';
  p[12 + 2 * n] = '\n';
  return p + 13 + 2 * n;
}

// How a run's records set their addresses: the sections are numbered from the base's, and the
// layout rules apply to those absolute numbers.
struct Layout {
  uint64_t firstSection;  // the base's section: base / 64 KiB
  bool linearOnly;        // a type-04 record ahead of every section, no type-02 records
  bool mebibytes;         // type-04 records ahead of every MiB: the image reaches 1 MiB
  unsigned recordLength;  // data bytes per record
};

// The address records ahead of section j (absolute, the address / 64 KiB): in the linear layout
// one type-04 record; else a type-04 record for the MiB where the records enter a new one (ahead
// of its first section, and of the run's first section so that the first record's full address
// is set), then the type-02 record of the section.
char* sectionStart(char* p, const Layout& layout, uint64_t j, bool newMebibyte) {
  if (layout.linearOnly)
    return addressRecord(p, ihex::kLinearAddressRecord, static_cast<uint8_t>(j >> 8),
                         static_cast<uint8_t>(j));
  if (layout.mebibytes && newMebibyte) {
    const uint64_t mib = j & ~uint64_t{15};
    p = addressRecord(p, ihex::kLinearAddressRecord, static_cast<uint8_t>(mib >> 8),
                      static_cast<uint8_t>(mib));
  }
  return addressRecord(p, ihex::kSegmentAddressRecord, static_cast<uint8_t>(j % 16 * 16), 0);
}

// Where the records of a piece of section j go: its address records when it opens the section.
struct Place {
  uint64_t section;  // absolute: the address / 64 KiB
  bool opens;        // the address records of the section come first
  bool newMebibyte;  // and the type-04 record of its MiB (outside the linear layout)
};

// Writes `length` bytes of a section from `offset` in it (the whole 64 KiB of the run's section,
// or the rest R; or a piece of a range) to slot 2: its address records where it opens the
// section, then its data records from the offset on, the last of which holds what is left of the
// piece. False when the source gave fewer bytes than it should.
bool writeSection(RunFrame& frame, const Layout& layout, const Place& place, size_t offset,
                  size_t length, uint8_t* scratch) {
  const uint8_t* data = frame.source().take(length, scratch);
  if (!data) return false;
  const unsigned n = layout.recordLength;
  const size_t records = (length + n - 1) / n;
  // Two address records and the data records: under 1 MiB even for records of one byte.
  char* start = frame.dest().reserve(34 + records * (13 + 2 * n));
  char* p = place.opens ? sectionStart(start, layout, place.section, place.newMebibyte) : start;
  unsigned byteSum = 0;
  const size_t whole = length / n * n;
  size_t at = 0;
  for (; at < whole; at += n)
    p = dataRecord(p, static_cast<unsigned>(offset + at), data + at, n, byteSum);
  if (at < length)
    p = dataRecord(p, static_cast<unsigned>(offset + at), data + at,
                   static_cast<unsigned>(length - at), byteSum);
  frame.dest().commit(static_cast<size_t>(p - start));
  frame.state().sumLow += byteSum;
  return true;
}

// The refusals of the settings, before anything is written: a record length the format cannot
// hold, a source that placed at the base reaches past the top of 4 GiB (without a base that is
// the frame's size limit). Empty when the run may go on.
std::string refusal(RunFrame& frame, uint64_t length) {
  const ConversionSettings& s = frame.settings();
  if (!settingFits(Setting::RecordLength, s, SourceFormat::Binary, Target::IntelHex))
    return std::to_string(s.recordLength) + text::kHexRecordLength + "\r" + text::kHexRecordLengths;
  if (s.base != 0 && s.base + length > kMaxSource)
    return frame.sourceLookupName() + text::kAtBaseAddress + baseText(s.base) +
           text::kGoesBeyond4G + "\r" + text::kNoHexBeyond4G;
  return "";
}

// The ranges of an image run's output (RunFrame::layout), each at its own addresses: a piece for
// each section that a range reaches into, with a poll point ahead of each.
RunOutcome writeRanges(RunFrame& frame, const Layout& layout, uint8_t* scratch) {
  uint64_t done = 0;
  uint64_t last = UINT64_MAX;  // the section of the last piece
  for (const Range& r : frame.layout()) {
    for (uint64_t at = r.start; at < r.end;) {
      if (auto o = frame.poll(static_cast<double>(done / kSection))) return *o;
      const uint64_t j = at / kSection;
      const size_t offset = static_cast<size_t>(at % kSection);
      const size_t n = static_cast<size_t>(std::min<uint64_t>(r.end - at, kSection - offset));
      const Place place{j, j != last, last == UINT64_MAX || j / 16 != last / 16};
      if (!writeSection(frame, layout, place, offset, n, scratch)) return RunOutcome::readFailed();
      last = j;
      at += n;
      done += n;
    }
  }
  frame.dest().write(":00000001FF\r\n", 13);
  return RunOutcome::done();
}

RunOutcome binToHex(RunFrame& frame) {
  RunHost& host = frame.host();
  const uint64_t length = frame.source().length();
  if (std::string why = refusal(frame, length); !why.empty()) return RunOutcome::failed(why);
  const ConversionSettings& s = frame.settings();
  const uint64_t sections = length / kSection;
  const size_t rest = static_cast<size_t>(length % kSection);
  const std::vector<Range>& ranges = frame.layout();
  const uint64_t top = ranges.empty() ? s.base + length : ranges.back().end;
  const Layout layout{.firstSection = s.base / kSection,
                      .linearOnly = s.linear,
                      .mebibytes = top / 1048576 > 0,
                      .recordLength = static_cast<unsigned>(s.recordLength)};
  auto scratch = std::make_unique<uint8_t[]>(kSection);
  if (!ranges.empty()) return writeRanges(frame, layout, scratch.get());
  // The sections of the run from the base, section j opening a new MiB at j % 16 == 0.
  const auto place = [&](uint64_t i) {
    const uint64_t j = layout.firstSection + i;
    return Place{j, true, j % 16 == 0 || i == 0};
  };

  for (uint64_t i = 0;; ++i) {
    host.setProgressValue(static_cast<double>(i));
    host.pumpEvents();
    if (i == sections) break;
    frame.foldSum();
    if (frame.cancelRequested()) return RunOutcome::canceled();
    if (frame.ioFailed()) return RunOutcome::ioFailed();
    if (!writeSection(frame, layout, place(i), 0, kSection, scratch.get()))
      return RunOutcome::readFailed();
  }
  if (rest > 0 && !writeSection(frame, layout, place(sections), 0, rest, scratch.get()))
    return RunOutcome::readFailed();
  frame.dest().write(":00000001FF\r\n", 13);
  return RunOutcome::done();
}

}  // namespace

const Converter kBinToHex = {
    .params = {.kind = ConverterKind::Writer,
               .summaryFirstLine = &text::kBinToHexDone,
               .maxSourceLength = kMaxSource,
               .sizeRefusal = sourceTooBigText,
               .progressMaximum = progressMaximum},
    .work = binToHex,
};

}  // namespace zam
