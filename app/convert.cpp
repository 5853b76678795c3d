#include "app/convert.h"

#include "ihex/bin_to_hex.h"
#include "ihex/hex_to_bin.h"
#include "srec/bin_to_mot.h"
#include "srec/mot_to_bin.h"

namespace zam {

void Command5_Click(RunFrame& frame) {
  if (frame.running()) return;
  frame.setRunning(true);
  RunHost& host = frame.host();
  host.setCancelEnabled(true);
  host.setConvertEnabled(false);
  host.pumpEvents();
  // Each option is read when its turn comes, but one Convert starts one run only: an option
  // clicked during the run does not start a second converter after the first.
  const SourceKind kind = frame.state().SourceKind;
  if (host.targetSelected(Target::Binary)) {
    if (kind == SourceKind::IntelHex)
      HexToBin(frame);
    else if (kind == SourceKind::MotorolaS)
      MotToBin(frame);
  } else if (host.targetSelected(Target::IntelHex)) {
    BinToHex(frame);
  } else if (host.targetSelected(Target::MotorolaS)) {
    BinToMot(frame);
  }
  frame.setRunning(false);
}

}  // namespace zam
