#include "win32/font.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace zam::win32 {
namespace {

// The Japanese UI font of the window, MS PGothic, under its Japanese name (full-width "MS P",
// then "Gothic" in katakana) and its English one.
constexpr const wchar_t* kJapaneseFaces[] = {L"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF",
                                             L"MS PGothic"};
// Its size: 9.75 points, in hundredths.
constexpr int kPointsX100 = 975;

using SystemParametersForDpi = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);

int CALLBACK onFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

}  // namespace

bool hasFontFamily(const wchar_t* face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
  bool found = false;
  HDC dc = GetDC(nullptr);
  EnumFontFamiliesExW(dc, &wanted, onFamily, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, dc);
  return found;
}

LOGFONTW uiLogFont(UINT dpi) {
  for (const wchar_t* face : kJapaneseFaces) {
    if (!hasFontFamily(face)) continue;
    LOGFONTW font{};
    font.lfHeight = -MulDiv(kPointsX100, static_cast<int>(dpi), 7200);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = SHIFTJIS_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return font;
  }
  // The system's message font, at the DPI asked for (Windows 10 1607 and later; before that,
  // the system DPI's font scaled).
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  static const auto forDpi = reinterpret_cast<SystemParametersForDpi>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "SystemParametersInfoForDpi")));
  if (forDpi && forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi))
    return metrics.lfMessageFont;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  HDC dc = GetDC(nullptr);
  const int systemDpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  metrics.lfMessageFont.lfHeight =
      MulDiv(metrics.lfMessageFont.lfHeight, static_cast<int>(dpi), systemDpi);
  return metrics.lfMessageFont;
}

double roomScale(HFONT font, UINT dpi) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  // A full-width character (U+5909, the first of the Convert button's text).
  GetTextExtentPoint32W(dc, L"\u5909", 1, &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  const double reference = 13.0 * dpi / 96.0;
  return std::max(1.0, size.cx / reference);
}

int twipsToPixels(double twips, UINT dpi, double scale) {
  return static_cast<int>(std::lround(twips * dpi / 1440.0 * scale));
}

}  // namespace zam::win32
