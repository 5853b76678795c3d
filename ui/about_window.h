#pragma once

#include <QDialog>

#include "window/view.h"

class QFrame;
class QLabel;
class QPushButton;

namespace zam::ui {

// The About window: title, version, description, the convertible formats and a disclaimer, as
// the model gives them. It is modeless, owned by the main window (so not shown in the taskbar),
// and deletes itself once closed; OK, Enter and Esc close it.
class AboutWindow : public QDialog {
  Q_OBJECT

 public:
  AboutWindow(const window::AboutTexts& texts, QWidget* parent);

 private:
  // The controls, named for their roles, which are their object names too.
  QLabel* icon_;
  QLabel* title_;
  QLabel* version_;
  QLabel* description_;
  QLabel* formatsLabel_;
  QLabel* formats_;
  QFrame* separator_;
  QLabel* disclaimer_;
  QPushButton* okButton_;
};

}  // namespace zam::ui
