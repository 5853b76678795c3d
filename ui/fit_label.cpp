/*
 * Draws the text variant that window::fitTexts picks for the label's present size, in place of
 * QLabel's own drawing. The choice is made afresh at every paint and in shownLines(), both through
 * fitted(), so it follows a resize or font change with no cached state to refresh.
 */
#include "ui/fit_label.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <cmath>

#include "window/fit.h"

namespace zam::ui {

FitLabel::FitLabel(QWidget* parent) : QLabel(parent) {}

void FitLabel::setTexts(const QStringList& texts) {
  texts_ = texts;
  setText(texts.isEmpty() ? QString() : texts.first());
  // Needed when only the shorter texts changed: setText() does nothing for an unchanged first
  // text.
  update();
}

// Lines of a CJK font carry much room above and below their glyphs; lines a little more than
// the glyphs' height apart keep two of them inside a toolbar.
int FitLabel::lineStep(const QFont& font) {
  // QFontInfo gives pixels even for a font sized in points: 12 pixels give 13.8, rounded up to 14.
  return static_cast<int>(std::ceil(QFontInfo(font).pixelSize() * 1.15));
}

QFont FitLabel::scaled(double scale) const {
  QFont f = font();
  f.setPointSizeF(font().pointSizeF() * scale);
  return f;
}

QStringList FitLabel::fitted(QFont& used) const {
  std::vector<std::string> texts;
  for (const QString& t : texts_) texts.push_back(t.toStdString());
  const window::TextMeasure measure{
      [this](const std::string& text, double scale) {
        return QFontMetrics(scaled(scale)).horizontalAdvance(QString::fromStdString(text));
      },
      [this](double scale) { return lineStep(scaled(scale)); }};
  const QRect room = contentsRect();
  const window::Fitting fit = window::fitTexts(texts, room.width(), room.height(), measure);
  used = scaled(fit.scale);
  const QFontMetrics metrics(used);
  QStringList lines;
  for (const std::string& l : fit.lines) {
    const QString line = QString::fromStdString(l);
    // Elision must measure with the chosen font, not the label's own.
    lines << (fit.elide ? metrics.elidedText(line, Qt::ElideRight, room.width()) : line);
  }
  return lines;
}

QStringList FitLabel::shownLines() const {
  QFont used;
  return fitted(used);
}

// The height still comes from QLabel, thus from the first text.
QSize FitLabel::sizeHint() const { return {0, QLabel::sizeHint().height()}; }
QSize FitLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void FitLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QFont used;
  const QStringList lines = fitted(used);
  painter.setFont(used);
  painter.setPen(palette().color(foregroundRole()));
  const QRect room = contentsRect();
  const int step = lineStep(used);
  // Centres the block of lines: two lines of 14 in a height of 30 leave 1 above.
  int top = room.top() + (room.height() - step * static_cast<int>(lines.size())) / 2;
  for (const QString& line : lines) {
    painter.drawText(QRect(room.left(), top, room.width(), step),
                     static_cast<int>(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter,
                     line);
    top += step;
  }
}

}  // namespace zam::ui
