#pragma once

#include <QLabel>
#include <QStringList>

namespace zam::ui {

// A label that takes the room its layout gives it and asks for none, so that no text of it can
// widen a fixed window. It is given texts from the fullest to the shortest and shows what
// window::fitTexts chooses for its room and font.
class FitLabel : public QLabel {
 public:
  explicit FitLabel(QWidget* parent);

  void setTexts(const QStringList& texts);
  const QStringList& texts() const { return texts_; }
  // The lines as they are drawn in the label's present size.
  QStringList shownLines() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  static int lineStep(const QFont& font);
  QFont scaled(double scale) const;
  // The lines to draw and the font they fit in.
  QStringList fitted(QFont& used) const;

  QStringList texts_;
};

}  // namespace zam::ui
