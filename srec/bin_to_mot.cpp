#include "srec/bin_to_mot.h"

#include <memory>

#include "core/hex_codec.h"
#include "core/texts.h"

namespace zam {
namespace {

constexpr uint64_t kMaxSource = 16777215;  // a 24-bit address reaches no further
constexpr uint64_t kUnit = 4096;           // the source behind one progress step
constexpr size_t kUnitRecords = kUnit / 32;
constexpr size_t kFullLine = 78;  // "S224", 6 address digits, 64 data digits, checksum, CR LF

constexpr char kHeader[] = "S0130000436F6E766572746564206279205A414D3F\r\n";  // "Converted by ZAM"
constexpr char kTermination[] = "S804000000FB\r\n";

std::string tooBig(const std::string& name) {
  return name + text::kMotTooBig + "\r" + text::kMotTooBig2;
}

double progressMaximum(uint64_t length) { return static_cast<double>(length / kUnit + 1); }

const ConverterParams kParams = {
    .pumpAfterNames = true,
    .noInputExit = NoInputExit::FinSub,
    .summaryFirstLine = &text::kBinToMotDone,
    .sizeLabel = &text::kDataSize,
    .sizeFrom = SizeFrom::SourceRead,
    .textReader = false,
    .pumpInSummary = true,
    .maxSourceLength = kMaxSource,
    .sizeRefusal = tooBig,
    .progressMaximum = progressMaximum,
};

// One S2 record of n (1..32) bytes for block i (address 32 * i) with its line end; adds the
// bytes to byteSum.
char* dataRecord(char* p, uint32_t i, const uint8_t* data, unsigned n, unsigned& byteSum) {
  const uint8_t hi = static_cast<uint8_t>(i >> 11), mid = static_cast<uint8_t>(i >> 3),
                lo = static_cast<uint8_t>((i & 7) * 32);
  p[0] = 'S';
  p[1] = '2';
  putHex(p + 2, static_cast<uint8_t>(n + 4));
  putHex(p + 4, hi);
  putHex(p + 6, mid);
  putHex(p + 8, lo);
  unsigned sum = n == 32 ? encode32(p + 10, data) : encodeBytes(p + 10, data, n);
  byteSum += sum;
  putHex(p + 10 + 2 * n, static_cast<uint8_t>(~(n + 4 + hi + mid + lo + sum)));
  p[12 + 2 * n] = '\r';
  p[13 + 2 * n] = '\n';
  return p + 14 + 2 * n;
}

// Writes `records` full records from block `first` on (records of the same 4 KiB unit) and
// adds their bytes to SumLow. False when the source gave fewer bytes than its length promised.
bool writeFull(RunFrame& frame, uint32_t first, size_t records, uint8_t* scratch) {
  const uint8_t* data = frame.source().take(records * 32, scratch);
  if (!data) return false;
  char* start = frame.dest().reserve(records * kFullLine);
  char* p = start;
  unsigned byteSum = 0;
  for (size_t r = 0; r < records; ++r)
    p = dataRecord(p, first + static_cast<uint32_t>(r), data + r * 32, 32, byteSum);
  frame.dest().commit(static_cast<size_t>(p - start));
  frame.state().SumLow += byteSum;
  return true;
}

}  // namespace

void BinToMot(RunFrame& frame) {
  if (!frame.BeginRun(kParams)) return;
  const uint64_t length = frame.source().length();
  const uint32_t full = static_cast<uint32_t>(length / 32);
  const unsigned rest = static_cast<unsigned>(length % 32);
  uint8_t scratch[kUnit];

  frame.dest().write(kHeader, sizeof kHeader - 1);
  // The cancel request is tested before every full record, but it can only change inside the
  // event pump, which comes every 128 records; so the 128 records behind one poll point are
  // written as one piece.
  for (uint32_t i = 0; i < full; i += kUnitRecords) {
    if (frame.poll(static_cast<double>(i / kUnitRecords))) return;
    size_t records = full - i < kUnitRecords ? full - i : kUnitRecords;
    if (!writeFull(frame, i, records, scratch)) {
      frame.shortReadEnding();
      return;
    }
  }
  if (rest > 0) {
    const uint8_t* data = frame.source().take(rest, scratch);
    if (!data) {
      frame.shortReadEnding();
      return;
    }
    char* start = frame.dest().reserve(kFullLine);
    unsigned byteSum = 0;
    char* p = dataRecord(start, full, data, rest, byteSum);
    frame.dest().commit(static_cast<size_t>(p - start));
    frame.state().SumLow += byteSum;
  }
  frame.dest().write(kTermination, sizeof kTermination - 1);
  frame.successEnding();
}

}  // namespace zam
