#pragma once

#include <QFont>
#include <QString>
#include <filesystem>
#include <string>

#include "core/run_host.h"

class QWidget;

namespace zam::ui {

// The windows' font: a Japanese UI font at 9.75 points, with fallbacks for machines that lack it.
QFont uiFont();

// Converts a length given in twips (1/1440 inch, 15 to a pixel at 96 dpi) into device-independent
// pixels of the widget's font, so that a font with wider glyphs gets proportionally more room.
int twips(const QWidget* widget, int value);

// The program's icon and the toolbar's two pictures.
QString iconPath();
QString openPicturePath();
QString exitPicturePath();

// Texts cross between the widgets and the model in UTF-8; a name of a file crosses as a path
// (UTF-16 inside on Windows, where a narrow string would be the ANSI code page).
inline QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }
std::filesystem::path filePath(const QString& name);

// A modal box with an OK button over `parent`; lines of `text` are separated by "\r".
void showBox(QWidget* parent, const std::string& text, Icon icon, const std::string& title);

}  // namespace zam::ui
