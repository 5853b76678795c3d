#pragma once

#include <windows.h>

namespace zam::win32 {

// The windows' font: MS PGothic (under its Japanese name) at 9.75 points, Shift-JIS character
// set, where the system has it, else the system's own UI font for its language (the message
// font), both at `dpi`.
LOGFONTW uiLogFont(UINT dpi);

// Whether the system has a font family of that name.
bool hasFontFamily(const wchar_t* face);

// How much more room than the 9.75-point font the texts of `font` need: its full-width advance
// against that font's 13 pixels at 96 dpi (scaled to `dpi`), at least 1. Lengths given in twips
// grow by it, as the window's texts do.
double roomScale(HFONT font, UINT dpi);

// A length in twips (1/1440 inch) as pixels at `dpi`, with the font's room scale.
int twipsToPixels(double twips, UINT dpi, double scale);

}  // namespace zam::win32
