#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/convert.h"
#include "core/run_frame.h"
#include "support/recording_host.h"

namespace zam::test {

// A host, a frame and a request for one run in `folder`: the source and destination names, the
// target and the source's kind, and a clock that stands still. convert() (or run()) goes through
// the Convert command, as the window's button does; a test may change the request first.
struct Run {
  RecordingHost host;
  RunFrame frame{host};
  RunRequest request;

  explicit Run(const std::filesystem::path& folder, const std::string& source = "src",
               const std::string& dest = "dst", Target target = Target::Binary,
               SourceKind kind = SourceKind::None) {
    request.folder = folder;
    request.source = source;
    request.destination = dest;
    request.target = target;
    request.sourceKind = kind;
    frame.setClock([] { return 0.0; });
  }
  RunEnding convert() {
    zam::convert(frame, request);
    return frame.lastEnding();
  }
  RunEnding run() { return convert(); }
  // The text of the only message box of the run ("" when there was none or more than one).
  std::string onlyMessage() const {
    auto m = host.messages();
    return m.size() == 1 ? m[0].text : "";
  }
};

// A run of one converter by itself rather than through the Convert command:
// RunOf<kMotToBin>(folder).run().
template <const Converter& C>
struct RunOf : Run {
  using Run::Run;
  RunEnding run() {
    frame.takeRequest(request);
    frame.run(C);
    return frame.lastEnding();
  }
};

// The line that a reader's summary ends with: the sum of every byte of the image, fill included,
// in ten hexadecimal digits (Japanese).
inline std::string imageSumLine(const std::vector<uint8_t>& image) {
  unsigned long long sum = 0;
  for (uint8_t b : image) sum += b;
  char digits[24];
  std::snprintf(digits, sizeof digits, "%010llX", sum);
  return std::string("イメージ全体のサム(空き領域を含む): ") + digits;
}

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
