/*
 * Measures text and converts design lengths at one DPI, and makes and fills the controls that are
 * laid out with them. A window builds a Metrics from dpiOf(), hands its font to makeControl() and
 * then places the controls by its lengths, since they start with no size. Font, room scale and
 * line height are fixed at construction, so a DPI change needs a new Metrics. Dialogs start from
 * emptyDialog() and get their real size from placeDialog().
 */
#include "win32/controls.h"

#include <commctrl.h>

#include <cmath>

#include "win32/font.h"
#include "win32/registry_store.h"
#include "win32/resource.h"

namespace zam::win32 {

UINT dpiOf(HWND window) {
  using GetDpi = UINT(WINAPI*)(HWND);
  // Looked up once at run time, because importing the function would keep the program from
  // starting where user32.dll lacks it.
  static const auto get = reinterpret_cast<GetDpi>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  UINT dpi = get && window ? get(window) : 0;
  if (dpi == 0) {
    HDC dc = GetDC(nullptr);
    dpi = static_cast<UINT>(GetDeviceCaps(dc, LOGPIXELSY));
    ReleaseDC(nullptr, dc);
  }
  return dpi;
}

Metrics::Metrics(UINT dpi) : dpi_(dpi) {
  const LOGFONTW lf = uiLogFont(dpi);
  font_ = CreateFontIndirectW(&lf);
  // The qualifier is needed: inside the class the plain name finds the member roomScale(), which
  // takes no arguments.
  scale_ = win32::roomScale(font_, dpi);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font_);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  lineHeight_ = tm.tmHeight;
}

// Controls keep using the font handle they were given, so they must have another font, or be gone,
// before this runs.
Metrics::~Metrics() {
  for (auto& [scale, font] : scaled_) DeleteObject(font);
  DeleteObject(font_);
}

// Scales are compared exactly, and each new one adds a font that lives as long as this object.
HFONT Metrics::scaled(double scale) {
  for (auto& [s, font] : scaled_)
    if (s == scale) return font;
  LOGFONTW lf{};
  GetObjectW(font_, sizeof lf, &lf);
  // The height is negative when it means character height, and scaling keeps the sign: -13 at 0.8
  // gives -10.
  lf.lfHeight = static_cast<LONG>(std::lround(lf.lfHeight * scale));
  HFONT font = CreateFontIndirectW(&lf);
  scaled_.emplace_back(scale, font);
  return font;
}

// 3360 twips at 96 DPI are 224 pixels, or 280 with a room scale of 1.25; y() leaves the scale out.
int Metrics::x(double twips) const { return twipsToPixels(twips, dpi_, scale_); }
int Metrics::y(double twips) const { return twipsToPixels(twips, dpi_, 1.0); }

SIZE Metrics::textSize(const std::wstring& text, HFONT font) const {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font ? font : font_);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size;
}

HWND makeControl(HWND parent, const wchar_t* cls, const std::wstring& text, DWORD style, int id,
                 HFONT font, DWORD exStyle) {
  HWND w = CreateWindowExW(exStyle, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                           parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
  if (w && font) SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return w;
}

std::wstring textOf(HWND window) {
  // One more than the length, for the terminating null that GetWindowTextW writes but does not
  // count; the resize drops it.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

void setText(HWND window, const std::wstring& text) {
  // Writing to an edit box sends EN_CHANGE, which the main window passes to its model, so an
  // unchanged text must not be written again.
  if (textOf(window) != text) SetWindowTextW(window, text.c_str());
}

std::wstring boxText(const std::string& utf8) {
  std::wstring in = widen(utf8), out;
  for (size_t i = 0; i < in.size(); ++i) {
    // Only a lone "\r" is expanded: "a\rb\r\nc" becomes "a\r\nb\r\nc", the existing pair staying
    // as it is.
    if (in[i] == L'\r' && (i + 1 >= in.size() || in[i + 1] != L'\n')) {
      out += L"\r\n";
    } else {
      out += in[i];
    }
  }
  return out;
}

void showBox(HWND owner, const std::string& text, Icon icon, const std::string& title) {
  MessageBoxW(owner, boxText(text).c_str(), widen(title).c_str(),
              MB_OK | (icon == Icon::Error ? MB_ICONERROR : MB_ICONINFORMATION));
}

const DLGTEMPLATE* emptyDialog() {
  // DLGTEMPLATE, then the menu, the class and the title, each an empty WORD; DWORD-aligned.
  struct Template {
    DLGTEMPLATE head;
    WORD menu, cls, title;
  };
  // Static, because callers get a pointer into it.
  alignas(4) static const Template t = {
      {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, WS_EX_DLGMODALFRAME, 0, 0, 0, 100, 50},
      0,
      0,
      0};
  return &t.head;
}

void placeDialog(HWND dialog, int clientWidth, int clientHeight, int offset) {
  // The adjusted rectangle starts at negative coordinates, so the outer size is the difference of
  // its edges.
  RECT frame{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(dialog, GWL_EXSTYLE)));
  RECT owner{};
  GetWindowRect(GetWindow(dialog, GW_OWNER), &owner);
  SetWindowPos(dialog, nullptr, owner.left + offset, owner.top + offset, frame.right - frame.left,
               frame.bottom - frame.top, SWP_NOZORDER);
}

// Loaded without LR_SHARED, so each call makes a new icon that belongs to the caller.
HICON programIcon(int size) {
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(ZAM_IDI_PROGRAM),
                                       IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

HWND makeTooltips(HWND owner) {
  HWND tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                              WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  // Wide enough for a line of the settings' hover text; "\n" starts a new line.
  SendMessageW(tips, TTM_SETMAXTIPWIDTH, 0, 600);
  return tips;
}

void setTooltip(HWND tooltips, HWND control, const std::wstring& text) {
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = GetParent(control);
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  // A tool is identified by its hwnd and uId, so this removes the control's earlier text; without
  // one it does nothing.
  SendMessageW(tooltips, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  if (text.empty()) return;
  std::wstring copy = text;
  tool.lpszText = copy.data();
  SendMessageW(tooltips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

}  // namespace zam::win32
