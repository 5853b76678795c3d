#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/hex_codec.h"

namespace {

std::vector<uint8_t> randomBytes(size_t n) {
  std::mt19937 rng(1);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// The writers' inner loop: 32 bytes to 64 digits and their sum.
void BM_Encode32(benchmark::State& state) {
  auto in = randomBytes(1 << 16);
  std::vector<char> out(2 * in.size());
  for (auto _ : state) {
    unsigned sum = 0;
    for (size_t i = 0; i < in.size(); i += 32) sum += zam::encode32(out.data() + 2 * i, &in[i]);
    benchmark::DoNotOptimize(sum);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_Encode32);

// The readers' inner loop: the digits of a 32-byte record back to bytes.
void BM_DecodeHexBytes(benchmark::State& state) {
  auto raw = randomBytes(1 << 16);
  std::vector<uint8_t> text(2 * raw.size());
  for (size_t i = 0; i < raw.size(); ++i)
    zam::putHex(reinterpret_cast<char*>(&text[2 * i]), raw[i]);
  std::vector<uint8_t> out(raw.size());
  for (auto _ : state) {
    unsigned sum = 0;
    bool ok = true;
    for (size_t i = 0; i < raw.size(); i += 32)
      ok &= zam::decodeHexBytes(&text[2 * i], &out[i], 32, sum);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * raw.size()));
}
BENCHMARK(BM_DecodeHexBytes);

}  // namespace
