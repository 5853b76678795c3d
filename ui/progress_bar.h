#pragma once

#include <QProgressBar>

namespace zam::ui {

// The run's progress bar: one continuous fill, painted again as soon as it grows or shrinks by a
// pixel. A plain QProgressBar paints anew only once its value has moved by one of its style's
// chunks (9 pixels in Fusion, a twentieth of this bar), so that it moved in jumps and could show
// a value up to a chunk behind the run's for as long as a run went without moving further; and
// under a style that draws chunks it draws them. This bar's style counts in pixels and draws the
// fill as one piece in the palette's highlight, over the trough of the window's own style.
class ProgressBar : public QProgressBar {
 public:
  explicit ProgressBar(QWidget* parent);
};

}  // namespace zam::ui
