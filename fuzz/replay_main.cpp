// Runs every file of a saved corpus through a fuzz target, without libFuzzer, so that the corpus
// is checked by every build:  zam_fuzz_replay TARGET FILE-OR-FOLDER...
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "core/os/file_system.h"
#include "fuzz/targets.h"
#include "support/memory_limit.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  zam::test::limitMemory();
  if (argc < 3) {
    std::fprintf(
        stderr,
        "usage: zam_fuzz_replay hex_to_bin|mot_to_bin|detect|round_trip FILE-OR-FOLDER...\n");
    return 2;
  }
  zam::fuzz::TargetFn target = zam::fuzz::findTarget(argv[1]);
  if (!target) {
    std::fprintf(stderr, "zam_fuzz_replay: no target %s\n", argv[1]);
    return 2;
  }
  std::vector<fs::path> inputs;
  for (int i = 2; i < argc; ++i) {
    fs::path p = fs::absolute(argv[i]);
    std::error_code ec;
    if (fs::is_directory(p, ec)) {
      for (const auto& e : fs::directory_iterator(p))
        if (e.is_regular_file()) inputs.push_back(e.path());
    } else if (fs::is_regular_file(p, ec)) {
      inputs.push_back(p);
    } else {
      std::fprintf(stderr, "zam_fuzz_replay: %s is no file or folder\n", argv[i]);
      return 2;
    }
  }
  if (inputs.empty()) {
    std::fprintf(stderr, "zam_fuzz_replay: no inputs\n");
    return 2;
  }
  std::sort(inputs.begin(), inputs.end());
  for (const auto& p : inputs) {
    // Named first, so that a violation's report says which input it was.
    std::fprintf(stderr, "%s\n", zam::os::utf8(p.filename()).c_str());
    std::ifstream f(p, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)),
                               std::istreambuf_iterator<char>());
    target(bytes.data(), bytes.size());
  }
  std::printf("%zu inputs of %s passed\n", inputs.size(), argv[1]);
  return 0;
}
