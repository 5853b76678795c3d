#pragma once

#include <filesystem>
#include <string>

#include "app/convert.h"
#include "core/run_frame.h"
#include "support/recording_host.h"

namespace zam::test {

// A host and a frame for one test, with the work folder and the source and destination names
// set.
struct Harness {
  RecordingHost host;
  RunFrame frame{host};

  Harness(const std::filesystem::path& folder, const std::string& source, const std::string& dest,
          Target target) {
    host.folder = folder;
    host.source = source;
    host.dest = dest;
    host.selected = target;
    frame.setClock([] { return 0.0; });
  }
  void convert() { Command5_Click(frame); }
  // The text of the only message box of the run ("" when there was none or more than one).
  std::string onlyMessage() const {
    auto m = host.messages();
    return m.size() == 1 ? m[0].text : "";
  }
};

}  // namespace zam::test
