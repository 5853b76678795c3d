#include "srec/bin_to_mot.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/hex_codec.h"
#include "core/records.h"
#include "core/settings.h"
#include "core/texts.h"

namespace zam {
namespace {

// A 24-bit address reaches no further; with a base the source stays as small, which is what the
// reader takes from its base.
constexpr uint64_t kMaxSource = 16777215;
constexpr uint64_t kUnit = 4096;  // the source behind one progress step
// The longest line of a record of n data bytes: "S3", the count, 8 address digits, the data's
// digits, the checksum, CR LF.
constexpr size_t lineLength(unsigned n) { return 16 + 2 * size_t{n}; }

constexpr char kHeader[] = "S0130000436F6E766572746564206279205A414D3F\r\n";  // "Converted by ZAM"

std::string tooBig(const std::string& name) {
  return name + text::kLargerThan16M + "\r" + text::kNoMotFrom16M;
}

double progressMaximum(uint64_t length) { return static_cast<double>(length / kUnit + 1); }

// One data record of n (1..250) bytes at the address with its line end: S2 with a 24-bit address,
// or S3 with a 32-bit one. Adds the bytes to byteSum.
// The inner loop of the writer: kept inline in its callers.
template <bool S3>
[[gnu::always_inline]] inline char* dataRecord(char* p, uint32_t address, const uint8_t* data,
                                               unsigned n, unsigned& byteSum) {
  constexpr unsigned kAddress = motorolaAddressBytes(S3 ? '3' : '2');
  const unsigned count = n + kAddress + 1;  // the address, the data and the checksum
  p[0] = 'S';
  p[1] = S3 ? '3' : '2';
  putHex(p + 2, static_cast<uint8_t>(count));
  unsigned sum = count;
  char* q = p + 4;
  if constexpr (S3) {
    const uint8_t top = static_cast<uint8_t>(address >> 24);
    putHex(q, top);
    sum += top;
    q += 2;
  }
  const uint8_t hi = static_cast<uint8_t>(address >> 16), mid = static_cast<uint8_t>(address >> 8),
                lo = static_cast<uint8_t>(address);
  putHex(q, hi);
  putHex(q + 2, mid);
  putHex(q + 4, lo);
  sum += hi + mid + lo;
  q += 6;
  unsigned bytes = n == 32 ? encode32(q, data) : encodeHexRun(q, data, n);
  byteSum += bytes;
  putHex(q + 2 * n, static_cast<uint8_t>(~(sum + bytes)));
  q[2 * n + 2] = '\r';
  q[2 * n + 3] = '\n';
  return q + 2 * n + 4;
}

// The termination record: S8 after S2 records, S7 after S3 records, its address the base (the
// image's first address, where objcopy puts the start address of the same image): S804000000FB
// without a base.
void terminationRecord(DestSlot& dest, uint32_t base, bool s3) {
  const unsigned addressBytes = s3 ? 4 : 3;
  char line[16];
  line[0] = 'S';
  line[1] = s3 ? '7' : '8';
  putHex(line + 2, static_cast<uint8_t>(addressBytes + 1));
  unsigned sum = addressBytes + 1;
  for (unsigned i = 0; i < addressBytes; ++i) {
    const uint8_t b = static_cast<uint8_t>(base >> (8 * (addressBytes - 1 - i)));
    putHex(line + 4 + 2 * i, b);
    sum += b;
  }
  char* p = line + 4 + 2 * addressBytes;
  putHex(p, static_cast<uint8_t>(~sum));
  p[2] = '\r';
  p[3] = '\n';
  dest.write(line, static_cast<size_t>(p + 4 - line));
}

// Writes `records` full records of n bytes, the first at the address `first` (the records behind
// one poll point), and adds their bytes to the sum. False when the source gave fewer bytes than
// its length promised.
template <bool S3>
bool writeFull(RunFrame& frame, uint64_t first, size_t records, unsigned n, uint8_t* scratch) {
  const uint8_t* data = frame.source().take(records * n, scratch);
  if (!data) return false;
  char* start = frame.dest().reserve(records * lineLength(n));
  char* p = start;
  unsigned byteSum = 0;
  for (size_t r = 0; r < records; ++r)
    p = dataRecord<S3>(p, static_cast<uint32_t>(first + r * n), data + r * n, n, byteSum);
  frame.dest().commit(static_cast<size_t>(p - start));
  frame.state().sumLow += byteSum;
  return true;
}

// The refusals of the settings, before anything is written: a record length the format cannot
// hold, a source that placed at the base reaches past the top of 4 GiB. Empty when the run may
// go on.
std::string refusal(RunFrame& frame, uint64_t length) {
  const ConversionSettings& s = frame.settings();
  if (!settingFits(Setting::RecordLength, s, SourceFormat::Binary, Target::MotorolaS))
    return std::to_string(s.recordLength) + text::kMotRecordLength + "\r" + text::kMotRecordLengths;
  if (s.base + length > k4GiB)
    return frame.sourceLookupName() + text::kAtBaseAddress + baseText(s.base) +
           text::kGoesBeyond4G + "\r" + text::kNoMotBeyond4G;
  return "";
}

// The records of `length` bytes of the source from `base` on, in records of n bytes, the last of
// which holds the rest; `done` bytes of the source came before them. The outcome that ends the
// run, or none.
std::optional<RunOutcome> writeRange(RunFrame& frame, uint64_t base, uint64_t length, unsigned n,
                                     bool s3, uint64_t done) {
  const uint64_t full = length / n;
  const unsigned rest = static_cast<unsigned>(length % n);
  // The records behind one poll point: 4 KiB of source (128 records of 32 bytes), or as many
  // whole records as fit in it.
  const size_t unitRecords = kUnit / n;
  uint8_t scratch[kUnit];
  // The cancel request is tested before every full record, but it can only change inside the
  // event pump, which comes once per unit; so the records behind one poll point are written as
  // one piece.
  for (uint64_t i = 0; i < full; i += unitRecords) {
    if (auto end = frame.poll(static_cast<double>((done + i * n) / kUnit))) return *end;
    size_t records = full - i < unitRecords ? static_cast<size_t>(full - i) : unitRecords;
    const uint64_t address = base + i * n;
    if (!(s3 ? writeFull<true>(frame, address, records, n, scratch)
             : writeFull<false>(frame, address, records, n, scratch)))
      return RunOutcome::readFailed();
  }
  if (rest > 0) {
    const uint8_t* data = frame.source().take(rest, scratch);
    if (!data) return RunOutcome::readFailed();
    char* start = frame.dest().reserve(lineLength(rest));
    unsigned byteSum = 0;
    const uint32_t address = static_cast<uint32_t>(base + full * n);
    char* p = s3 ? dataRecord<true>(start, address, data, rest, byteSum)
                 : dataRecord<false>(start, address, data, rest, byteSum);
    frame.dest().commit(static_cast<size_t>(p - start));
    frame.state().sumLow += byteSum;
  }
  return std::nullopt;
}

RunOutcome binToMot(RunFrame& frame) {
  const uint64_t length = frame.source().length();
  if (std::string why = refusal(frame, length); !why.empty()) return RunOutcome::failed(why);
  const ConversionSettings& s = frame.settings();
  const unsigned n = static_cast<unsigned>(s.recordLength);
  // The source from the base, or an image run's ranges at their addresses.
  std::vector<Range> ranges = frame.layout();
  if (ranges.empty()) ranges.push_back({s.base, s.base + length});
  // S2 records while every address fits 24 bits, else S3 records throughout, ended by S7; an
  // empty source goes by its base.
  const uint64_t last = ranges.back().end > ranges.back().start ? ranges.back().end - 1 : s.base;
  const bool s3 = last >= k16MiB;

  frame.dest().write(kHeader, sizeof kHeader - 1);
  uint64_t done = 0;
  for (const Range& r : ranges) {
    if (auto end = writeRange(frame, r.start, r.length(), n, s3, done)) return *end;
    done += r.length();
  }
  terminationRecord(frame.dest(), s.base, s3);
  return RunOutcome::done();
}

}  // namespace

const Converter kBinToMot = {
    .params = {.kind = ConverterKind::Writer,
               .summaryFirstLine = &text::kBinToMotDone,
               .maxSourceLength = kMaxSource,
               .sizeRefusal = tooBig,
               .progressMaximum = progressMaximum},
    .work = binToMot,
};

}  // namespace zam
