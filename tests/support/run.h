#pragma once

#include <filesystem>
#include <string>

#include "app/convert.h"
#include "core/run_frame.h"
#include "support/recording_host.h"

namespace zam::test {

// A host and a frame for one run in `folder`: the source and destination names, the target
// selected and the source's kind set, and a clock that stands still. convert() (or run()) goes
// through the Convert command, as the window's button does.
struct Run {
  RecordingHost host;
  RunFrame frame{host};

  explicit Run(const std::filesystem::path& folder, const std::string& source = "src",
               const std::string& dest = "dst", Target target = Target::Binary,
               SourceKind kind = SourceKind::None) {
    host.folder = folder;
    host.source = source;
    host.dest = dest;
    host.selected = target;
    frame.state().SourceKind = kind;
    frame.setClock([] { return 0.0; });
  }
  RunEnding convert() {
    Command5_Click(frame);
    return frame.lastEnding();
  }
  RunEnding run() { return convert(); }
  // The text of the only message box of the run ("" when there was none or more than one).
  std::string onlyMessage() const {
    auto m = host.messages();
    return m.size() == 1 ? m[0].text : "";
  }
};

// A run that calls one converter itself rather than going through the Convert command:
// RunOf<MotToBin>(folder).run().
template <void (*Converter)(RunFrame&)>
struct RunOf : Run {
  using Run::Run;
  RunEnding run() {
    Converter(frame);
    return frame.lastEnding();
  }
};

// The names the tests know these runs by.
using Harness = Run;
// A conversion of an Intel HEX source unless told otherwise.
struct ConvertRun : Run {
  ConvertRun(const std::filesystem::path& folder, const std::string& source,
             const std::string& dest, Target target = Target::Binary,
             SourceKind kind = SourceKind::IntelHex)
      : Run(folder, source, dest, target, kind) {}
};

}  // namespace zam::test
