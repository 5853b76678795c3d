#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace zam::ui {

// The About window: title, version, description, the convertible formats and a disclaimer. It is
// modeless, owned by the main window (so not shown in the taskbar), and deletes itself once
// closed; OK, Enter and Esc close it.
class frmAbout : public QDialog {
  Q_OBJECT

 public:
  explicit frmAbout(QWidget* parent);

 private:
  // The controls, under their design names, which are their object names too.
  QLabel* picIcon;
  QLabel* lblTitle;
  QLabel* lblVersion;
  QLabel* lblDescription;
  QLabel* Label1;
  QLabel* Label2;
  QFrame* Line1;
  QLabel* lblDisclaimer;
  QPushButton* cmdOK;

  void Form_Load();
  void cmdOK_Click();
};

}  // namespace zam::ui
