/*
 * Shows the modeless About dialog, made from an empty template and filled with controls in code.
 * Creating the window sends WM_INITDIALOG to procedure, which ties the object to the window and
 * calls build to make, measure and place the controls. Each way of closing goes through
 * DestroyWindow and ends in WM_NCDESTROY, where window_ is cleared and closed_ is called. A null
 * window_ therefore means that the window is gone, and close() and the destructor go by it.
 */
#include "win32/about_window.h"

#include <commctrl.h>

#include <algorithm>

#include "win32/registry_store.h"

namespace zam::win32 {
namespace {

// Numbered from 100 to stay clear of IDOK (1) and IDCANCEL (2), which arrive in the same
// WM_COMMAND.
enum : int {
  kIcon = 100,
  kTitle,
  kVersion,
  kDescription,
  kFormatsLabel,
  kFormats,
  kSeparator,
  kDisclaimer,
};

// The icon's light grey.
constexpr COLORREF kIconGrey = RGB(0xC0, 0xC0, 0xC0);
// The title's font, against the window's.
constexpr double kTitleScale = 1.6;

}  // namespace

AboutWindow::AboutWindow(HWND owner, const window::AboutTexts& texts, std::function<void()> closed)
    : texts_(texts), closed_(std::move(closed)) {
  // WM_INITDIALOG arrives before the creating call returns, so the texts, the callback and this
  // brush must be in place first.
  grey_ = CreateSolidBrush(kIconGrey);
  window_ = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), emptyDialog(), owner, procedure,
                                       reinterpret_cast<LPARAM>(this));
}

AboutWindow::~AboutWindow() {
  if (window_) {
    // Emptied first, or WM_NCDESTROY would call back while the object is being destroyed.
    closed_ = nullptr;
    DestroyWindow(window_);
  }
  // Freed after the window, whose picture control uses the icon and the brush until it is
  // destroyed.
  if (icon_) DestroyIcon(icon_);
  DeleteObject(grey_);
}

void AboutWindow::close() {
  if (window_) DestroyWindow(window_);
}

void AboutWindow::build() {
  // The DPI is asked of the window, so the metrics can be made only once it exists.
  metrics_ = std::make_unique<Metrics>(dpiOf(window_));
  Metrics& m = *metrics_;
  SetWindowTextW(window_, widen(texts_.caption).c_str());
  // 32 pixels at 96 DPI; at 144 DPI it is 32 * 144 / 96 = 48.
  const int iconSize = MulDiv(32, static_cast<int>(m.dpi()), 96);
  icon_ = programIcon(iconSize);
  SendMessageW(window_, WM_SETICON, ICON_SMALL,
               reinterpret_cast<LPARAM>(programIcon(GetSystemMetrics(SM_CXSMICON))));
  HFONT font = m.font();
  // SS_CENTERIMAGE keeps the control from shrinking to the icon, so that the grey square can stand
  // out around it.
  HWND picture = makeControl(window_, WC_STATICW, L"", SS_ICON | SS_CENTERIMAGE, kIcon, nullptr);
  SendMessageW(picture, STM_SETICON, reinterpret_cast<WPARAM>(icon_), 0);
  makeControl(window_, WC_STATICW, widen(texts_.title), SS_NOPREFIX, kTitle, m.scaled(kTitleScale));
  makeControl(window_, WC_STATICW, widen(texts_.version), SS_NOPREFIX, kVersion, font);
  makeControl(window_, WC_STATICW, widen(texts_.description), SS_NOPREFIX, kDescription, font);
  makeControl(window_, WC_STATICW, widen(texts_.formatsLabel), SS_NOPREFIX, kFormatsLabel, font);
  makeControl(window_, WC_STATICW, widen(texts_.formats), SS_NOPREFIX, kFormats, font);
  makeControl(window_, WC_STATICW, L"", SS_ETCHEDHORZ, kSeparator, nullptr);
  makeControl(window_, WC_STATICW, widen(texts_.disclaimer), SS_NOPREFIX, kDisclaimer, font);
  // Both the default and the cancel button: Enter and Esc press it.
  makeControl(window_, WC_BUTTONW, widen(texts_.ok), BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, font);

  // Each text at its design place; one that its font needs higher moves those below it down.
  int extra = 0;
  // The design height is a minimum, so extra never falls. A text that needs 60 pixels more than
  // its design height adds 60 to extra, and whatever is placed later lies 60 lower; the calls must
  // therefore run from top to bottom.
  auto place = [&](int id, double left, double top, double width, double height) {
    HWND w = GetDlgItem(window_, id);
    const std::wstring t = textOf(w);
    int h = m.y(height);
    if (!t.empty()) {
      HDC dc = GetDC(w);
      // A fresh DC holds the system font; without the control's own font the measured height would
      // be wrong.
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0)));
      RECT r{0, 0, m.x(width), 0};
      // DT_CALCRECT draws nothing: it keeps the width and sets the bottom to the height of the
      // wrapped text. DT_NOPREFIX matches the controls' SS_NOPREFIX, so an ampersand counts as a
      // character.
      DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &r,
                DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
      SelectObject(dc, old);
      ReleaseDC(w, dc);
      h = std::max(h, static_cast<int>(r.bottom));
    }
    MoveWindow(w, m.x(left), m.y(top) + extra, m.x(width), h, TRUE);
    extra += h - m.y(height);
  };
  // The height goes through m.x as well, which keeps the picture square.
  MoveWindow(picture, m.x(240), m.y(240), m.x(540), m.x(540), TRUE);
  place(kTitle, 1050, 240, 3885, 480);
  place(kVersion, 1050, 780, 3885, 225);
  place(kDescription, 1050, 1125, 3885, 450);
  place(kFormatsLabel, 1080, 1800, 4575, 255);
  place(kFormats, 1080, 2040, 4455, 255);
  MoveWindow(GetDlgItem(window_, kSeparator), m.x(225), m.y(2430) + extra, m.x(5225), 2, TRUE);
  // The button stands beside the disclaimer, not below it, so it takes the shift from before the
  // disclaimer adds its own growth.
  const int footTop = extra;
  place(kDisclaimer, 255, 2625, 3870, 585);
  MoveWindow(GetDlgItem(window_, IDOK), m.x(4365), m.y(2760) + footTop, m.x(1140),
             std::max(m.y(345), m.lineHeight() + 8), TRUE);

  // Beside the main window's top-left corner.
  placeDialog(window_, m.x(5655), m.y(3300) + extra, m.y(480));
  ShowWindow(window_, SW_SHOW);
  SetFocus(GetDlgItem(window_, IDOK));
}

INT_PTR CALLBACK AboutWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<AboutWindow*>(lParam);
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    self->window_ = window;
    self->build();
    return FALSE;  // the focus is set
  }
  auto* self = reinterpret_cast<AboutWindow*>(GetWindowLongPtrW(window, DWLP_USER));
  // Messages sent ahead of WM_INITDIALOG find no pointer stored yet and get the default handling.
  if (!self) return FALSE;
  switch (message) {
    case WM_COMMAND:
      // The dialog manager sends IDCANCEL for Esc although no control here has that number.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        // A modeless dialog is ended by DestroyWindow; EndDialog is for modal ones.
        DestroyWindow(window);
        return TRUE;
      }
      break;
    case WM_CLOSE:
      DestroyWindow(window);
      return TRUE;
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == kIcon) {
        SetBkColor(dc, kIconGrey);
        // For this message a dialog procedure returns the brush itself, not TRUE. The brush stays
        // the object's own.
        return reinterpret_cast<INT_PTR>(self->grey_);
      }
      // The texts in black, whatever the system's colours.
      SetTextColor(dc, RGB(0, 0, 0));
      SetBkMode(dc, TRANSPARENT);
      // A system brush, which must not be deleted.
      return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_NCDESTROY: {
      // Cleared before the callback, so that a close() reached from it does not destroy the window
      // again. Nothing after the callback uses self.
      self->window_ = nullptr;
      if (self->closed_) self->closed_();
      break;
    }
  }
  return FALSE;
}

}  // namespace zam::win32
