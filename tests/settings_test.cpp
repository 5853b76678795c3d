// The settings' values as the user types them, and which conversion takes which setting.
#include <gtest/gtest.h>

#include <string>

#include "core/settings.h"

namespace zam {
namespace {

// The returned words are the ones the tables below expect for a refused text, so a change here
// must be made in their rows too. The switch has no default label, which lets a compiler that
// checks switches over enumerations point out an enumerator added later.
const char* errorName(ValueError e) {
  switch (e) {
    case ValueError::None:
      return "ok";
    case ValueError::Malformed:
      return "malformed";
    case ValueError::OutOfRange:
      return "out of range";
    case ValueError::NotAligned:
      return "not aligned";
  }
  // Reached only by a value that is none of the enumerators above; a function returning a pointer
  // must not run off its end.
  return "?";
}

// What a parse makes of a text: "ok <value>" or the error's name.
template <class T, class Parse>
std::string parsed(Parse parse, const std::string& text) {
  // T has to be named by the caller, as it appears in no argument, and it must be the type that
  // the parser stores its result in.
  T value{};
  ValueError e = parse(text, value);
  // On an error the value is ignored, so a row checks the kind of error and not what the parser
  // left behind.
  if (e != ValueError::None) return errorName(e);
  // The cast prints all four result types as unsigned numbers: a fill of 0xFF gives "ok 255", and
  // a negative length would show up as a huge number.
  return "ok " + std::to_string(static_cast<uint64_t>(value));
}

TEST(Settings, ValuesAsTheUserTypesThem) {
  struct Row {
    const char* what;
    const char* text;
    // A base is a multiple of 0x10000 up to 0xFFFF0000. Range goes before alignment: 0x100000001
    // is neither in range nor aligned and must give "out of range", while 0xFFFF8000 still fits 32
    // bits and gives "not aligned".
    const char* base;
    // From 1 byte to 4 GiB inclusive, and the one column where K and M are accepted: 32K is 32 *
    // 1024 = 32768. The limit holds after multiplying, so 4096M passes and 4097M does not.
    const char* romSize;
    const char* fill;
    // From 1 to 255 for either output format; the tighter limit of one format is the business of
    // settingFits, tested at the end.
    const char* recordLength;
  };
  // Some rows guard against habits of the usual library conversions: "0010" is decimal 10 and not
  // octal 8, signs and blanks are refused, and a number too big for 64 bits is out of range
  // instead of wrapping round.
  const Row rows[] = {
      {"zero", "0", "ok 0", "out of range", "ok 0", "out of range"},
      {"decimal", "16", "not aligned", "ok 16", "ok 16", "ok 16"},
      {"hexadecimal", "0x10", "not aligned", "ok 16", "ok 16", "ok 16"},
      {"upper-case prefix and digits", "0XFF", "not aligned", "ok 255", "ok 255", "ok 255"},
      {"lower-case digits", "0xff", "not aligned", "ok 255", "ok 255", "ok 255"},
      {"leading zeros", "0010", "not aligned", "ok 10", "ok 10", "ok 10"},
      {"one above a byte", "256", "not aligned", "ok 256", "out of range", "out of range"},
      {"the record length's top", "255", "not aligned", "ok 255", "ok 255", "ok 255"},
      {"the first base step", "0x10000", "ok 65536", "ok 65536", "out of range", "out of range"},
      {"a base in decimal", "65536", "ok 65536", "ok 65536", "out of range", "out of range"},
      {"STM32 flash", "0x08000000", "ok 134217728", "ok 134217728", "out of range", "out of range"},
      {"the top base", "0xFFFF0000", "ok 4294901760", "ok 4294901760", "out of range",
       "out of range"},
      {"above the top base", "0xFFFF8000", "not aligned", "ok 4294934528", "out of range",
       "out of range"},
      {"4 GiB", "0x100000000", "out of range", "ok 4294967296", "out of range", "out of range"},
      {"past 4 GiB", "0x100000001", "out of range", "out of range", "out of range", "out of range"},
      {"far too long", "99999999999999999999999", "out of range", "out of range", "out of range",
       "out of range"},
      {"kibibytes", "32K", "malformed", "ok 32768", "malformed", "malformed"},
      {"lower-case k", "32k", "malformed", "ok 32768", "malformed", "malformed"},
      {"mebibytes", "2M", "malformed", "ok 2097152", "malformed", "malformed"},
      {"lower-case m", "2m", "malformed", "ok 2097152", "malformed", "malformed"},
      {"hexadecimal kibibytes", "0x20K", "malformed", "ok 32768", "malformed", "malformed"},
      {"4096M", "4096M", "malformed", "ok 4294967296", "malformed", "malformed"},
      {"4097M", "4097M", "malformed", "out of range", "malformed", "malformed"},
      {"0K", "0K", "malformed", "out of range", "malformed", "malformed"},
      {"a unit alone", "K", "malformed", "malformed", "malformed", "malformed"},
      {"a unit it does not know", "1G", "malformed", "malformed", "malformed", "malformed"},
      {"two units", "1KK", "malformed", "malformed", "malformed", "malformed"},
      {"empty", "", "malformed", "malformed", "malformed", "malformed"},
      {"prefix alone", "0x", "malformed", "malformed", "malformed", "malformed"},
      {"a hex digit without the prefix", "1F", "malformed", "malformed", "malformed", "malformed"},
      {"a digit beyond F", "0x1G", "malformed", "malformed", "malformed", "malformed"},
      {"a sign", "-1", "malformed", "malformed", "malformed", "malformed"},
      {"a plus", "+1", "malformed", "malformed", "malformed", "malformed"},
      {"a blank before", " 1", "malformed", "malformed", "malformed", "malformed"},
      {"a blank after", "1 ", "malformed", "malformed", "malformed", "malformed"},
      {"a fraction", "1.5", "malformed", "malformed", "malformed", "malformed"},
      {"full-width digits", "\xEF\xBC\x91", "malformed", "malformed", "malformed", "malformed"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(parsed<uint32_t>(parseBase, row.text), row.base);
    EXPECT_EQ(parsed<uint64_t>(parseRomSize, row.text), row.romSize);
    EXPECT_EQ(parsed<uint8_t>(parseFill, row.text), row.fill);
    EXPECT_EQ(parsed<int>(parseRecordLength, row.text), row.recordLength);
  }
}

TEST(Settings, TextsReadBackToTheirValues) {
  EXPECT_EQ(baseText(0), "0x00000000");
  EXPECT_EQ(baseText(0x08000000), "0x08000000");
  EXPECT_EQ(baseText(0xFFFF0000), "0xFFFF0000");
  EXPECT_EQ(fillText(0), "0x00");
  EXPECT_EQ(fillText(0xFF), "0xFF");
  // The text uses the largest unit that divides the size without a rest: 1048576 + 1024 is no
  // whole number of M but is 1025K, and 1536 is 1.5K and so stays in bytes. 4 GiB is written
  // 4096M, since the parser knows no G.
  const std::pair<uint64_t, const char*> sizes[] = {
      {0, ""},
      {1, "1"},
      {1000, "1000"},
      {1024, "1K"},
      {32768, "32K"},
      {1536, "1536"},
      {1048576, "1M"},
      {1048576 + 1024, "1025K"},
      {3 << 20, "3M"},
      {k4GiB, "4096M"},
      {k4GiB - 65536, "4194240K"},
  };
  for (const auto& [size, text] : sizes) {
    SCOPED_TRACE(text);
    EXPECT_EQ(romSizeText(size), text);
    uint64_t back = 0;
    // Size 0 has the empty text, which parseRomSize refuses as malformed, so it cannot make the
    // round trip.
    if (size != 0) {
      EXPECT_EQ(parseRomSize(text, back), ValueError::None);
      EXPECT_EQ(back, size);
    }
  }
}

TEST(Settings, DefaultsAndWhatDiffersFromThem) {
  ConversionSettings s;
  EXPECT_TRUE(s.isDefault());
  EXPECT_TRUE(changedSettings(s).empty());
  EXPECT_EQ(s.fill, 0xFF);
  EXPECT_EQ(s.recordLength, 32);
  s.fill = 0;
  s.allRecords = true;
  s.linear = true;
  EXPECT_FALSE(s.isDefault());
  // The list has a fixed order, not that of the assignments: fill was set first here but comes
  // after AllRecords.
  EXPECT_EQ(changedSettings(s),
            (std::vector<Setting>{Setting::AllRecords, Setting::Fill, Setting::Linear}));
  // A setting given its default value again is no change.
  s = {};
  // Both assignments repeat the default, so this fails if a setting counts as changed merely
  // because it was assigned.
  s.recordLength = 32;
  s.base = 0;
  EXPECT_TRUE(s.isDefault());
  s.romSize = 32768;
  s.base = 0x10000;
  s.recordLength = 16;
  EXPECT_EQ(changedSettings(s),
            (std::vector<Setting>{Setting::Base, Setting::RomSize, Setting::RecordLength}));
}

TEST(Settings, EachConversionTakesItsOwnSettings) {
  using S = Setting;
  using F = SourceFormat;
  using T = Target;
  struct Row {
    const char* conversion;
    F source;
    T target;
    // Must be listed in the order of kSettings, because the vectors are compared element by
    // element.
    std::vector<S> applying;
  };
  const Row rows[] = {
      {"binary to Intel HEX", F::Binary, T::IntelHex, {S::Base, S::RecordLength, S::Linear}},
      {"binary to Motorola S", F::Binary, T::MotorolaS, {S::Base, S::RecordLength}},
      {"Intel HEX to binary",
       F::IntelHex,
       T::Binary,
       {S::AllRecords, S::Base, S::RomSize, S::Fill}},
      {"Motorola S to binary",
       F::MotorolaS,
       T::Binary,
       {S::AllRecords, S::Base, S::RomSize, S::Fill}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.conversion);
    std::vector<S> applying;
    // Walking all of kSettings also catches a setting that applies where it should not, which
    // looking up just the expected ones would miss.
    for (S s : kSettings)
      if (settingApplies(s, row.source, row.target)) applying.push_back(s);
    EXPECT_EQ(applying, row.applying);
  }
}

TEST(Settings, ValuesThatOneFormatCannotTake) {
  struct Row {
    const char* what;
    SourceFormat source;
    Target target;
    // The whole set is passed because one setting's fit can depend on another: whether a ROM size
    // fits depends on the base it starts from.
    ConversionSettings settings;
    Setting setting;
    bool fits;
  };
  // Starts from the defaults and applies one change, so a row states only what matters to it and
  // the base is 0 unless set.
  auto with = [](auto change) {
    ConversionSettings s;
    change(s);
    return s;
  };
  using F = SourceFormat;
  using T = Target;
  // The Motorola S limit of 250 agrees with its count byte, which holds at most 255 and also
  // covers the address and checksum: 255 - 4 - 1 = 250 with a four-byte address.
  const Row rows[] = {
      {"255 bytes a record, Intel HEX", F::Binary, T::IntelHex,
       with([](auto& s) { s.recordLength = 255; }), Setting::RecordLength, true},
      {"250 bytes a record, Motorola S", F::Binary, T::MotorolaS,
       with([](auto& s) { s.recordLength = 250; }), Setting::RecordLength, true},
      {"251 bytes a record, Motorola S", F::Binary, T::MotorolaS,
       with([](auto& s) { s.recordLength = 251; }), Setting::RecordLength, false},
      {"no bytes a record", F::Binary, T::IntelHex, with([](auto& s) { s.recordLength = 0; }),
       Setting::RecordLength, false},
      {"16M of Motorola S", F::MotorolaS, T::Binary, with([](auto& s) { s.romSize = k16MiB; }),
       Setting::RomSize, true},
      {"16M and 1K of Motorola S", F::MotorolaS, T::Binary,
       with([](auto& s) { s.romSize = k16MiB + 1024; }), Setting::RomSize, false},
      {"16M of Motorola S ending at the top", F::MotorolaS, T::Binary, with([](auto& s) {
         // 0xFF000000 + 0x1000000 is exactly 0x100000000: an image may end at 4 GiB, as its last
         // byte is then at 0xFFFFFFFF.
         s.base = 0xFF000000;
         s.romSize = k16MiB;
       }),
       Setting::RomSize, true},
      {"16M of Motorola S reaching past the top", F::MotorolaS, T::Binary, with([](auto& s) {
         // One base step higher, the same size ends at 0x100010000, 64 KiB past the top, and is
         // refused although 16M alone is allowed.
         s.base = 0xFF010000;
         s.romSize = k16MiB;
       }),
       Setting::RomSize, false},
      {"4G of Intel HEX", F::IntelHex, T::Binary, with([](auto& s) { s.romSize = k4GiB; }),
       Setting::RomSize, true},
      {"4G of Intel HEX from a base", F::IntelHex, T::Binary, with([](auto& s) {
         // 4 GiB fits only from base 0; from here it would end 0x08000000 bytes past the top.
         s.base = 0x08000000;
         s.romSize = k4GiB;
       }),
       Setting::RomSize, false},
      {"Intel HEX up to the top from a base", F::IntelHex, T::Binary, with([](auto& s) {
         s.base = 0x08000000;
         // The largest size that this base leaves room for, 0xF8000000 bytes, ending exactly at
         // the top.
         s.romSize = k4GiB - 0x08000000;
       }),
       Setting::RomSize, true},
      {"the automatic size from the top base", F::IntelHex, T::Binary,
       with([](auto& s) { s.base = 0xFFFF0000; }), Setting::RomSize, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(settingFits(row.setting, row.settings, row.source, row.target), row.fits);
  }
}

}  // namespace
}  // namespace zam
