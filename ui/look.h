#pragma once

#include <QFont>
#include <QString>

class QWidget;

namespace zam::ui {

// The application title: it names the per-user settings and heads the About window.
inline constexpr char kAppTitle[] = "ZAM";

// The windows' font: a Japanese UI font at 9.75 points, with fallbacks for machines that lack it.
QFont uiFont();

// Converts a length given in twips (1/1440 inch, 15 to a pixel at 96 dpi) into device-independent
// pixels of the widget's font, so that a font with wider glyphs gets proportionally more room.
int twips(const QWidget* widget, int value);

// The program's icon and the toolbar's two pictures.
QString iconPath();
QString openPicturePath();
QString exitPicturePath();

}  // namespace zam::ui
