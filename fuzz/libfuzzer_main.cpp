// The libFuzzer entry of one fuzz target; ZAM_FUZZ_TARGET names its function in targets.h.
#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return zam::fuzz::ZAM_FUZZ_TARGET(data, size);
}
