/*
 * Supplies the look shared by the windows: one font, lengths scaled to that font, resource paths
 * for the pictures, and the modal box, whose strings arrive as UTF-8 and become QString here.
 */
#include "ui/look.h"

#include <QFontMetricsF>
#include <QMessageBox>
#include <QStringList>
#include <QWidget>
#include <algorithm>

namespace zam::ui {

QFont uiFont() {
  QFont font;
  font.setFamilies({"Noto Sans CJK JP", "Noto Sans JP", "IPAPGothic", "VL PGothic",
                    "Droid Sans Fallback", "Sans Serif"});
  font.setPointSizeF(9.75);
  return font;
}

int twips(const QWidget* widget, int value) {
  // A full-width character is 13 pixels wide in the 9.75 point font at 96 dpi; the room given to
  // texts grows with the actual font's full-width advance.
  double advance = QFontMetricsF(widget->font()).horizontalAdvance(QChar(0x5909));
  double scale = std::max(1.0, advance / 13.0);
  // At an advance of 13 the scale is 1, so 975 twips give 65 pixels; at 16.25 it is 1.25 and they
  // give 81. A narrower font never shrinks a length, and adding 0.5 rounds to nearest for
  // non-negative values only.
  return static_cast<int>(value / 15.0 * scale + 0.5);
}

QString iconPath() { return QStringLiteral(":/data/zamverter.svg"); }
QString openPicturePath() { return QStringLiteral(":/ui/pictures/open.svg"); }
QString exitPicturePath() { return QStringLiteral(":/ui/pictures/exit.svg"); }

std::filesystem::path filePath(const QString& name) {
#ifdef _WIN32
  return std::filesystem::path(name.toStdWString());
#else
  return std::filesystem::path(name.toStdString());
#endif
}

void showBox(QWidget* parent, const std::string& text, Icon icon, const std::string& title) {
  QString shown = fromUtf8(text);
  // Pairs go first: replacing lone "\r" before them would turn each "\r\n" into two line breaks.
  shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QMessageBox box(icon == Icon::Error ? QMessageBox::Critical : QMessageBox::Information,
                  fromUtf8(title), shown, QMessageBox::Ok, parent);
  // Without this Qt guesses the format, and a text that looks like markup would be rendered as
  // rich text.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace zam::ui
