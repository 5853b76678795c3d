// The parts of the Windows window that need no window: the registry store and the font choice.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>
#include <string>

#include "win32/font.h"
#include "win32/registry_store.h"

namespace zam::win32 {
namespace {

// A key of its own for each test program, removed before and after.
class RegistryStoreTest : public ::testing::Test {
 protected:
  const std::wstring key =
      L"Software\\ZAM\\ZAM-test-" + std::to_wstring(GetCurrentProcessId()) + L"\\Settings";
  void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, parent().c_str()); }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, parent().c_str()); }
  std::wstring parent() const { return key.substr(0, key.rfind(L'\\')); }

  void putRaw(const wchar_t* name, DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, type, data, size),
              ERROR_SUCCESS);
  }
  std::wstring raw(const wchar_t* name) {
    wchar_t data[256] = {};
    DWORD size = sizeof data;
    DWORD type = 0;
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_ANY, &type, data, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    return data;
  }
};

TEST_F(RegistryStoreTest, WritesStringValuesThatReadBack) {
  RegistryStore store(key);
  EXPECT_FALSE(store.read("MainLeft").has_value());  // nothing stored: not even the key
  ASSERT_TRUE(store.put("MainLeft", "1000"));
  ASSERT_TRUE(store.put("BaseAddress", "0x08000000"));
  ASSERT_TRUE(store.put("Note", "変換後ファイル名"));
  EXPECT_EQ(store.read("MainLeft"), "1000");
  EXPECT_EQ(store.read("mainleft"), "1000");  // the registry's names ignore case
  EXPECT_EQ(store.read("BaseAddress"), "0x08000000");
  EXPECT_EQ(store.read("Note"), "変換後ファイル名");
  EXPECT_FALSE(store.read("MainTop").has_value());
  // As QSettings stores a text: REG_SZ, UTF-16.
  EXPECT_EQ(raw(L"MainLeft"), L"1000");
  EXPECT_EQ(raw(L"Note"), L"変換後ファイル名");
  ASSERT_TRUE(store.put("MainLeft", ""));
  EXPECT_EQ(store.read("MainLeft"), "");
}

TEST_F(RegistryStoreTest, ReadsWhatQSettingsWouldRead) {
  RegistryStore store(key);
  const DWORD dword = static_cast<DWORD>(-15);
  putRaw(L"Dword", REG_DWORD, &dword, sizeof dword);
  const unsigned long long qword = 5000000000ULL;
  putRaw(L"Qword", REG_QWORD, &qword, sizeof qword);
  const BYTE binary[] = {1, 2, 3};
  putRaw(L"Binary", REG_BINARY, binary, sizeof binary);
  const wchar_t noNul[] = {L'1', L'2'};  // a string stored without its NUL
  putRaw(L"NoNul", REG_SZ, noNul, sizeof noNul);
  const wchar_t variant[] = L"@Variant(\\0\\0\\0\\x7f)";
  putRaw(L"Variant", REG_SZ, variant, sizeof variant);
  const wchar_t escaped[] = L"@@at";
  putRaw(L"Escaped", REG_SZ, escaped, sizeof escaped);
  EXPECT_EQ(store.read("Dword"), "-15");
  EXPECT_EQ(store.read("Qword"), "5000000000");
  EXPECT_FALSE(store.read("Binary").has_value());
  EXPECT_EQ(store.read("NoNul"), "12");
  EXPECT_FALSE(store.read("Variant").has_value());
  EXPECT_EQ(store.read("Escaped"), "@at");
  // A text that starts with '@' is written as QSettings writes it, and reads back.
  ASSERT_TRUE(store.put("At", "@home"));
  EXPECT_EQ(raw(L"At"), L"@@home");
  EXPECT_EQ(store.read("At"), "@home");
}

TEST(Font, JapaneseFontWherePresentElseTheSystemsMessageFont) {
  const bool japanese = hasFontFamily(L"ＭＳ Ｐゴシック");
  const LOGFONTW at96 = uiLogFont(96);
  const LOGFONTW at144 = uiLogFont(144);
  if (japanese) {
    EXPECT_STREQ(at96.lfFaceName, L"ＭＳ Ｐゴシック");
    EXPECT_EQ(at96.lfHeight, -13);  // 9.75 points at 96 dpi
    EXPECT_EQ(at144.lfHeight, -20);
    EXPECT_EQ(at96.lfCharSet, SHIFTJIS_CHARSET);
  } else {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    EXPECT_STREQ(at96.lfFaceName, metrics.lfMessageFont.lfFaceName);
    EXPECT_NEAR(std::abs(at144.lfHeight), std::abs(at96.lfHeight) * 1.5, 1.0);
  }
  EXPECT_FALSE(hasFontFamily(L"No Such Font Family Here"));
}

TEST(Font, TwipsFollowTheDpiAndTheFontsRoom) {
  EXPECT_EQ(twipsToPixels(3360, 96, 1.0), 224);
  EXPECT_EQ(twipsToPixels(3030, 96, 1.0), 202);
  EXPECT_EQ(twipsToPixels(3360, 144, 1.0), 336);
  EXPECT_EQ(twipsToPixels(3360, 96, 1.25), 280);
  const LOGFONTW lf = uiLogFont(96);
  HFONT font = CreateFontIndirectW(&lf);
  ASSERT_NE(font, nullptr);
  const double scale = roomScale(font, 96);
  EXPECT_GE(scale, 1.0);
  EXPECT_LT(scale, 2.0);
  DeleteObject(font);
  // A font half as large again needs half as much room again at the same dpi.
  LOGFONTW large = lf;
  large.lfHeight = lf.lfHeight * 2;
  HFONT big = CreateFontIndirectW(&large);
  EXPECT_GT(roomScale(big, 96), 1.5);
  DeleteObject(big);
}

}  // namespace
}  // namespace zam::win32
