#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

#include "ui/about_window.h"
#include "window/model.h"
#include "window/view.h"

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
class RunThread;

// The main window in Qt: the widgets, their layout, the Open dialog, drops, message boxes, the
// per-user store (QSettings) and the event pump. What the window does is the model's
// (window/model.h); this class passes the widgets' events to it and draws what it says.
class MainWindow : public QMainWindow, private window::View {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // Takes a file as the source, exactly as a drop of that one file does.
  void dropFile(const QString& path);
  // The program's arguments (the program's name first): a file named there is taken as if it had
  // been dropped on the window.
  void takeArguments(const QStringList& arguments);

  window::Model& model() { return *model_; }
  AboutWindow* about() const { return about_; }

 Q_SIGNALS:
  // Sent at the end of every event pump of a run, each then in the window's turn (RunThread);
  // tests act from inside a run through it.
  void eventsPumped();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // The controls, named for their roles; each widget and action carries its name as its object
  // name too.
  QToolBar* toolBar_;
  QAction* openButton_;
  QAction* exitButton_;
  QMenu* fileMenu_;
  QAction* openAction_;
  QAction* fileSeparator_;  // never shown
  QAction* exitAction_;
  QAction* settingsAction_;
  QAction* aboutAction_;
  FitLabel* settingsInForce_;  // in the toolbar: the settings that differ from the defaults
  QLabel* sourceLabel_;
  QListWidget* sourceList_;
  QRadioButton* targetBinary_;
  QRadioButton* targetHex_;
  QRadioButton* targetMot_;
  QPushButton* convertButton_;
  QLabel* destinationLabel_;
  QLineEdit* destinationEdit_;
  QProgressBar* progressBar_;
  QPushButton* cancelButton_;
  QButtonGroup* targets_;

  void buildControls();
  void buildMenus();
  QRadioButton* option(Target target) const;
  std::vector<window::DropItem> dropItems(const QMimeData* data) const;

  // window::View.
  void render(const window::Screen& screen) override;
  void selectDestination() override;
  void placeWindow(int left, int top) override;
  window::WindowPlace place() override;
  void pumpEvents() override;
  void message(const std::string& text, Icon icon, const std::string& title) override;
  bool askYesNo(const std::string& text, const std::string& title) override;
  std::filesystem::path askSourceFile(const std::vector<window::FileFilter>& filters) override;
  std::optional<ConversionSettings> askSettings(const ConversionSettings& current) override;
  void openAbout(const window::AboutTexts& texts) override;
  void raiseAbout() override;
  void closeAbout() override;
  void dismissDialogs() override;
  void closeWindow() override;

  std::unique_ptr<window::Store> store_;
  RunThread* runThread_;  // the view the model draws through: it gives the runs their thread
  std::unique_ptr<window::Model> model_;
  QPointer<AboutWindow> about_;
};

}  // namespace zam::ui
