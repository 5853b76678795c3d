#include "ui/progress_bar.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleOptionProgressBar>
#include <algorithm>

namespace zam::ui {
namespace {

// The application's style for the trough, drawn once for each size and palette and kept as a
// picture, and a fill of its own. A run paints the bar many times a second, and the style's
// trough (Fusion's rounded, shaded frame) took most of each painting.
class FillStyle : public QProxyStyle {
 public:
  explicit FillStyle(const QString& key) : QProxyStyle(key) {}

  // QProgressBar::setValue paints at once when the fill has moved by more than a chunk: with a
  // chunk of one pixel, whenever it has moved at all.
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    if (metric == PM_ProgressBarChunkWidth) return 1;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option);
    if (bar && element == CE_ProgressBarGroove) {
      drawTrough(*bar, painter, widget);
    } else if (bar && element == CE_ProgressBarContents && bar->maximum > bar->minimum) {
      drawFill(*bar, painter);
    } else {
      QProxyStyle::drawControl(element, option, painter, widget);
    }
  }

 private:
  // The style's trough on the window's background, as a picture of the whole widget, so that the
  // bar paints every pixel of itself (Qt::WA_OpaquePaintEvent).
  void drawTrough(const QStyleOptionProgressBar& bar, QPainter* painter,
                  const QWidget* widget) const {
    const QRect whole = widget ? widget->rect() : bar.rect;
    const qreal ratio = painter->device()->devicePixelRatioF();
    const qint64 palette = bar.palette.cacheKey();
    if (trough_.isNull() || troughRect_ != whole || troughGroove_ != bar.rect ||
        troughRatio_ != ratio || troughPalette_ != palette || troughState_ != bar.state) {
      trough_ = QPixmap(whole.size() * ratio);
      trough_.setDevicePixelRatio(ratio);
      trough_.fill(bar.palette.color(QPalette::Window));
      QPainter onto(&trough_);
      onto.translate(-whole.topLeft());
      QProxyStyle::drawControl(CE_ProgressBarGroove, &bar, &onto, widget);
      troughRect_ = whole;
      troughGroove_ = bar.rect;
      troughRatio_ = ratio;
      troughPalette_ = palette;
      troughState_ = bar.state;
    }
    painter->drawPixmap(whole.topLeft(), trough_);
  }

  // The contents' room, the trough's inside, filled from its start in proportion to the value.
  static void drawFill(const QStyleOptionProgressBar& bar, QPainter* painter) {
    const QRect room = bar.rect;
    const double part = (static_cast<double>(bar.progress) - bar.minimum) /
                        (static_cast<double>(bar.maximum) - bar.minimum);
    const int width = static_cast<int>(room.width() * std::clamp(part, 0.0, 1.0) + 0.5);
    if (width <= 0) return;
    const bool fromRight = (bar.direction == Qt::RightToLeft) != bar.invertedAppearance;
    const QRect fill(fromRight ? room.right() + 1 - width : room.left(), room.top(), width,
                     room.height());
    const QColor highlight = bar.palette.color(QPalette::Highlight);
    QLinearGradient shade(fill.topLeft(), fill.bottomLeft());
    shade.setColorAt(0, highlight.lighter(115));
    shade.setColorAt(1, highlight);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillRect(fill, shade);
    painter->setPen(highlight.darker(140));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(fill.adjusted(0, 0, -1, -1));
    painter->restore();
  }

  mutable QPixmap trough_;
  mutable QRect troughRect_;
  mutable QRect troughGroove_;
  mutable qreal troughRatio_ = 0;
  mutable qint64 troughPalette_ = 0;
  mutable State troughState_;
};

}  // namespace

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
  // The widget does not own its style: the style goes with the widget as its child.
  auto* style = new FillStyle(QApplication::style()->name());
  style->setParent(this);
  setStyle(style);
  // The trough's picture covers the whole bar: nothing beneath it needs painting first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

}  // namespace zam::ui
