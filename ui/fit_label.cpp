#include "ui/fit_label.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace zam::ui {
namespace {

// The words of the text in lines of at most `width` pixels, filled from the first line on.
// False when they need more than maxLines lines or a word is wider than a line.
bool wrap(const QString& text, const QFontMetrics& metrics, int width, int maxLines,
          QStringList& lines) {
  lines.clear();
  QString line;
  for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
    if (metrics.horizontalAdvance(longer) <= width) {
      line = longer;
      continue;
    }
    if (!line.isEmpty()) lines << line;
    line = word;
  }
  if (!line.isEmpty()) lines << line;
  if (lines.size() > maxLines) return false;
  for (const QString& l : lines)
    if (metrics.horizontalAdvance(l) > width) return false;
  return true;
}

}  // namespace

FitLabel::FitLabel(QWidget* parent) : QLabel(parent) {}

void FitLabel::setTexts(const QStringList& texts) {
  texts_ = texts;
  setText(texts.isEmpty() ? QString() : texts.first());
  update();
}

// Lines of a CJK font carry much room above and below their glyphs; lines a little more than
// the glyphs' height apart keep two of them inside a toolbar.
int FitLabel::lineStep(const QFont& font) {
  return static_cast<int>(std::ceil(QFontInfo(font).pixelSize() * 1.15));
}

QStringList FitLabel::fitted(QFont& used) const {
  const QRect room = contentsRect();
  QStringList lines;
  if (texts_.isEmpty()) return lines;
  // The label's font first, then a little smaller ones, before anything is elided.
  for (double scale : {1.0, 0.9, 0.8}) {
    used = font();
    used.setPointSizeF(font().pointSizeF() * scale);
    const QFontMetrics metrics(used);
    const int maxLines = std::max(1, room.height() / lineStep(used));
    for (const QString& text : texts_)
      if (wrap(text, metrics, room.width(), maxLines, lines)) return lines;
  }
  // What does not fit goes into the last line, elided there.
  const QFontMetrics metrics(used);
  const int maxLines = std::max(1, room.height() / lineStep(used));
  wrap(texts_.last(), metrics, room.width(), maxLines, lines);
  while (lines.size() > maxLines) {
    const QString last = lines.takeLast();
    lines.last() += QLatin1Char(' ') + last;
  }
  for (QString& l : lines) l = metrics.elidedText(l, Qt::ElideRight, room.width());
  return lines;
}

QStringList FitLabel::shownLines() const {
  QFont used;
  return fitted(used);
}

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
  int top = room.top() + (room.height() - step * static_cast<int>(lines.size())) / 2;
  for (const QString& line : lines) {
    painter.drawText(QRect(room.left(), top, room.width(), step),
                     static_cast<int>(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter,
                     line);
    top += step;
  }
}

}  // namespace zam::ui
