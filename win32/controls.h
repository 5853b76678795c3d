#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "core/run_host.h"

// What the three windows of the Windows view share: the font and lengths at a window's DPI, the
// making of controls, texts in and out of them, the boxes, and the dialogs' empty template.
namespace zam::win32 {

// A window's DPI (the system's where the system has no per-window DPI).
UINT dpiOf(HWND window);

// The windows' font at one DPI and the room its texts need.
class Metrics {
 public:
  explicit Metrics(UINT dpi);
  ~Metrics();
  Metrics(const Metrics&) = delete;
  Metrics& operator=(const Metrics&) = delete;

  UINT dpi() const { return dpi_; }
  HFONT font() const { return font_; }
  // The same font `scale` times as large (made on first use, kept).
  HFONT scaled(double scale);
  double roomScale() const { return scale_; }
  // A horizontal length in twips, grown with the font's room.
  int x(double twips) const;
  // A vertical length in twips at the DPI.
  int y(double twips) const;
  // The height of a line of text in the font, in pixels.
  int lineHeight() const { return lineHeight_; }
  // The pixels that a text takes in the font (or `font`), one line.
  SIZE textSize(const std::wstring& text, HFONT font = nullptr) const;

 private:
  UINT dpi_;
  HFONT font_;
  double scale_;
  int lineHeight_;
  std::vector<std::pair<double, HFONT>> scaled_;
};

// A child control with the font, the number and the styles given.
HWND makeControl(HWND parent, const wchar_t* cls, const std::wstring& text, DWORD style, int id,
                 HFONT font, DWORD exStyle = 0);

std::wstring textOf(HWND window);
// Sets a control's text, only when it differs (so that a box's cursor and selection stay).
void setText(HWND window, const std::wstring& text);

// The lines of a model's text ("\r" between them) as a Windows control shows them ("\r\n").
std::wstring boxText(const std::string& utf8);

// A modal box with an OK button, the icon and the title.
void showBox(HWND owner, const std::string& text, Icon icon, const std::string& title);

// A dialog template without controls (they are made at WM_INITDIALOG in pixels): a fixed
// caption, a system menu with the close box, no minimize or maximize box.
const DLGTEMPLATE* emptyDialog();

// Gives a dialog the frame for a client area of that size and places it `offset` pixels right
// of and below its owner's top-left corner.
void placeDialog(HWND dialog, int clientWidth, int clientHeight, int offset);

// The program's icon at the size asked for.
HICON programIcon(int size);

// A tooltip control that shows the hover texts of `owner`'s controls.
HWND makeTooltips(HWND owner);
// Gives `control` the hover text (replacing an earlier one); an empty text shows none.
void setTooltip(HWND tooltips, HWND control, const std::wstring& text);

}  // namespace zam::win32
