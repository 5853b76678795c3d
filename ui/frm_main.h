#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <filesystem>

#include "core/run_frame.h"
#include "core/run_host.h"
#include "core/settings.h"
#include "ui/frm_about.h"

class QAction;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMimeData;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolBar;

namespace zam::ui {

class FitLabel;

// The main window: the source, its recognised kind, the target, the destination name, Convert,
// Cancel and the progress bar. It hosts the conversion runs (RunHost): a run executes inside the
// Convert click and lets the window handle its events at the run's poll points.
class frmMain : public QMainWindow, public RunHost {
  Q_OBJECT

 public:
  explicit frmMain(QWidget* parent = nullptr);
  ~frmMain() override;

  // RunHost.
  std::filesystem::path workFolder() override { return sourceFolder_; }
  std::string sourceEntry() override;
  std::string destinationText() override;
  double progressMaximum() override { return progressMax_; }
  void setProgressMaximum(double maximum) override;
  void setProgressValue(double value) override;
  void pumpEvents() override;
  void deliverCancel() override;
  void message(const std::string& text, Icon icon, const std::string& title) override;
  void setCancelEnabled(bool enabled) override;
  void setConvertEnabled(bool enabled) override;
  bool targetSelected(Target target) override;

  // Takes a file as the source, exactly as a drop of that one file does: its folder becomes
  // current, its bare name goes into the source list and the detection runs; any failure resets
  // the window silently.
  void dropFile(const QString& path);
  // The program's arguments (the program's name first): a file named there is taken as if it had
  // been dropped on the window.
  void takeArguments(const QStringList& arguments);

  RunFrame& frame() { return frame_; }
  frmAbout* about() const { return about_; }
  // The settings that every conversion takes, as the settings dialog last left them.
  const ConversionSettings& settings() const { return settings_; }

 Q_SIGNALS:
  // Sent at the end of every event pump of a run; tests act from inside a run through it.
  void eventsPumped();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // The controls, under their design names; each widget and action carries its name as its
  // object name too.
  QToolBar* tbToolBar;
  QAction* tbOpen;
  QAction* tbExit;
  QMenu* mnuFile;
  QAction* mnuFileOpen;
  QAction* mnuFileBar6;
  QAction* mnuFileExit;
  QAction* mnuSettings;
  QAction* mnuHelpAbout;
  FitLabel* lblSettings;  // in the toolbar: the settings that differ from the defaults
  QLabel* Label1;
  QListWidget* List1;
  QRadioButton* Option1;
  QRadioButton* Option2;
  QRadioButton* Option3;
  QPushButton* Command5;
  QLabel* Label2;
  QLineEdit* Text1;
  QProgressBar* ProgressBar1;
  QPushButton* Command3;

  void buildControls();
  void buildMenus();

  void Form_Load();
  void Form_Unload();
  void mnuFileOpen_Click();
  void mnuFileExit_Click();
  void mnuSettings_Click();
  void mnuHelpAbout_Click();
  void tbToolBar_ButtonClick(QAction* button);
  void Form_OLEDragDrop(const QMimeData* data);
  void Command5_Click();
  void Command3_Click();
  void Option1_Click();
  void Option2_Click();
  void Option3_Click();
  void optionClicked(Target target);
  // A request to end the program came from outside (SIGTERM, SIGHUP): close as a close does.
  void quitOnRequest();

  bool fileCheck();
  void resetSource();
  // Convert is offered only while no run is active; the end of a run disables it again.
  void offerConvert();
  // During a run the window shows the run it does: the options, Open, the settings and drops
  // are disabled and the destination box is read-only; Cancel and closing stay.
  void holdForRun(bool running);
  void showSettingsInForce();
  void selectNoTarget();
  QRadioButton* option(Target target) const;

  RunFrame frame_;
  ConversionSettings settings_;
  bool optionsEnabled_[3] = {};  // the options' state before the run that disabled them
  // The folder of the latest source, which its selection made current; runs resolve their
  // names against it.
  std::filesystem::path sourceFolder_;
  QButtonGroup* targets_;
  QPointer<frmAbout> about_;
  QPoint loadedAt_;  // where Form_Load placed the window, and the twips it was given
  double loadedLeft_ = 0;
  double loadedTop_ = 0;
  double progressMax_ = 100;
  double progressScale_ = 1;
  bool closePending_ = false;  // the window was closed during a run: cancel it, then close
};

}  // namespace zam::ui
