// zamverter.exe: the window of the ROM writer source file converter on Windows.
#include <windows.h>

#include <commctrl.h>

#include "win32/font.h"
#include "win32/resource.h"

namespace {

constexpr wchar_t kMainClass[] = L"ZamverterMain";
constexpr double kClientWidthTwips = 3360;
constexpr double kClientHeightTwips = 3030;
constexpr DWORD kMainStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;

UINT dpiOf(HWND window) {
  using GetDpi = UINT(WINAPI*)(HWND);
  static const auto get = reinterpret_cast<GetDpi>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (get && window) return get(window);
  HDC dc = GetDC(nullptr);
  const UINT dpi = static_cast<UINT>(GetDeviceCaps(dc, LOGPIXELSY));
  ReleaseDC(nullptr, dc);
  return dpi;
}

// The window's outer size for a client area of the fixed size at the window's DPI.
SIZE outerSize(HWND window, UINT dpi, double scale) {
  RECT r{0, 0, zam::win32::twipsToPixels(kClientWidthTwips, dpi, scale),
         zam::win32::twipsToPixels(kClientHeightTwips, dpi, scale)};
  using Adjust = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto adjust = reinterpret_cast<Adjust>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
  const BOOL menu = window && GetMenu(window) ? TRUE : FALSE;
  if (adjust)
    adjust(&r, kMainStyle, menu, 0, dpi);
  else
    AdjustWindowRectEx(&r, kMainStyle, menu, 0);
  return {r.right - r.left, r.bottom - r.top};
}

LRESULT CALLBACK mainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES |
                                                     ICC_PROGRESS_CLASS | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = mainProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(ZAM_IDI_PROGRAM));
  wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(ZAM_IDI_PROGRAM),
                                             IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), 0));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kMainClass;
  RegisterClassExW(&wc);

  HWND window =
      CreateWindowExW(WS_EX_ACCEPTFILES, kMainClass, L"Zamverter", kMainStyle, CW_USEDEFAULT,
                      CW_USEDEFAULT, 100, 100, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  const UINT dpi = dpiOf(window);
  const LOGFONTW lf = zam::win32::uiLogFont(dpi);
  HFONT font = CreateFontIndirectW(&lf);
  const SIZE size = outerSize(window, dpi, zam::win32::roomScale(font, dpi));
  SetWindowPos(window, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
  ShowWindow(window, show);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  DeleteObject(font);
  return static_cast<int>(msg.wParam);
}
