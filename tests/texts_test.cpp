// The catalog of texts in its two languages, and how the locale chooses one.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/language.h"
#include "core/texts.h"
#include "support/files.h"
#include "support/japanese.h"
#include "support/run.h"
#include "window/texts.h"

namespace zam {
namespace {

using test::hasJapanese;

// The next test trusts hasJapanese to judge the English forms, so the helper is checked first.
// Half-width kana, full-width punctuation and a circled digit count as Japanese, and so do two
// bytes of an unfinished three-byte UTF-8 character.
TEST(Texts, TheJapaneseCheckFindsJapanese) {
  const std::pair<const char*, bool> cases[] = {
      {"変換", true},     {"．", true},        {"，", true},
      {"ﾊﾞｰｼﾞｮﾝ", true},  {"②", true},         {"ー", true},
      {"－", true},       {"\xE3\x81", true},  {"Data size: ", false},
      {"record ", false}, {"Finish!!", false}, {"", false},
  };
  for (const auto& [text, japanese] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(hasJapanese(text), japanese);
  }
}

// Both catalogs: the core's (the run's boxes) and the window's (its controls, menus, dialogs).
TEST(Texts, EveryTextHasAnEnglishFormWithoutJapanese) {
  // One set serves both catalogs, so a name found in the core's and again in the window's fails
  // too.
  std::set<std::string> names;
  std::vector<text::Entry> entries(std::begin(text::kCatalog), std::end(text::kCatalog));
  entries.insert(entries.end(), std::begin(window::text::kCatalog),
                 std::end(window::text::kCatalog));
  for (const text::Entry& e : entries) {
    SCOPED_TRACE(e.name);
    EXPECT_TRUE(names.insert(e.name).second);
    // Fatal, unlike the checks around it: the lines below build a std::string from this pointer,
    // which is undefined for null.
    ASSERT_NE(e.english, nullptr);
    EXPECT_STRNE(e.english, "");
    EXPECT_FALSE(hasJapanese(e.english)) << e.english;
    // A form ends where the Japanese one ends: a blank before what follows, or none.
    const std::string ja = e.japanese, en = e.english;
    // An empty Japanese form has no last character to compare, and back() on an empty string is
    // undefined.
    if (!ja.empty()) {
      EXPECT_EQ(ja.back() == ' ', en.back() == ' ') << en;
    }
    // An access key in one form is one in the other.
    EXPECT_EQ(ja.find('&') != std::string::npos, en.find('&') != std::string::npos) << en;
  }
  // With a count of 0 the loop over the window's texts in TheWindowsLanguageSwitchesBothCatalogs
  // would pass without checking anything.
  EXPECT_GT(window::text::kTextCount, 0u);
}

// Every name follows the chosen language, also through an address kept from before the choice.
TEST(Texts, SetLanguageSwitchesEveryName) {
  // The language is state shared by the whole process. This holds only while Japanese is the
  // initial choice and the tests that switch to English switch back.
  EXPECT_EQ(text::language(), Language::Japanese);
  EXPECT_STREQ(text::kNoInputFile, "入力ファイルがありません");
  // The address of the pointer, not of its characters: reading *kept after a switch gives the new
  // text, where a copied pointer would still lead to the old one.
  const char* const* kept = &text::kBinToHexDone;
  text::setLanguage(Language::English);
  EXPECT_EQ(text::language(), Language::English);
  EXPECT_STREQ(text::kNoInputFile, "The source file does not exist.");
  EXPECT_STREQ(*kept, "Bin to HEX conversion finished.");
  // Also holds the order: entry i of the current texts has to come from entry i of the catalog.
  for (size_t i = 0; i < text::kTextCount; ++i)
    EXPECT_STREQ(text::detail::current[i], text::kCatalog[i].english) << text::kCatalog[i].name;
  // Proves that the switch works in both directions and leaves the language as later tests expect
  // it.
  text::setLanguage(Language::Japanese);
  EXPECT_STREQ(*kept, "Bin to HEX 変換終了．");
  for (size_t i = 0; i < text::kTextCount; ++i)
    EXPECT_STREQ(text::detail::current[i], text::kCatalog[i].japanese) << text::kCatalog[i].name;
}

// The window's language is chosen with the core's: one call switches both catalogs.
TEST(Texts, TheWindowsLanguageSwitchesBothCatalogs) {
  EXPECT_STREQ(window::text::kConvert, "変換");
  window::text::setLanguage(Language::English);
  EXPECT_EQ(text::language(), Language::English);
  EXPECT_STREQ(window::text::kConvert, "Convert");
  // The core's text is read after a call to the window's setLanguage alone, which shows that the
  // call reaches the core.
  EXPECT_STREQ(text::kNoInputFile, "The source file does not exist.");
  for (size_t i = 0; i < window::text::kTextCount; ++i)
    EXPECT_STREQ(window::text::detail::current[i], window::text::kCatalog[i].english)
        << window::text::kCatalog[i].name;
  // Going back through the window's function restores the core's language too, so no second call
  // is needed here.
  window::text::setLanguage(Language::Japanese);
  EXPECT_STREQ(window::text::kConvert, "変換");
  EXPECT_STREQ(text::kNoInputFile, "入力ファイルがありません");
}

// The four values are passed in directly, so the test neither reads nor changes the environment of
// its own process.
TEST(Language, ChosenFromTheLocaleVariables) {
  struct Case {
    // In these four fields null means that the variable is unset and "" that it is set but empty.
    // Both are passed over: with LC_ALL "" and LC_MESSAGES "ja_JP.UTF-8", the latter decides,
    // although LANG is English.
    const char* language;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    Language expected;
  };
  const Language ja = Language::Japanese, en = Language::English;
  // Japanese is the answer for whatever is not English, so "de_DE.UTF-8" gives it too. The code
  // must be exactly "en" in either case, followed by nothing or a separator: "EN_us" matches,
  // "eng" does not. A value of "C" decides as well and is not skipped: LC_ALL "C" gives Japanese
  // over an English LANG.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, nullptr, ja},
      {"", "", "", "", ja},
      {nullptr, nullptr, nullptr, "C", ja},
      {nullptr, nullptr, nullptr, "POSIX", ja},
      {nullptr, nullptr, nullptr, "C.UTF-8", ja},
      {nullptr, nullptr, nullptr, "ja_JP.UTF-8", ja},
      {nullptr, nullptr, nullptr, "en", en},
      {nullptr, nullptr, nullptr, "en_US.UTF-8", en},
      {nullptr, nullptr, nullptr, "en_GB", en},
      {nullptr, nullptr, nullptr, "en_IE@euro", en},
      {nullptr, nullptr, nullptr, "en@quot", en},
      {nullptr, nullptr, nullptr, "en-US", en},
      {nullptr, nullptr, nullptr, "en_US.UTF-8@euro", en},
      {nullptr, nullptr, nullptr, "ja_JP.eucJP", ja},
      {nullptr, nullptr, nullptr, "EN_us", en},
      {nullptr, nullptr, nullptr, "de_DE.UTF-8", ja},
      {nullptr, nullptr, nullptr, "eng", ja},
      {nullptr, nullptr, nullptr, "fr_CA", ja},
      // LANGUAGE's first entry decides, before everything else.
      {"ja", nullptr, nullptr, "en_US.UTF-8", ja},
      {"ja:en", "en_US.UTF-8", "en_US.UTF-8", "en_US.UTF-8", ja},
      {"en_GB:ja", nullptr, nullptr, "ja_JP.UTF-8", en},
      {"fr:en", nullptr, nullptr, "en_US.UTF-8", ja},
      {"", nullptr, nullptr, "en_US.UTF-8", en},
      // Then LC_ALL, LC_MESSAGES and LANG, in that order.
      {nullptr, "C", "en_US.UTF-8", "en_US.UTF-8", ja},
      {nullptr, "en_US.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", en},
      {nullptr, nullptr, "en_GB.UTF-8", "ja_JP.UTF-8", en},
      {nullptr, "", "ja_JP.UTF-8", "en_US.UTF-8", ja},
      {nullptr, nullptr, "", "en_US.UTF-8", en},
  };
  // Keeps unset and empty apart in the trace, and avoids building a std::string from null.
  auto show = [](const char* v) { return v ? '"' + std::string(v) + '"' : std::string("unset"); };
  for (const Case& c : cases) {
    SCOPED_TRACE("LANGUAGE=" + show(c.language) + " LC_ALL=" + show(c.lcAll) +
                 " LC_MESSAGES=" + show(c.lcMessages) + " LANG=" + show(c.lang));
    EXPECT_EQ(languageOf({c.language, c.lcAll, c.lcMessages, c.lang}), c.expected);
  }
}

// Runs in English: the boxes give the same facts, in the same order and number formats.
class EnglishRun : public ::testing::Test {
 protected:
  void SetUp() override { text::setLanguage(Language::English); }
  // Runs even when a fatal assertion has ended the test body, so the tests that start in Japanese
  // are not disturbed.
  void TearDown() override { text::setLanguage(Language::Japanese); }
  test::TempFolder dir_;
};

TEST_F(EnglishRun, BoxesOfEveryEnding) {
  struct Case {
    const char* name;
    const char* source;
    std::string bytes;
    Target target;
    const char* title;
    const char* message;
  };
  // The sums are ten hexadecimal digits: 1234 bytes of 01 add up to 1234, or 4D2. One data byte of
  // 01 gives an output of 65,536 bytes but a sum of 1, so the filling adds nothing. In the
  // checksum case the second record's bytes add up to 04, which calls for FC, not FF. The record
  // type case has a correct checksum, so that only its type 03 can be refused.
  const Case cases[] = {
      {"empty binary", "empty.bin", "", Target::IntelHex, "Finish!!",
       "Bin to HEX conversion finished.\rData size: 0 bytes\rConversion time: 0:00:00\r"
       "Total sum: 0000000000"},
      {"binary to Motorola S", "rom.bin", std::string(1234, '\x01'), Target::MotorolaS, "Finish!!",
       "Bin to Mot conversion finished.\rData size: 1,234 bytes\rConversion time: 0:00:00\r"
       "Total sum: 00000004D2"},
      {"Intel HEX", "rom.hex", ":0100000001FE\r\n:00000001FF\r\n", Target::Binary, "Finish!!",
       "HEX to Bin conversion finished.\rOutput data size: 65,536 bytes\r"
       "Conversion time: 0:00:00\rTotal sum: 0000000001"},
      {"Motorola S", "rom.mot", "S104000001FA\r\nS9030000FC\r\n", Target::Binary, "Finish!!",
       "MOT to Bin conversion finished.\rOutput data size: 65,536 bytes\r"
       "Conversion time: 0:00:00\rTotal sum: 0000000001"},
      {"missing source", "gone.bin", "", Target::IntelHex, "Error",
       "The source file does not exist."},
      {"checksum", "bad.hex", ":0100000001FE\r\n:0100010002FF\r\n", Target::Binary, "Error",
       "bad.hex record 2: checksum error.\rConversion aborted."},
      {"record type", "bad.hex", ":0100000001FE\r\n:00000003FD\r\n", Target::Binary, "Error",
       "bad.hex record 2: invalid record type.\rConversion aborted."},
      {"no end record", "open.hex", ":0100000001FE\r\n", Target::Binary, "Error",
       "open.hex has no end record.\rThe file cannot be converted."},
      {"S3 beyond 16 MB", "high.mot", "S30801000000017500\r\nS9030000FC\r\n", Target::Binary,
       "Error",
       "high.mot record 1: the S3 record gives an address beyond 16 MB.\r"
       "ZAM cannot convert files of 16 MB or more."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Decided by the name, not by empty bytes: "empty.bin" has none either, but must exist to be
    // converted.
    if (std::string(c.source) != "gone.bin") test::writeFile(dir_ / c.source, c.bytes);
    // A new harness for each case, so the boxes counted below come from this run alone.
    test::Harness h(dir_.path(), c.source, "out.dat", c.target);
    // Binary sources get the Intel HEX kind as well; their expected titles and texts follow from
    // the target.
    h.request.sourceKind =
        std::string(c.source).ends_with(".mot") ? SourceKind::MotorolaS : SourceKind::IntelHex;
    h.convert();
    const auto boxes = h.host.messages();
    // Fatal, because boxes[0] is read next. It also holds the rule that a run ends with exactly
    // one box, whether it succeeds or fails.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, c.title);
    EXPECT_EQ(boxes[0].text, c.message);
  }
}

}  // namespace
}  // namespace zam
