/*
 * Picks the converter for a request and runs it on the frame, either to write output (convert) or
 * to feed an ImageSink (look). Both entry points hold the frame's running flag for the length of
 * the run and refuse to start when it is set; lookWithin leaves the flag alone, so a run already
 * going can call it. Binary sources are walked by forEachBlock, which ties together polling, the
 * byte sum and refilling.
 */
#include "app/convert.h"

#include <algorithm>
#include <cstdint>

#include "core/naming.h"
#include "core/settings.h"
#include "core/texts.h"

#include "ihex/bin_to_hex.h"
#include "ihex/hex_to_bin.h"
#include "srec/bin_to_mot.h"
#include "srec/mot_to_bin.h"

namespace zam {
namespace {

// The reader of a text source's kind; null for None.
const Converter* readerOf(SourceKind kind) {
  if (kind == SourceKind::IntelHex) return &kHexToBin;
  if (kind == SourceKind::MotorolaS) return &kMotToBin;
  return nullptr;
}

// The converter of a request; null for the Binary target without a text source.
const Converter* converterFor(const RunRequest& request) {
  switch (request.target) {
    case Target::Binary:
      return readerOf(request.sourceKind);
    case Target::IntelHex:
      return &kBinToHex;
    case Target::MotorolaS:
      return &kBinToMot;
  }
  return nullptr;
}

// A binary source in a look: its bytes to the sink from the request's address on, a block at a
// time, with a poll point for each.
RunOutcome binaryLook(RunFrame& frame) {
  SourceSlot& src = frame.source();
  ImageSink& sink = *frame.sink();
  const RunRequest& request = frame.request();
  const ConversionSettings& s = request.settings;
  // Both a start and a cursor: the checks below see the first address, then the lambda advances it
  // with each block.
  uint64_t at = request.address.value_or(s.base);
  const uint64_t length = src.length();
  // Placed where the readers' 4 GiB space holds it, and inside an image placed by a base or cut
  // by a ROM size.
  const std::string placed = frame.sourceLookupName() + "@" + baseText(static_cast<uint32_t>(at));
  // The end is exclusive, so a source whose last byte is at 0xFFFFFFFF still passes.
  if (at + length > k4GiB)
    return RunOutcome::failed(frame.sourceLookupName() + text::kAtBaseAddress +
                              baseText(static_cast<uint32_t>(at)) + text::kGoesBeyond4G + "\r" +
                              text::kAbort);
  // This check goes ahead of the ROM size one, whose unsigned subtraction of the base could wrap
  // for a lower address. An empty source places no byte and skips both.
  if (length > 0 && at < s.base)
    return RunOutcome::failed(placed + text::kLiesBelowBase + "\r" + text::kAbort);
  if (length > 0 && s.romSize != 0 && at + length - s.base > s.romSize)
    return RunOutcome::failed(placed + text::kGoesPastRomSize + "\r" + text::kAbort);
  const RunOutcome outcome = forEachBlock(frame, [&](const uint8_t* p, size_t n) {
    sink.data(at, p, n);
    at += n;
  });
  if (outcome.kind == RunOutcome::Kind::Done) sink.imageSize(src.position());
  return outcome;
}

const Converter kBinaryLook = {
    .params = {.kind = ConverterKind::Writer,
               .summaryFirstLine = &text::kBinToHexDone,
               .maxSourceLength = UINT64_MAX,
               .sizeRefusal = nullptr,
               .progressMaximum = blocksProgressMaximum},
    .work = binaryLook,
};

}  // namespace

RunOutcome forEachBlock(RunFrame& frame, const std::function<void(const uint8_t*, size_t)>& take) {
  SourceSlot& src = frame.source();
  for (;;) {
    if (auto o = frame.poll(static_cast<double>(src.position() / 65536))) return *o;
    // A false refill can also mean a read error, which the check after the loop tells from the end
    // of the source.
    if (src.cursor() == src.limit() && !src.refill()) break;
    const uint8_t* p = src.cursor();
    // The cap keeps polls frequent on a large buffer: 3 MiB in hand take three rounds.
    const size_t n = std::min<size_t>(static_cast<size_t>(src.limit() - p), size_t{1} << 20);
    uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum += p[i];
    frame.state().sumLow += static_cast<int64_t>(sum);
    take(p, n);
    src.advanceTo(p + n);
  }
  if (src.error() != 0) return RunOutcome::readFailed();
  return RunOutcome::done();
}

// Uses the same whole 64 KiB steps as the poll's position, so 200000 bytes give 3 both as the
// maximum and as the position at the end.
double blocksProgressMaximum(uint64_t length) { return static_cast<double>(length / 65536); }

RunOutcome lookWithin(RunFrame& frame, const RunRequest& request, SourceFormat format,
                      ImageSink& sink) {
  const Converter* reader =
      format == SourceFormat::Binary ? &kBinaryLook : readerOf(sourceKindOf(format));
  // binaryLook takes its address and settings from the frame, so the request must be in place
  // before the look starts.
  frame.takeRequest(request);
  return frame.look(*reader, sink);
}

RunOutcome look(RunFrame& frame, const RunRequest& request, SourceFormat format, ImageSink& sink) {
  if (frame.running()) return RunOutcome::failed("");
  frame.setRunning(true);
  RunOutcome outcome = lookWithin(frame, request, format, sink);
  frame.setRunning(false);
  return outcome;
}

void convert(RunFrame& frame, const RunRequest& request) {
  if (frame.running()) return;
  // Set before events are pumped, so a Convert that they trigger returns at once.
  frame.setRunning(true);
  frame.takeRequest(request);
  RunHost& host = frame.host();
  host.setCancelEnabled(true);
  host.setConvertEnabled(false);
  host.pumpEvents();
  if (const Converter* converter = converterFor(frame.request())) frame.run(*converter);
  frame.setRunning(false);
}

}  // namespace zam
