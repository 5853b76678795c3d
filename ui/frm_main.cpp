#include "ui/frm_main.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSysInfo>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

#include "app/convert.h"
#include "core/detect.h"
#include "core/formats.h"
#include "core/naming.h"
#include "core/os/process.h"
#include "core/texts.h"
#include "ui/fit_label.h"
#include "ui/frm_about.h"
#include "ui/frm_settings.h"
#include "ui/look.h"

namespace zam::ui {
namespace {

// The labels' plain texts, translated where they are shown (frmMain::tr).
const char* const kLabel1 = QT_TRANSLATE_NOOP("zam::ui::frmMain", "変換するファイル");
const char* const kLabel2 = QT_TRANSLATE_NOOP("zam::ui::frmMain", "変換後ファイル名");
const char kSettingsGroup[] = "Settings";
const char kMainLeft[] = "MainLeft";
const char kMainTop[] = "MainTop";
constexpr double kDefaultTwips = 1000;
// Positions are stored in twips; a device-independent pixel is 1/96 inch, 15 twips.
constexpr double kTwipsPerPixel = 15;

QString label1For(SourceFormat format) {
  return frmMain::tr(kLabel1) + QLatin1Char(' ') + QLatin1String(formatOf(format).tag);
}

QString label2For(Target target) {
  return frmMain::tr(kLabel2) + QLatin1Char(' ') + QLatin1String(formatOf(target).tag);
}

// Names cross into the core as its run state holds them (os::pathFromUtf8 reads them): the
// bytes the file system uses on POSIX, UTF-8 on Windows, where QFile::encodeName would give the
// ANSI code page and lose Japanese names.
std::string fileBytes(const QString& name) {
#ifdef _WIN32
  return name.toUtf8().toStdString();
#else
  return QFile::encodeName(name).toStdString();
#endif
}
QString fromFileBytes(const std::string& name) {
#ifdef _WIN32
  return QString::fromUtf8(name);
#else
  return QFile::decodeName(QByteArray::fromStdString(name));
#endif
}
std::filesystem::path filePath(const QString& name) {
#ifdef _WIN32
  return std::filesystem::path(name.toStdWString());
#else
  return std::filesystem::path(fileBytes(name));
#endif
}

// A stored position in twips; a missing value or one that is not a number gives the default.
double storedTwips(const QSettings& settings, const char* key) {
  QVariant value = settings.value(QLatin1String(key));
  if (!value.isValid()) return kDefaultTwips;
  bool ok = false;
  double twips = value.toString().trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(twips) || std::fabs(twips) > 1e8) return kDefaultTwips;
  return twips;
}

// The per-user store of application ZAM, at its section "Settings".
class Settings : public QSettings {
 public:
  Settings() : QSettings(QString::fromLatin1(kAppTitle), QString::fromLatin1(kAppTitle)) {
    beginGroup(QLatin1String(kSettingsGroup));
  }
};

// The local file that a dropped URL names, or empty. A file URL without a host, or naming this
// host (file://localhost/..., as some desktops write it), is a path on this machine; on Windows
// one naming another host is a network share (\\host\path).
QString localFileOf(const QUrl& url) {
  if (!url.isLocalFile()) return QString();
  const QString host = url.host();
  if (host.isEmpty()) return url.toLocalFile();
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
      host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0) {
    QUrl here = url;
    here.setHost(QString());
    return here.toLocalFile();
  }
#ifdef _WIN32
  return url.toLocalFile();
#else
  return QString();
#endif
}

// A drag or drop of the desktop's file list: a list of URLs whose first one is a local file.
bool isFileList(const QMimeData* data) {
  if (!data || !data->hasUrls()) return false;
  const QList<QUrl> urls = data->urls();
  return !urls.isEmpty() && !localFileOf(urls.first()).isEmpty();
}

}  // namespace

frmMain::frmMain(QWidget* parent) : QMainWindow(parent), frame_(*this) {
  setObjectName("frmMain");
  setFont(uiFont());
  // The About window, the message boxes and the Open dialog take the window's font too.
  setAttribute(Qt::WA_WindowPropagation);
  setWindowTitle(QStringLiteral("Zamverter"));
  setWindowIcon(QIcon(iconPath()));
  // A fixed single border: no maximize and no minimize button.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setContextMenuPolicy(Qt::NoContextMenu);
  setAcceptDrops(true);
  buildMenus();
  buildControls();
  Form_Load();
  // A request to end the program (SIGTERM, SIGHUP) is looked for here while the window waits for
  // the user, and at every event pump of a run.
  auto* quitWatch = new QTimer(this);
  connect(quitWatch, &QTimer::timeout, this, [this] {
    if (os::takeQuitRequest()) quitOnRequest();
  });
  quitWatch->start(200);
}

frmMain::~frmMain() = default;

void frmMain::buildMenus() {
  mnuFile = menuBar()->addMenu(tr("ファイル(&F)"));
  mnuFileOpen = mnuFile->addAction(tr("開く(&O)"));
  mnuFileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  mnuFileBar6 = mnuFile->addSeparator();
  mnuFileBar6->setVisible(false);
  mnuFileExit = mnuFile->addAction(tr("終了(&X)"));
  // Commands on the menu bar itself, without sub-items.
  mnuSettings = menuBar()->addAction(tr("設定(&S)..."));
  mnuHelpAbout = menuBar()->addAction(tr("Ver情報(&A)..."));
  const std::pair<QObject*, const char*> names[] = {
      {mnuFile, "mnuFile"},         {mnuFileOpen, "mnuFileOpen"}, {mnuFileBar6, "mnuFileBar6"},
      {mnuFileExit, "mnuFileExit"}, {mnuSettings, "mnuSettings"}, {mnuHelpAbout, "mnuHelpAbout"}};
  for (const auto& [object, name] : names) object->setObjectName(QLatin1String(name));
  connect(mnuFileOpen, &QAction::triggered, this, &frmMain::mnuFileOpen_Click);
  connect(mnuFileExit, &QAction::triggered, this, &frmMain::mnuFileExit_Click);
  connect(mnuSettings, &QAction::triggered, this, &frmMain::mnuSettings_Click);
  connect(mnuHelpAbout, &QAction::triggered, this, &frmMain::mnuHelpAbout_Click);

  tbToolBar = addToolBar(QStringLiteral("tbToolBar"));
  tbToolBar->setObjectName("tbToolBar");
  tbToolBar->setMovable(false);
  tbToolBar->setFloatable(false);
  tbToolBar->setIconSize(QSize(16, 16));
  tbToolBar->toggleViewAction()->setVisible(false);
  tbOpen = tbToolBar->addAction(QIcon(openPicturePath()), QString());
  tbOpen->setData(QStringLiteral("Open"));
  tbOpen->setToolTip(tr("開く"));
  tbOpen->setObjectName("tbOpen");
  tbExit = tbToolBar->addAction(QIcon(exitPicturePath()), QString());
  tbExit->setData(QStringLiteral("Exit"));
  tbExit->setToolTip(tr("終了"));
  tbExit->setObjectName("tbExit");
  connect(tbToolBar, &QToolBar::actionTriggered, this, &frmMain::tbToolBar_ButtonClick);

  // The settings in force, in the toolbar's free room right of its buttons: always there, so
  // that showing them moves nothing.
  lblSettings = new FitLabel(tbToolBar);
  lblSettings->setObjectName("lblSettings");
  lblSettings->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  lblSettings->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblSettings->setContentsMargins(twips(this, 60), 0, twips(this, 60), 0);
  QFont small = font();
  small.setPointSizeF(font().pointSizeF() * 0.8);
  lblSettings->setFont(small);
  QPalette marked = lblSettings->palette();
  marked.setColor(QPalette::WindowText, marked.color(QPalette::Link));
  lblSettings->setPalette(marked);
  tbToolBar->addWidget(lblSettings);
}

void frmMain::buildControls() {
  auto* central = new QWidget(this);
  setCentralWidget(central);

  Label1 = new QLabel(frmMain::tr(kLabel1), central);
  List1 = new QListWidget(central);
  Option1 = new QRadioButton(QStringLiteral("Binary"), central);
  Option2 = new QRadioButton(QStringLiteral("Intel HEX"), central);
  Option3 = new QRadioButton(QStringLiteral("Motorola S"), central);
  Command5 = new QPushButton(tr("変換"), central);
  Label2 = new QLabel(frmMain::tr(kLabel2), central);
  Text1 = new QLineEdit(central);
  ProgressBar1 = new QProgressBar(central);
  Command3 = new QPushButton(tr("中止"), central);
  const std::pair<QWidget*, const char*> names[] = {
      {Label1, "Label1"},    {List1, "List1"},     {Option1, "Option1"},
      {Option2, "Option2"},  {Option3, "Option3"}, {Command5, "Command5"},
      {Label2, "Label2"},    {Text1, "Text1"},     {ProgressBar1, "ProgressBar1"},
      {Command3, "Command3"}};
  for (const auto& [widget, name] : names) widget->setObjectName(QLatin1String(name));

  Option1->setToolTip(tr("バイナリ－形式に変換します．"));
  Option2->setToolTip(tr("Intel HEX形式②変換します．4GByteまで変換可能です．"));
  Option3->setToolTip(tr("Motorola S形式に変換します．16MBまで変換可能です．"));
  targets_ = new QButtonGroup(this);
  targets_->addButton(Option1);
  targets_->addButton(Option2);
  targets_->addButton(Option3);
  for (QRadioButton* o : {Option1, Option2, Option3}) o->setEnabled(false);
  Command5->setEnabled(false);
  Command3->setEnabled(false);

  // One row for the source's bare name, as wide as the destination box.
  List1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  List1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  List1->setFixedHeight(List1->fontMetrics().height() + 2 * List1->frameWidth() + 4);
  List1->setMinimumWidth(twips(this, 3135));
  Text1->setMinimumWidth(twips(this, 3135));
  // Only the desktop's file drops reach the window; the destination box takes no drops itself.
  Text1->setAcceptDrops(false);
  ProgressBar1->setTextVisible(false);
  // An idle bar is an empty trough in the window's own shade, not a white field that could be
  // taken for a second, empty text box below the destination's.
  QPalette trough = ProgressBar1->palette();
  trough.setColor(QPalette::Base, trough.color(QPalette::Window).darker(108));
  ProgressBar1->setPalette(trough);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  Command5->setMinimumWidth(twips(this, 975));
  Command5->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  Command3->setMinimumWidth(twips(this, 615));
  ProgressBar1->setFixedHeight(Command3->sizeHint().height());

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
  column->addLayout(indented(Label1, 120));
  column->addWidget(List1);
  column->addSpacing(twips(this, 150));

  auto* targetsRow = new QHBoxLayout;
  targetsRow->addSpacing(twips(this, 240));
  auto* options = new QVBoxLayout;
  options->setSpacing(twips(this, 45));
  options->addWidget(Option1);
  options->addWidget(Option2);
  options->addWidget(Option3);
  targetsRow->addLayout(options);
  targetsRow->addStretch(1);
  targetsRow->addSpacing(twips(this, 240));
  targetsRow->addWidget(Command5);
  column->addLayout(targetsRow);
  column->addSpacing(twips(this, 60));

  column->addLayout(indented(Label2, 120));
  column->addWidget(Text1);
  column->addSpacing(twips(this, 30));
  auto* runRow = new QHBoxLayout;
  runRow->setSpacing(twips(this, 105));
  runRow->addWidget(ProgressBar1, 1);
  runRow->addWidget(Command3);
  column->addLayout(runRow);

  // Fixed size: the window is as large as its controls need in the font at hand, and as wide as
  // the menu bar's commands, so that none of them goes into an overflow menu.
  central->setMinimumWidth(menuBar()->sizeHint().width());
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  connect(Option1, &QRadioButton::clicked, this, &frmMain::Option1_Click);
  connect(Option2, &QRadioButton::clicked, this, &frmMain::Option2_Click);
  connect(Option3, &QRadioButton::clicked, this, &frmMain::Option3_Click);
  connect(Command5, &QPushButton::clicked, this, &frmMain::Command5_Click);
  connect(Command3, &QPushButton::clicked, this, &frmMain::Command3_Click);
}

// --- Start and end --------------------------------------------------------------------------

void frmMain::Form_Load() {
  const Settings settings;
  double left = storedTwips(settings, kMainLeft);
  double top = storedTwips(settings, kMainTop);
  // The stored position is the top-left corner of the client area, both when placing the window
  // here and when reading it in Form_Unload. The frame belongs to the window manager and its size
  // is unknown until the window is mapped, so on X11 a frame position given now ends up as the
  // client's, and the window would climb by its title bar at every start; the client position
  // is kept as given, so an unmoved window stores what it was placed at.
  const QPoint at(static_cast<int>(std::lround(left / kTwipsPerPixel)),
                  static_cast<int>(std::lround(top / kTwipsPerPixel)));
  layout()->activate();  // the fixed size, so that placing the window keeps it
  setGeometry(QRect(at, size()));
  loadedAt_ = at;
  loadedLeft_ = left;
  loadedTop_ = top;
  settings_ = storedSettings(settings);
  showSettingsInForce();
}

void frmMain::Form_Unload() {
  if (about_) about_->close();
  if (isMinimized()) return;
  Settings settings;
  const QPoint at = geometry().topLeft();
  // A window that was not moved keeps the twips it was placed at, which need not be a whole
  // number of pixels (the default 1000 is 66.7 pixels).
  const bool moved = at != loadedAt_;
  settings.setValue(QLatin1String(kMainLeft),
                    QString::number(moved ? at.x() * kTwipsPerPixel : loadedLeft_));
  settings.setValue(QLatin1String(kMainTop),
                    QString::number(moved ? at.y() * kTwipsPerPixel : loadedTop_));
  settings.sync();
}

void frmMain::closeEvent(QCloseEvent* event) {
  if (frame_.running()) {
    // The run owns the files it is writing: ask it to cancel, let it end through its cancel
    // ending (which removes its partial output), and close when Convert returns.
    closePending_ = true;
    zam::Command3_Click(frame_);
    event->ignore();
    return;
  }
  Form_Unload();
  event->accept();
  os::quitCarriedOut();
}

void frmMain::quitOnRequest() {
  // A dialog that waits for the user (the Open dialog, a box of the run) would hold the close
  // back: it is dismissed. Then the window closes as its close box would: a run is cancelled,
  // and the window closes when the run has ended.
  for (int i = 0; i < 8; ++i) {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) break;
    dialog->reject();
  }
  close();
}

void frmMain::mnuFileExit_Click() { close(); }

void frmMain::mnuSettings_Click() {
  if (frame_.running()) return;
  frmSettings dialog(settings_, this);
  if (dialog.exec() != QDialog::Accepted) return;
  settings_ = dialog.settings();
  Settings store;
  storeSettings(store, settings_);
  store.sync();
  showSettingsInForce();
}

void frmMain::showSettingsInForce() {
  lblSettings->setTexts(settingsInForce(settings_));
  lblSettings->setToolTip(settingsInForceDetails(settings_));
}

void frmMain::mnuHelpAbout_Click() {
  // A closed About window is deleted once control returns to the event loop; until then a new
  // request gets a new window.
  if (about_ && about_->isHidden()) about_.clear();
  if (!about_) about_ = new frmAbout(this);
  about_->show();
  about_->raise();
  about_->activateWindow();
}

void frmMain::tbToolBar_ButtonClick(QAction* button) {
  const QString key = button->data().toString();
  if (key == QLatin1String("Open"))
    mnuFileOpen_Click();
  else if (key == QLatin1String("Exit"))
    mnuFileExit_Click();
}

void frmMain::takeArguments(const QStringList& arguments) {
  if (arguments.size() > 1) dropFile(arguments.at(1));
}

// --- Keys -----------------------------------------------------------------------------------

void frmMain::keyPressEvent(QKeyEvent* event) {
  // Convert is the window's default button and Cancel its cancel button.
  const int key = event->key();
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && Command5->isEnabled()) {
    Command5->click();
    event->accept();
    return;
  }
  if (key == Qt::Key_Escape && Command3->isEnabled()) {
    Command3->click();
    event->accept();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

// --- Source selection -----------------------------------------------------------------------

void frmMain::mnuFileOpen_Click() {
  if (frame_.running()) return;
  List1->clear();
  Text1->clear();
  QFileDialog dialog(this);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // The dialog takes any name, also one of a file that does not exist: the detection then
  // fails and resets the window as a failed drop does.
  dialog.setFileMode(QFileDialog::AnyFile);
  // One entry, showing every file, also those without a '.' in their names.
  dialog.setNameFilter(tr("すべてのファイル形式 (*.*) (*)"));
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setDirectory(QDir::current());
  if (dialog.exec() != QDialog::Accepted) return;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty() || files.first().isEmpty()) return;
  // This dialog leaves the current directory alone; the drop path makes the folder current.
  dropFile(files.first());
}

// Entering the window is the first move over it.
void frmMain::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void frmMain::dragMoveEvent(QDragMoveEvent* event) {
  if (!frame_.running() && isFileList(event->mimeData()) &&
      (event->possibleActions() & Qt::CopyAction)) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void frmMain::dropEvent(QDropEvent* event) {
  if (frame_.running() || !isFileList(event->mimeData())) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  Form_OLEDragDrop(event->mimeData());
}

void frmMain::Form_OLEDragDrop(const QMimeData* data) {
  if (!isFileList(data)) return;
  dropFile(localFileOf(data->urls().first()));
}

void frmMain::dropFile(const QString& path) {
  if (frame_.running()) return;
  List1->clear();
  // The folder before the last '/' becomes current (the root for a file in the root), and the
  // name after it goes into the list. A folder, a missing or an unreadable file fails in the
  // detection, after it has reset the options; a folder that cannot be made current fails
  // before anything else has changed.
  const QFileInfo info(path);
  if (path.isEmpty() || !QDir::setCurrent(info.absolutePath())) {
    resetSource();
    return;
  }
  sourceFolder_ = filePath(info.absolutePath());
  List1->addItem(info.fileName());
  // A name too long for the list is elided there; its hover text shows the whole path.
  List1->item(0)->setToolTip(QDir::toNativeSeparators(info.absoluteFilePath()));
  if (!fileCheck()) resetSource();
}

void frmMain::resetSource() {
  List1->clear();
  Label1->setText(frmMain::tr(kLabel1));
  Label2->setText(frmMain::tr(kLabel2));
  Text1->clear();
  Command5->setEnabled(false);
}

// --- Detection and naming -------------------------------------------------------------------

void frmMain::selectNoTarget() {
  targets_->setExclusive(false);
  for (QRadioButton* o : {Option1, Option2, Option3}) o->setChecked(false);
  targets_->setExclusive(true);
}

QRadioButton* frmMain::option(Target target) const {
  switch (target) {
    case Target::Binary:
      return Option1;
    case Target::IntelHex:
      return Option2;
    case Target::MotorolaS:
      break;
  }
  return Option3;
}

bool frmMain::fileCheck() {
  Option1->setEnabled(false);
  Option2->setEnabled(true);
  Option3->setEnabled(true);
  selectNoTarget();
  Label1->setText(label1For(SourceFormat::Binary));

  const std::string source = sourceEntry();
  const Detection detection = detectFormat(sourceFolder_ / source);
  if (!detection.readable) return false;
  if (detection.tooBig || detection.firstRecordFails) {
    // No target takes it: refused at once, as Convert would refuse it (a binary source too big
    // for the writers, a text source whose first record fails), and no source is kept.
    message(detection.tooBig ? sourceTooBigText(source) : firstRecordErrorText(source, detection),
            Icon::Error, text::kTitleError);
    return false;
  }
  const SourceFormat format = detection.format;
  for (Target t : {Target::Binary, Target::IntelHex, Target::MotorolaS})
    option(t)->setEnabled(targetOffered(format, t));
  // A binary source leaves the kind of the latest text source as it was.
  if (SourceKind kind = sourceKindOf(format); kind != SourceKind::None)
    frame_.state().SourceKind = kind;
  Label1->setText(label1For(format));

  const Target target = proposedTarget(format);
  Label2->setText(frmMain::tr(kLabel2));
  option(target)->setChecked(true);
  Text1->setText(fromFileBytes(proposedName(source, target)));
  Label2->setText(label2For(target));
  Text1->setFocus();
  Text1->selectAll();
  offerConvert();
  return true;
}

void frmMain::Option1_Click() { optionClicked(Target::Binary); }
void frmMain::Option2_Click() { optionClicked(Target::IntelHex); }
void frmMain::Option3_Click() { optionClicked(Target::MotorolaS); }

void frmMain::optionClicked(Target target) {
  offerConvert();
  Text1->setText(fromFileBytes(proposedName(sourceEntry(), target)));
  Label2->setText(label2For(target));
}

void frmMain::offerConvert() {
  // One run at a time: while a run is active Convert stays disabled whatever the user picks.
  if (!frame_.running()) Command5->setEnabled(true);
}

// --- Convert, Cancel and the run's host -----------------------------------------------------

void frmMain::Command5_Click() {
  if (frame_.running()) return;
  frame_.setSettings(settings_);
  holdForRun(true);
  zam::Command5_Click(frame_);
  holdForRun(false);
  // After a run Convert waits for the user to pick a target or a source again.
  Command5->setEnabled(false);
  if (closePending_) {
    closePending_ = false;
    close();
  }
}

void frmMain::holdForRun(bool running) {
  QRadioButton* const options[] = {Option1, Option2, Option3};
  for (int i = 0; i < 3; ++i) {
    if (running) optionsEnabled_[i] = options[i]->isEnabled();
    options[i]->setEnabled(running ? false : optionsEnabled_[i]);
  }
  for (QAction* a : {mnuFileOpen, tbOpen, mnuSettings}) a->setEnabled(!running);
  Text1->setReadOnly(running);
  setAcceptDrops(!running);
}

void frmMain::Command3_Click() { zam::Command3_Click(frame_); }

std::string frmMain::sourceEntry() {
  return List1->count() > 0 ? fileBytes(List1->item(0)->text()) : std::string();
}

std::string frmMain::destinationText() { return fileBytes(Text1->text()); }

void frmMain::setProgressMaximum(double maximum) {
  progressMax_ = maximum;
  // The bar counts in int; a very large maximum is scaled down.
  progressScale_ = maximum > 1e9 ? 1e9 / maximum : 1;
  ProgressBar1->setMaximum(static_cast<int>(std::lround(maximum * progressScale_)));
}

void frmMain::setProgressValue(double value) {
  long scaled = std::lround(value * progressScale_);
  if (scaled < 0) scaled = 0;
  if (scaled > ProgressBar1->maximum()) scaled = ProgressBar1->maximum();
  ProgressBar1->setValue(static_cast<int>(scaled));
}

void frmMain::pumpEvents() {
  deliverCancel();
  Q_EMIT eventsPumped();
}

void frmMain::deliverCancel() {
  // A click on Cancel and Esc reach the run only as events: those waiting are delivered.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (os::takeQuitRequest()) quitOnRequest();
  // A close during the run keeps asking for the cancel until the run has seen it (the start of
  // a run resets the request).
  if (closePending_) zam::Command3_Click(frame_);
}

void frmMain::message(const std::string& text, Icon icon, const std::string& title) {
  QString shown = QString::fromUtf8(text);
  shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QMessageBox box(icon == Icon::Error ? QMessageBox::Critical : QMessageBox::Information,
                  QString::fromUtf8(title), shown, QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void frmMain::setCancelEnabled(bool enabled) { Command3->setEnabled(enabled); }
void frmMain::setConvertEnabled(bool enabled) { Command5->setEnabled(enabled); }
bool frmMain::targetSelected(Target target) { return option(target)->isChecked(); }

}  // namespace zam::ui
