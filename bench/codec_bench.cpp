/*
 * Times the hex codec's hot loops on fixed pseudo-random data: encoding blocks, decoding digits
 * and decoding whole records. Each benchmark builds its input before the timed loop and passes its
 * results to DoNotOptimize, since nothing else reads them.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "core/hex_codec.h"

namespace {

std::vector<uint8_t> randomBytes(size_t n) {
  // The fixed seed gives the same bytes on each run, so timings can be compared.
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
    // ok gathers with &=, which does not short-circuit, so each block is decoded whatever came
    // before.
    bool ok = true;
    for (size_t i = 0; i < raw.size(); i += 32)
      ok &= zam::decodeHexBytes(&text[2 * i], &out[i], 32, sum);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * raw.size()));
}
BENCHMARK(BM_DecodeHexBytes);

// The readers' fast path: whole Intel HEX records of 16 and 32 data bytes (lead, data and
// checksum, as FixedRecord decodes them), one after the other as a file holds them with CR LF.
template <unsigned kData>
void BM_FixedRecord(benchmark::State& state) {
  using Record = zam::FixedRecord<4, kData>;
  const size_t records = 4096;
  auto raw = randomBytes(records * kData);
  std::string text;
  for (size_t r = 0; r < records; ++r) {
    uint8_t rec[4 + kData + 1] = {static_cast<uint8_t>(kData), static_cast<uint8_t>(r >> 8),
                                  static_cast<uint8_t>(r), 0};
    unsigned sum = kData + (r >> 8 & 0xFF) + (r & 0xFF);
    for (unsigned k = 0; k < kData; ++k) sum += rec[4 + k] = raw[r * kData + k];
    // Makes the record's bytes sum to 0 modulo 256: a sum of 0x35 gives 0xCB.
    rec[4 + kData] = static_cast<uint8_t>(-sum);
    text += ':';
    for (uint8_t b : rec) text += zam::hexPairText(b);
    text += "\r\n";
  }
  // A Record may read kTextRead characters from its start, which for the last one can pass its own
  // line; the padding keeps that inside the string.
  text.append(Record::kTextRead, '\n');
  // The 13 are the colon, 8 lead digits, 2 checksum digits and CR LF, so 16 data bytes make a line
  // of 45.
  const size_t line = 13 + 2 * kData;
  std::vector<uint8_t> out(kData);
  for (auto _ : state) {
    unsigned total = 0;
    bool ok = true;
    for (size_t r = 0; r < records; ++r) {
      Record rec(reinterpret_cast<const uint8_t*>(text.data()) + r * line + 1);
      unsigned data = 0;
      uint8_t check = 0;
      ok &= rec.leadValid() && rec.finish(out.data(), data, check);
      total += data + check + rec.leadSum();
    }
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(total);
  }
  // Counts the text's characters, where the two benchmarks above count binary bytes, so the rates
  // are not directly comparable.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * records * line));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * records));
}
BENCHMARK(BM_FixedRecord<16>);
BENCHMARK(BM_FixedRecord<32>);

}  // namespace
