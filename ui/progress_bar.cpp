#include "ui/progress_bar.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionProgressBar>
#include <algorithm>

namespace zam::ui {
namespace {

// The application's style for everything but the fill, which it draws itself.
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
    if (element != CE_ProgressBarContents || !bar || bar->maximum <= bar->minimum) {
      QProxyStyle::drawControl(element, option, painter, widget);
      return;
    }
    // The contents' room, the trough's inside, filled from its start in proportion to the value.
    const QRect room = bar->rect;
    const double part = (static_cast<double>(bar->progress) - bar->minimum) /
                        (static_cast<double>(bar->maximum) - bar->minimum);
    const int width = static_cast<int>(room.width() * std::clamp(part, 0.0, 1.0) + 0.5);
    if (width <= 0) return;
    const bool fromRight = (bar->direction == Qt::RightToLeft) != bar->invertedAppearance;
    const QRect fill(fromRight ? room.right() + 1 - width : room.left(), room.top(), width,
                     room.height());
    const QColor highlight = bar->palette.color(QPalette::Highlight);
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
};

}  // namespace

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
  // The widget does not own its style: the style goes with the widget as its child.
  auto* style = new FillStyle(QApplication::style()->name());
  style->setParent(this);
  setStyle(style);
}

}  // namespace zam::ui
