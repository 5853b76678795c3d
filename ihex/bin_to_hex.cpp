#include "ihex/bin_to_hex.h"

#include <memory>
#include <string>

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

// The address records ahead of the run's section i: in the linear layout one type-04 record;
// else a type-04 record for the MiB ahead of its first section and of the run's first section
// (so that the first record's full address is set), then the type-02 record of the section.
char* sectionStart(char* p, const Layout& layout, uint64_t i) {
  const uint64_t j = layout.firstSection + i;
  if (layout.linearOnly)
    return addressRecord(p, ihex::kLinearAddressRecord, static_cast<uint8_t>(j >> 8),
                         static_cast<uint8_t>(j));
  if (layout.mebibytes && (j % 16 == 0 || i == 0)) {
    const uint64_t mib = j & ~uint64_t{15};
    p = addressRecord(p, ihex::kLinearAddressRecord, static_cast<uint8_t>(mib >> 8),
                      static_cast<uint8_t>(mib));
  }
  return addressRecord(p, ihex::kSegmentAddressRecord, static_cast<uint8_t>(j % 16 * 16), 0);
}

// Writes the run's section i of `length` bytes (the whole 64 KiB, or the rest R) to slot 2: its
// address records, then its data records, the last of which holds what is left of the section.
// False when the source gave fewer bytes than it should.
bool writeSection(RunFrame& frame, const Layout& layout, uint64_t i, size_t length,
                  uint8_t* scratch) {
  const uint8_t* data = frame.source().take(length, scratch);
  if (!data) return false;
  const unsigned n = layout.recordLength;
  const size_t records = (length + n - 1) / n;
  // Two address records and the data records: under 1 MiB even for records of one byte.
  char* start = frame.dest().reserve(34 + records * (13 + 2 * n));
  char* p = sectionStart(start, layout, i);
  unsigned byteSum = 0;
  const size_t whole = length / n * n;
  size_t at = 0;
  for (; at < whole; at += n) p = dataRecord(p, static_cast<unsigned>(at), data + at, n, byteSum);
  if (at < length)
    p = dataRecord(p, static_cast<unsigned>(at), data + at, static_cast<unsigned>(length - at),
                   byteSum);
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

RunOutcome binToHex(RunFrame& frame) {
  RunHost& host = frame.host();
  const uint64_t length = frame.source().length();
  if (std::string why = refusal(frame, length); !why.empty()) return RunOutcome::failed(why);
  const ConversionSettings& s = frame.settings();
  const uint64_t sections = length / kSection;
  const size_t rest = static_cast<size_t>(length % kSection);
  const Layout layout{.firstSection = s.base / kSection,
                      .linearOnly = s.linear,
                      .mebibytes = (s.base + length) / 1048576 > 0,
                      .recordLength = static_cast<unsigned>(s.recordLength)};
  auto scratch = std::make_unique<uint8_t[]>(kSection);

  for (uint64_t i = 0;; ++i) {
    host.setProgressValue(static_cast<double>(i));
    host.pumpEvents();
    if (i == sections) break;
    frame.foldSum();
    if (frame.cancelRequested()) return RunOutcome::canceled();
    if (frame.ioFailed()) return RunOutcome::ioFailed();
    if (!writeSection(frame, layout, i, kSection, scratch.get())) return RunOutcome::readFailed();
  }
  if (rest > 0 && !writeSection(frame, layout, sections, rest, scratch.get()))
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
