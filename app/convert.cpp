#include "app/convert.h"

#include "ihex/bin_to_hex.h"
#include "ihex/hex_to_bin.h"
#include "srec/bin_to_mot.h"
#include "srec/mot_to_bin.h"

namespace zam {
namespace {

// The converter of a request; null for the Binary target without a text source.
const Converter* converterFor(const RunRequest& request) {
  switch (request.target) {
    case Target::Binary:
      if (request.sourceKind == SourceKind::IntelHex) return &kHexToBin;
      if (request.sourceKind == SourceKind::MotorolaS) return &kMotToBin;
      return nullptr;
    case Target::IntelHex:
      return &kBinToHex;
    case Target::MotorolaS:
      return &kBinToMot;
  }
  return nullptr;
}

}  // namespace

void convert(RunFrame& frame, const RunRequest& request) {
  if (frame.running()) return;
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
