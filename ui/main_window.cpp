#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include "ui/about_window.h"
#include "ui/fit_label.h"
#include "ui/look.h"
#include "ui/progress_bar.h"
#include "ui/run_thread.h"
#include "ui/settings_dialog.h"
#include "window/store.h"
#include "window/texts.h"

namespace zam::ui {
namespace {

// The per-user store: QSettings of application ZAM, at its section "Settings".
class SettingsStore : public window::Store {
 public:
  SettingsStore()
      : settings_(QString::fromLatin1(window::kStoreName),
                  QString::fromLatin1(window::kStoreName)) {
    settings_.beginGroup(QLatin1String(window::kStoreSection));
  }
  std::optional<std::string> read(const std::string& key) override {
    const QVariant value = settings_.value(QString::fromStdString(key));
    if (!value.isValid()) return std::nullopt;
    return value.toString().toStdString();
  }
  void write(const std::string& key, const std::string& value) override {
    settings_.setValue(QString::fromStdString(key), QString::fromStdString(value));
  }
  void flush() override { settings_.sync(); }

 private:
  QSettings settings_;
};

void setTextOf(QLabel* label, const std::string& text) {
  const QString shown = fromUtf8(text);
  if (label->text() != shown) label->setText(shown);
}

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), store_(std::make_unique<SettingsStore>()) {
  setObjectName("mainWindow");
  setFont(uiFont());
  // The About window, the message boxes and the Open dialog take the window's font too.
  setAttribute(Qt::WA_WindowPropagation);
  setWindowTitle(fromUtf8(window::text::kZamverter));
  setWindowIcon(QIcon(iconPath()));
  // A fixed single border: no maximize and no minimize button.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setContextMenuPolicy(Qt::NoContextMenu);
  setAcceptDrops(true);
  buildMenus();
  buildControls();
  window::View& view = *this;
  runThread_ = new RunThread(
      view, [this](int value) { progressBar_->setValue(value); },
      [this] { return isSignalConnected(QMetaMethod::fromSignal(&MainWindow::eventsPumped)); },
      this);
  model_ = std::make_unique<window::Model>(*runThread_, *store_);
  model_->setRunner([this](const std::function<void()>& run) { runThread_->run(run); });
  layout()->activate();  // the fixed size, so that placing the window keeps it
  model_->load();
  // A request to end the program (SIGTERM, SIGHUP) is looked for here while the window waits for
  // the user (a run's box included). A run at work takes it at its own next event pump, so the
  // watch lets the run go on meanwhile rather than stop it five times a second.
  auto* quitWatch = new QTimer(this);
  runThread_->passWithoutHold(quitWatch);
  connect(quitWatch, &QTimer::timeout, this, [this] {
    if (!runThread_->runHasTheModel()) model_->checkQuitRequest();
  });
  quitWatch->start(200);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildMenus() {
  namespace text = window::text;
  fileMenu_ = menuBar()->addMenu(fromUtf8(text::kFileMenu));
  openAction_ = fileMenu_->addAction(fromUtf8(text::kOpenItem));
  openAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  fileSeparator_ = fileMenu_->addSeparator();
  fileSeparator_->setVisible(false);
  exitAction_ = fileMenu_->addAction(fromUtf8(text::kExitItem));
  // Commands on the menu bar itself, without sub-items.
  settingsAction_ = menuBar()->addAction(fromUtf8(text::kSettingsItem));
  aboutAction_ = menuBar()->addAction(fromUtf8(text::kAboutItem));
  const std::pair<QObject*, const char*> names[] = {{fileMenu_, "fileMenu"},
                                                    {openAction_, "openAction"},
                                                    {fileSeparator_, "fileSeparator"},
                                                    {exitAction_, "exitAction"},
                                                    {settingsAction_, "settingsAction"},
                                                    {aboutAction_, "aboutAction"}};
  for (const auto& [object, name] : names) object->setObjectName(QLatin1String(name));
  connect(openAction_, &QAction::triggered, this, [this] { model_->openSource(); });
  connect(exitAction_, &QAction::triggered, this, &MainWindow::close);
  connect(settingsAction_, &QAction::triggered, this, [this] { model_->openSettings(); });
  connect(aboutAction_, &QAction::triggered, this, [this] { model_->openAbout(); });

  toolBar_ = addToolBar(QStringLiteral("toolBar"));
  toolBar_->setObjectName("toolBar");
  toolBar_->setMovable(false);
  toolBar_->setFloatable(false);
  toolBar_->setIconSize(QSize(16, 16));
  toolBar_->toggleViewAction()->setVisible(false);
  // Each button carries its key; a click runs the command of its key.
  openButton_ = toolBar_->addAction(QIcon(openPicturePath()), QString());
  openButton_->setData(QStringLiteral("Open"));
  openButton_->setToolTip(fromUtf8(text::kOpen));
  openButton_->setObjectName("openButton");
  exitButton_ = toolBar_->addAction(QIcon(exitPicturePath()), QString());
  exitButton_->setData(QStringLiteral("Exit"));
  exitButton_->setToolTip(fromUtf8(text::kExit));
  exitButton_->setObjectName("exitButton");
  connect(toolBar_, &QToolBar::actionTriggered, this, [this](QAction* button) {
    const QString key = button->data().toString();
    if (key == QLatin1String("Open"))
      model_->openSource();
    else if (key == QLatin1String("Exit"))
      close();
  });

  // The settings in force, in the toolbar's free room right of its buttons: always there, so
  // that showing them moves nothing.
  settingsInForce_ = new FitLabel(toolBar_);
  settingsInForce_->setObjectName("settingsInForce");
  settingsInForce_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  settingsInForce_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  settingsInForce_->setContentsMargins(twips(this, 60), 0, twips(this, 60), 0);
  QFont small = font();
  small.setPointSizeF(font().pointSizeF() * 0.8);
  settingsInForce_->setFont(small);
  QPalette marked = settingsInForce_->palette();
  marked.setColor(QPalette::WindowText, marked.color(QPalette::Link));
  settingsInForce_->setPalette(marked);
  toolBar_->addWidget(settingsInForce_);
}

void MainWindow::buildControls() {
  namespace text = window::text;
  auto* central = new QWidget(this);
  setCentralWidget(central);

  sourceLabel_ = new QLabel(fromUtf8(text::kFileToConvert), central);
  sourceList_ = new QListWidget(central);
  targetBinary_ = new QRadioButton(fromUtf8(text::kBinary), central);
  targetHex_ = new QRadioButton(fromUtf8(text::kIntelHex), central);
  targetMot_ = new QRadioButton(fromUtf8(text::kMotorolaS), central);
  convertButton_ = new QPushButton(fromUtf8(text::kConvert), central);
  destinationLabel_ = new QLabel(fromUtf8(text::kDestinationFileName), central);
  destinationEdit_ = new QLineEdit(central);
  progressBar_ = new ProgressBar(central);
  cancelButton_ = new QPushButton(fromUtf8(text::kCancelRun), central);
  const std::pair<QWidget*, const char*> names[] = {{sourceLabel_, "sourceLabel"},
                                                    {sourceList_, "sourceList"},
                                                    {targetBinary_, "targetBinary"},
                                                    {targetHex_, "targetHex"},
                                                    {targetMot_, "targetMot"},
                                                    {convertButton_, "convertButton"},
                                                    {destinationLabel_, "destinationLabel"},
                                                    {destinationEdit_, "destinationEdit"},
                                                    {progressBar_, "progressBar"},
                                                    {cancelButton_, "cancelButton"}};
  for (const auto& [widget, name] : names) widget->setObjectName(QLatin1String(name));

  targetBinary_->setToolTip(fromUtf8(text::kToBinary));
  targetHex_->setToolTip(fromUtf8(text::kToIntelHex));
  targetMot_->setToolTip(fromUtf8(text::kToMotorolaS));
  targets_ = new QButtonGroup(this);
  for (QRadioButton* o : {targetBinary_, targetHex_, targetMot_}) {
    targets_->addButton(o);
    o->setEnabled(false);
  }
  convertButton_->setEnabled(false);
  cancelButton_->setEnabled(false);

  // Room for the texts: the labels size themselves to their texts, the other controls get at
  // least their design sizes, converted from twips in the window's font.
  sourceList_->setFixedHeight(sourceList_->fontMetrics().height() + 2 * sourceList_->frameWidth() +
                              4);
  sourceList_->setMinimumWidth(twips(this, 3135));
  destinationEdit_->setMinimumWidth(twips(this, 3135));
  // Only the desktop's file drops reach the window; the destination box takes no drops itself.
  destinationEdit_->setAcceptDrops(false);
  progressBar_->setTextVisible(false);
  // An idle bar is an empty trough in the window's own shade, not a white field that could be
  // taken for a second, empty text box below the destination's.
  QPalette trough = progressBar_->palette();
  trough.setColor(QPalette::Base, trough.color(QPalette::Window).darker(108));
  progressBar_->setPalette(trough);
  progressBar_->setRange(0, 100);
  progressBar_->setValue(0);
  convertButton_->setMinimumWidth(twips(this, 975));
  convertButton_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  cancelButton_->setMinimumWidth(twips(this, 615));
  // A trough of the design's height, thinner than the buttons and the destination box, centred on
  // Cancel: an idle bar that reads as a progress bar, not as a second, empty box.
  progressBar_->setFixedHeight(twips(this, 255));

  auto indented = [this](QWidget* w, int indentTwips) {
    auto* row = new QHBoxLayout;
    row->addSpacing(twips(this, indentTwips));
    row->addWidget(w);
    row->addStretch(1);
    return row;
  };

  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(twips(this, 120), twips(this, 60), twips(this, 105), twips(this, 135));
  column->setSpacing(twips(this, 30));
  column->addLayout(indented(sourceLabel_, 120));
  column->addWidget(sourceList_);
  column->addSpacing(twips(this, 150));

  auto* targetsRow = new QHBoxLayout;
  targetsRow->addSpacing(twips(this, 240));
  auto* options = new QVBoxLayout;
  options->setSpacing(twips(this, 45));
  options->addWidget(targetBinary_);
  options->addWidget(targetHex_);
  options->addWidget(targetMot_);
  targetsRow->addLayout(options);
  targetsRow->addStretch(1);
  targetsRow->addSpacing(twips(this, 240));
  targetsRow->addWidget(convertButton_);
  column->addLayout(targetsRow);
  column->addSpacing(twips(this, 60));

  column->addLayout(indented(destinationLabel_, 120));
  column->addWidget(destinationEdit_);
  column->addSpacing(twips(this, 30));
  auto* runRow = new QHBoxLayout;
  runRow->setSpacing(twips(this, 105));
  runRow->addWidget(progressBar_, 1, Qt::AlignVCenter);
  runRow->addWidget(cancelButton_);
  column->addLayout(runRow);

  // Fixed size: the window is as large as its controls need in the font at hand, and as wide as
  // the menu bar's commands, so that none of them goes into an overflow menu.
  central->setMinimumWidth(menuBar()->sizeHint().width());
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  for (Target t : {Target::Binary, Target::IntelHex, Target::MotorolaS})
    connect(option(t), &QRadioButton::clicked, this, [this, t] { model_->chooseTarget(t); });
  connect(destinationEdit_, &QLineEdit::textChanged, this,
          [this](const QString& text) { model_->editDestination(text.toUtf8().toStdString()); });
  connect(convertButton_, &QPushButton::clicked, this, [this] { model_->convert(); });
  connect(cancelButton_, &QPushButton::clicked, this, [this] { model_->cancel(); });
}

QRadioButton* MainWindow::option(Target target) const {
  switch (target) {
    case Target::Binary:
      return targetBinary_;
    case Target::IntelHex:
      return targetHex_;
    case Target::MotorolaS:
      break;
  }
  return targetMot_;
}

// --- What the model says the window shows ---------------------------------------------------

void MainWindow::render(const window::Screen& s) {
  const QString source = fromUtf8(s.sourceName);
  if (s.sourceName.empty()) {
    if (sourceList_->count() > 0) sourceList_->clear();
  } else if (sourceList_->count() != 1 || sourceList_->item(0)->text() != source) {
    sourceList_->clear();
    sourceList_->addItem(source);
  }
  if (sourceList_->count() > 0) sourceList_->item(0)->setToolTip(fromUtf8(s.sourceHover));
  setTextOf(sourceLabel_, s.sourceLabel);
  setTextOf(destinationLabel_, s.destinationLabel);

  // An exclusive group keeps one option selected; the window may show none.
  targets_->setExclusive(false);
  for (Target t : {Target::Binary, Target::IntelHex, Target::MotorolaS}) {
    option(t)->setEnabled(s.target(t).enabled);
    option(t)->setChecked(s.target(t).selected);
  }
  targets_->setExclusive(true);

  const QString destination = fromUtf8(s.destination);
  if (destinationEdit_->text() != destination) destinationEdit_->setText(destination);
  destinationEdit_->setReadOnly(s.destinationReadOnly);
  convertButton_->setEnabled(s.convertEnabled);
  cancelButton_->setEnabled(s.cancelEnabled);
  if (progressBar_->maximum() != s.progressMaximum) progressBar_->setMaximum(s.progressMaximum);
  // Painted at once when the fill moves by a pixel (ProgressBar).
  progressBar_->setValue(s.progressValue);
  for (QAction* a : {openAction_, openButton_}) a->setEnabled(s.openEnabled);
  settingsAction_->setEnabled(s.settingsEnabled);
  setAcceptDrops(s.dropsAccepted);

  QStringList inForce;
  for (const std::string& t : s.settingsInForce) inForce << fromUtf8(t);
  if (settingsInForce_->texts() != inForce) settingsInForce_->setTexts(inForce);
  settingsInForce_->setToolTip(fromUtf8(s.settingsInForceDetails));
}

void MainWindow::selectDestination() {
  destinationEdit_->setFocus();
  destinationEdit_->selectAll();
}

// The window's place is its client area's top-left corner, both when it is placed and when it
// is read back. The frame belongs to the window manager and its size is unknown until the window
// is mapped, so on X11 a frame position given now ends up as the client's, and the window would
// climb by its title bar at every start; the client position is kept as given, so an unmoved
// window stores what it was placed at.
void MainWindow::placeWindow(int left, int top) { setGeometry(QRect(QPoint(left, top), size())); }

window::WindowPlace MainWindow::place() {
  const QPoint at = geometry().topLeft();
  return {at.x(), at.y(), isMinimized()};
}

void MainWindow::pumpEvents() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  Q_EMIT eventsPumped();
}

void MainWindow::message(const std::string& text, Icon icon, const std::string& title) {
  showBox(this, text, icon, title);
}

bool MainWindow::askYesNo(const std::string& text, const std::string& title) {
  return askBox(this, text, title);
}

std::filesystem::path MainWindow::askSourceFile(const std::vector<window::FileFilter>& filters) {
  QFileDialog dialog(this);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // The dialog takes any name, also one of a file that does not exist: the detection then
  // fails and resets the window as a failed drop does.
  dialog.setFileMode(QFileDialog::AnyFile);
  // The entries by their names only, each with its patterns behind it; "*" shows every file,
  // also those without a '.' in their names.
  QStringList entries;
  for (const window::FileFilter& f : filters) {
    QStringList patterns;
    for (const std::string& p : f.patterns) patterns << fromUtf8(p);
    entries << fromUtf8(f.name) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                   QLatin1Char(')');
  }
  dialog.setNameFilters(entries);
  if (!entries.isEmpty()) dialog.selectNameFilter(entries.first());
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setDirectory(QDir::current());
  // Wide and high enough for the name, size, type and date columns of its list.
  dialog.resize(dialog.sizeHint().expandedTo(QSize(twips(this, 10500), twips(this, 6000))));
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return {};
  return filePath(files.first());
}

std::optional<ConversionSettings> MainWindow::askSettings(const ConversionSettings& current) {
  SettingsDialog dialog(current, this);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.settings();
}

void MainWindow::openAbout(const window::AboutTexts& texts) {
  about_ = new AboutWindow(texts, this);
  connect(about_, &QDialog::finished, this, [this] { model_->aboutClosed(); });
  about_->show();
  raiseAbout();
}

void MainWindow::raiseAbout() {
  if (!about_) return;
  about_->raise();
  about_->activateWindow();
}

void MainWindow::closeAbout() {
  if (about_) about_->close();
}

void MainWindow::dismissDialogs() {
  for (int i = 0; i < 8; ++i) {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) break;
    dialog->reject();
  }
}

void MainWindow::closeWindow() { close(); }

// --- The widgets' events --------------------------------------------------------------------

void MainWindow::closeEvent(QCloseEvent* event) {
  if (model_->requestClose())
    event->accept();
  else
    event->ignore();
}

void MainWindow::takeArguments(const QStringList& arguments) {
  std::vector<std::filesystem::path> after;
  for (qsizetype i = 1; i < arguments.size(); ++i) after.push_back(filePath(arguments.at(i)));
  model_->takeArguments(after);
}

void MainWindow::dropFile(const QString& path) { model_->takeSource(filePath(path)); }

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // Convert is the window's default button and Cancel its cancel button.
  const int key = event->key();
  if (((key == Qt::Key_Return || key == Qt::Key_Enter) && model_->pressEnter()) ||
      (key == Qt::Key_Escape && model_->pressEscape())) {
    event->accept();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

// A file URL of the dragged data: its host, and its path on that host.
std::vector<window::DropItem> MainWindow::dropItems(const QMimeData* data) const {
  std::vector<window::DropItem> items;
  if (!data || !data->hasUrls()) return items;
  for (const QUrl& url : data->urls()) {
    window::DropItem item;
    item.isFile = url.isLocalFile();
    if (item.isFile) {
      item.host = url.host().toStdString();
      QUrl here = url;
      here.setHost(QString());
      item.path = filePath(here.toLocalFile());
    }
    items.push_back(std::move(item));
  }
  return items;
}

// Entering the window is the first move over it.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (model_->acceptsDrop(dropItems(event->mimeData())) &&
      (event->possibleActions() & Qt::CopyAction)) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void MainWindow::dropEvent(QDropEvent* event) {
  const std::vector<window::DropItem> items = dropItems(event->mimeData());
  if (!model_->acceptsDrop(items)) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  model_->drop(items);
}

}  // namespace zam::ui
