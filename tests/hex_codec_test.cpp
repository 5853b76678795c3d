#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "core/hex_codec.h"
#include "core/source_digits.h"
#include "support/files.h"

namespace zam {
namespace {

TEST(Mhex, GivesTwoUpperCaseDigits) {
  const std::pair<int, const char*> cases[] = {{0, "00"},  {9, "09"},   {10, "0A"}, {15, "0F"},
                                               {16, "10"}, {160, "A0"}, {255, "FF"}};
  for (auto [v, text] : cases) EXPECT_EQ(hexPairText(static_cast<uint8_t>(v)), text) << v;
}

TEST(Encode, SimdAndTableAgreeForEveryByteValue) {
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  for (int block = 0; block < 8; ++block) {
    char fast[64], slow[64];
    unsigned s1 = encode32(fast, all.data() + block * 32);
    unsigned s2 = encodeBytes(slow, all.data() + block * 32, 32);
    EXPECT_EQ(std::string(fast, 64), std::string(slow, 64));
    EXPECT_EQ(s1, s2);
  }
}

// x86-64 always has SSE2; a build that lost the guard would fall back to the tables unnoticed.
TEST(Encode, RunsOnSse2OnX86_64) {
#if defined(__x86_64__) || defined(_M_X64) || defined(_M_AMD64)
  EXPECT_TRUE(kSimdCodec);
#else
  GTEST_SKIP() << "not an x86-64 build";
#endif
}

// readHexByte on a file holding `text`: the byte, or -1 for a failure.
int bGetOn(const std::string& text) {
  test::TempFolder dir;
  test::writeFile(dir / "f", text);
  SourceSlot src;
  EXPECT_TRUE(src.open(dir / "f"));
  uint8_t b = 0x55;
  bool ok = readHexByte(src, b);
  if (!ok) {
    EXPECT_EQ(b, 0);
    EXPECT_FALSE(src.isOpen()) << "a failed readHexByte closes the source";
  }
  return ok ? b : -1;
}

TEST(BGet, ReadsHexDigitsOfEitherCaseAndRefusesAllElse) {
  const std::pair<const char*, int> cases[] = {
      {"00", 0},
      {"7F", 127},
      {"FF", 255},
      {"ff", 255},
      {"0a", 10},
      {"a0", 160},
      {"Ab", 171},
      {"G0", -1},
      {"0G", -1},
      {"1:", -1},
      {":1", -1},
      {"0 ", -1},
      {"\r\n", -1},
      {"0g", -1},
      {"@0", -1},
      {"0", -1},
      {"", -1},
      {"\xff"
       "0",
       -1},
  };
  for (auto [text, want] : cases) EXPECT_EQ(bGetOn(text), want) << '"' << text << '"';
}

TEST(BGet, EveryCallAfterAFailureFails) {
  test::TempFolder dir;
  test::writeFile(dir / "f", "0Z0000");
  SourceSlot src;
  ASSERT_TRUE(src.open(dir / "f"));
  uint8_t b;
  EXPECT_FALSE(readHexByte(src, b));
  EXPECT_FALSE(readHexByte(src, b));
}

// Records of any length go through the run encoder: every length from none to beyond two of its
// 32-byte steps, each byte value among them, digits and sum as one byte at a time gives them.
TEST(EncodeHexRun, MatchesOneByteAtATime) {
  const std::vector<uint8_t> bytes = test::randomBytes(300, 11);
  for (size_t n = 0; n <= 100; ++n) {
    SCOPED_TRACE(n);
    for (size_t start : {size_t{0}, size_t{1}, size_t{200}}) {
      std::string want;
      unsigned wantSum = 0;
      for (size_t k = 0; k < n; ++k) {
        want += hexPairText(bytes[start + k]);
        wantSum += bytes[start + k];
      }
      std::string got(2 * n + 8, '#');
      EXPECT_EQ(encodeHexRun(got.data(), bytes.data() + start, n), wantSum);
      EXPECT_EQ(got, want + std::string(8, '#')) << "nothing written beyond the digits";
    }
  }
}

// The readers' fast path decodes a whole record of a common shape at once: every character at
// every place of the record gives what the digit table gives, anything that is no digit fails
// the record (the lead on its own as well), the text past the record is never looked at, and
// no byte outside the data's place is written.
template <unsigned kLead, unsigned kData>
void checkFixedRecord() {
  using Record = FixedRecord<kLead, kData>;
  SCOPED_TRACE("lead " + std::to_string(kLead) + ", data " + std::to_string(kData));
  const unsigned chars = 2 * Record::kBytes;
  std::string good;
  for (unsigned k = 0; k < Record::kBytes; ++k)
    good += hexPairText(static_cast<uint8_t>(k * 53 + 7));
  // Past the record: a line end and text that is no digit, as far as the decoder reads.
  std::string tail = "\r\n:G";
  while (good.size() + tail.size() < Record::kTextRead) tail += "z\xff";
  for (int c = 0; c < 256; ++c) {
    for (unsigned at = 0; at < chars; ++at) {
      std::string s = good;
      s[at] = static_cast<char>(c);
      s += tail;
      const auto* text = reinterpret_cast<const uint8_t*>(s.data());
      uint8_t want[Record::kBytes];
      bool valid = true;
      for (unsigned k = 0; k < Record::kBytes; ++k) {
        int hi = hexDigit(s[2 * k] & 0xFF), lo = hexDigit(s[2 * k + 1] & 0xFF);
        valid &= hi >= 0 && lo >= 0;
        want[k] = static_cast<uint8_t>((hi & 15) * 16 + (lo & 15));
      }
      const bool leadValid = valid || at >= 2 * kLead;
      Record r(text);
      ASSERT_EQ(r.leadValid(), leadValid) << "character " << c << " at " << at;
      for (unsigned k = 0; leadValid && k < kLead; ++k)
        ASSERT_EQ(r.lead(k), want[k]) << "character " << c << " at " << at;
      uint8_t out[kData + 32];
      std::fill(std::begin(out), std::end(out), 0xA5);
      unsigned data = 0;
      uint8_t check = 0;
      ASSERT_EQ(r.finish(out + 16, data, check), valid) << "character " << c << " at " << at;
      for (unsigned k = 0; k < 16; ++k) {
        ASSERT_EQ(out[k], 0xA5) << "written before the data";
        ASSERT_EQ(out[16 + kData + k], 0xA5) << "written after the data";
      }
      if (!valid) continue;
      unsigned wantData = 0;
      for (unsigned k = 0; k < kData; ++k) {
        ASSERT_EQ(out[16 + k], want[kLead + k]) << "data byte " << k;
        wantData += want[kLead + k];
      }
      ASSERT_EQ(data, wantData);
      ASSERT_EQ(check, want[kLead + kData]);
      unsigned leadSum = 0;
      for (unsigned k = 0; k < kLead; ++k) leadSum += want[k];
      ASSERT_EQ(r.leadSum(), leadSum);
    }
  }
}

TEST(FixedRecord, AgreesWithTheDigitTableForEveryCharacterAtEveryPlace) {
  checkFixedRecord<4, 16>();  // Intel HEX, 16 and 32 data bytes
  checkFixedRecord<4, 32>();
  checkFixedRecord<3, 16>();  // Motorola S1, S2 and S3
  checkFixedRecord<3, 32>();
  checkFixedRecord<5, 16>();
  checkFixedRecord<5, 32>();
}

}  // namespace
}  // namespace zam
