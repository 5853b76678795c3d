#include "ihex/bin_to_hex.h"

#include <memory>

#include "core/hex_codec.h"
#include "core/texts.h"

namespace zam {
namespace {

constexpr uint64_t kSection = 65536;
constexpr uint64_t kMaxSource = uint64_t{1} << 32;  // type-04 values reach 0xFFFF

std::string tooBig(const std::string& name) {
  return name + text::kHexTooBig + "\r" + text::kHexTooBig2;
}

double progressMaximum(uint64_t length) { return static_cast<double>(length / kSection + 1); }

const ConverterParams kParams = {
    .pumpAfterNames = true,
    .noInputExit = NoInputExit::FinSub,
    .summaryFirstLine = &text::kBinToHexDone,
    .sizeLabel = &text::kDataSize,
    .sizeFrom = SizeFrom::SourceRead,
    .textReader = false,
    .pumpInSummary = true,
    .maxSourceLength = kMaxSource,
    .sizeRefusal = tooBig,
    .progressMaximum = progressMaximum,
};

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

// One data record of n (1..32) bytes at address a * 32 of its section; returns the byte sum.
char* dataRecord(char* p, unsigned a, const uint8_t* data, unsigned n, unsigned& byteSum) {
  uint8_t hi = static_cast<uint8_t>(a >> 3), lo = static_cast<uint8_t>((a & 7) * 32);
  p[0] = ':';
  putHex(p + 1, static_cast<uint8_t>(n));
  putHex(p + 3, hi);
  putHex(p + 5, lo);
  p[7] = '0';
  p[8] = '0';
  unsigned sum = n == 32 ? encode32(p + 9, data) : encodeBytes(p + 9, data, n);
  byteSum += sum;
  putHex(p + 9 + 2 * n, static_cast<uint8_t>(-(n + hi + lo + sum)));
  p[11 + 2 * n] = '\r';
  p[12 + 2 * n] = '\n';
  return p + 13 + 2 * n;
}

// Writes one section of `length` bytes (the whole 64 KiB, or the rest R) to slot 2: its segment
// record, then its data records. False when the source gave fewer bytes than it should.
bool writeSection(RunFrame& frame, unsigned section, size_t length, uint8_t* scratch) {
  const uint8_t* data = frame.source().take(length, scratch);
  if (!data) return false;
  constexpr size_t kMaxText = 17 + 2048 * 77;
  char* start = frame.dest().reserve(kMaxText);
  char* p = addressRecord(start, 0x02, static_cast<uint8_t>(section * 16), 0);
  unsigned byteSum = 0;
  size_t full = length / 32;
  for (unsigned a = 0; a < full; ++a) p = dataRecord(p, a, data + a * 32, 32, byteSum);
  if (unsigned r = length % 32)
    p = dataRecord(p, static_cast<unsigned>(full), data + full * 32, r, byteSum);
  frame.dest().commit(static_cast<size_t>(p - start));
  frame.state().SumLow += byteSum;
  return true;
}

void linearRecord(RunFrame& frame, uint64_t i) {
  char* start = frame.dest().reserve(17);
  char* p = addressRecord(start, 0x04, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i));
  frame.dest().commit(static_cast<size_t>(p - start));
}

}  // namespace

void BinToHex(RunFrame& frame) {
  if (!frame.BeginRun(kParams)) return;
  RunHost& host = frame.host();
  const uint64_t length = frame.source().length();
  const uint64_t sections = length / kSection;
  const size_t rest = static_cast<size_t>(length % kSection);
  const bool linear = length / 1048576 > 0;
  auto scratch = std::make_unique<uint8_t[]>(kSection);

  for (uint64_t i = 0;; ++i) {
    host.setProgressValue(static_cast<double>(i));
    host.pumpEvents();
    if (i == sections) break;
    frame.FoldSum();
    if (frame.IsCancelRequested()) {
      frame.cancelEnding();
      return;
    }
    if (frame.ioFailed()) {
      frame.ioFailEnding();
      return;
    }
    if (i % 16 == 0 && linear) linearRecord(frame, i);
    if (!writeSection(frame, static_cast<unsigned>(i % 16), kSection, scratch.get())) {
      frame.shortReadEnding();
      return;
    }
  }
  if (rest > 0) {
    if (sections % 16 == 0 && linear) linearRecord(frame, sections);
    if (!writeSection(frame, static_cast<unsigned>(sections % 16), rest, scratch.get())) {
      frame.shortReadEnding();
      return;
    }
  }
  frame.dest().write(":00000001FF\r\n", 13);
  frame.successEnding();
}

}  // namespace zam
