// The window's widgets on the offscreen platform: what only real widgets show of what the
// window's model decides (its rules are tests/window_model_test.cpp's): texts and their room at
// 96 and 144 dpi, Qt's own dialogs and their translations, the real Open dialog, drags and URL
// drops, keys and clicks reaching the model, the saved position of a real window.
#include <gtest/gtest.h>
#include <signal.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QHeaderView>
#include <QImageReader>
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
#include <QSpinBox>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>
#include <QtTest/QTest>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "core/os/process.h"
#include "core/texts.h"
#include "support/fake_view.h"
#include "support/files.h"
#include "support/japanese.h"
#include "ui/about_window.h"
#include "ui/application.h"
#include "ui/fit_label.h"
#include "ui/language.h"
#include "ui/main_window.h"
#include "ui/run_thread.h"
#include "ui/settings_dialog.h"
#include "window/texts.h"

// Failures show texts as text (found by argument-dependent lookup in QString's namespace).
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace fs = std::filesystem;
using namespace zam;
using zam::ui::AboutWindow;
using zam::ui::FitLabel;
using zam::ui::MainWindow;
using zam::ui::SettingsDialog;

namespace {

QString q(const char* utf8) { return QString::fromUtf8(utf8); }
QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

// Every message box that appears is recorded and closed with its OK button, as a user would; a
// Yes/No question is recorded apart and answered with `answer` (Yes unless a test says otherwise,
// so that a conversion over an earlier destination goes on).
class BoxCloser {
 public:
  struct Box {
    QString text;
    QMessageBox::Icon icon;
    QString title;
  };

  BoxCloser() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
        boxes.push_back({box->text(), box->icon(), box->windowTitle()});
        ok->click();
        return;
      }
      questions.push_back({box->text(), box->icon(), box->windowTitle()});
      if (onQuestion) {
        onQuestion(box);
        return;
      }
      box->button(answer)->click();
    });
    timer_.start();
  }
  std::vector<Box> boxes;
  std::vector<Box> questions;
  // Its timer's events wait for a run's next pump like any other: a test may keep them away.
  void pause() { timer_.stop(); }
  void resume() { timer_.start(); }
  QMessageBox::StandardButton answer = QMessageBox::Yes;
  std::function<void(QMessageBox*)> onQuestion;  // acts on a question instead of the answer

 private:
  QTimer timer_;
};

// Acts on the Open dialog once it is shown: `act` gets the dialog and closes it.
class DialogDriver {
 public:
  explicit DialogDriver(std::function<void(QFileDialog*)> act) : act_(std::move(act)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return;
      timer_.stop();
      act_(dialog);
    });
    timer_.start();
  }

 private:
  std::function<void(QFileDialog*)> act_;
  QTimer timer_;
};

// Acts on a modal dialog of type T once it is shown; `act` closes it.
template <class T>
class ModalDriver {
 public:
  explicit ModalDriver(std::function<void(T*)> act) : act_(std::move(act)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return;
      timer_.stop();
      act_(dialog);
    });
    timer_.start();
  }

 private:
  std::function<void(T*)> act_;
  QTimer timer_;
};

std::unique_ptr<QMimeData> fileList(const std::vector<fs::path>& files) {
  auto data = std::make_unique<QMimeData>();
  QList<QUrl> urls;
  for (const auto& f : files) urls.append(QUrl::fromLocalFile(q(f)));
  data->setUrls(urls);
  return data;
}

// Drags the data over the window and drops it there. True when the window took the drag with
// the copy effect.
bool dragAndDrop(MainWindow& w, const QMimeData* data) {
  const QPoint at = w.rect().center();
  const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
  QDragEnterEvent enter(at, offered, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &enter);
  const bool taken = enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
  QDropEvent drop(QPointF(at), offered, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &drop);
  return taken;
}

bool dropFiles(MainWindow& w, const std::vector<fs::path>& files) {
  auto data = fileList(files);
  return dragAndDrop(w, data.get());
}

fs::path makeFile(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  test::writeFile(p, bytes);
  return fs::canonical(p);
}

// The child of that type and object name; a test failure when there is none.
template <class T>
T* child(const QObject& parent, const char* name) {
  T* found = parent.findChild<T*>(QLatin1String(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

// The main window's controls, found by their object names (those of its work area below the
// central widget, so that no control of the About window is found in their place).
struct Controls {
  explicit Controls(const MainWindow& w)
      : toolBar(child<QToolBar>(w, "toolBar")),
        openButton(child<QAction>(w, "openButton")),
        exitButton(child<QAction>(w, "exitButton")),
        fileMenu(child<QMenu>(w, "fileMenu")),
        openAction(child<QAction>(w, "openAction")),
        fileSeparator(child<QAction>(w, "fileSeparator")),
        exitAction(child<QAction>(w, "exitAction")),
        aboutAction(child<QAction>(w, "aboutAction")),
        sourceLabel(child<QLabel>(*w.centralWidget(), "sourceLabel")),
        sourceList(child<QListWidget>(*w.centralWidget(), "sourceList")),
        targetBinary(child<QRadioButton>(*w.centralWidget(), "targetBinary")),
        targetHex(child<QRadioButton>(*w.centralWidget(), "targetHex")),
        targetMot(child<QRadioButton>(*w.centralWidget(), "targetMot")),
        convertButton(child<QPushButton>(*w.centralWidget(), "convertButton")),
        destinationLabel(child<QLabel>(*w.centralWidget(), "destinationLabel")),
        destinationEdit(child<QLineEdit>(*w.centralWidget(), "destinationEdit")),
        progressBar(child<QProgressBar>(*w.centralWidget(), "progressBar")),
        cancelButton(child<QPushButton>(*w.centralWidget(), "cancelButton")) {}

  QToolBar* toolBar;
  QAction* openButton;
  QAction* exitButton;
  QMenu* fileMenu;
  QAction* openAction;
  QAction* fileSeparator;
  QAction* exitAction;
  QAction* aboutAction;
  QLabel* sourceLabel;
  QListWidget* sourceList;
  QRadioButton* targetBinary;
  QRadioButton* targetHex;
  QRadioButton* targetMot;
  QPushButton* convertButton;
  QLabel* destinationLabel;
  QLineEdit* destinationEdit;
  QProgressBar* progressBar;
  QPushButton* cancelButton;
};

// A binary image: no byte of it lies in '0'..'F' or is 'S'.
const std::string kBinary("\x00\x10\xFF\x80", 4);

fs::path currentFolder() { return fs::canonical(QDir::currentPath().toStdString()); }

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(settingsDir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_.path());
  }

  std::unique_ptr<MainWindow> openWindow() {
    auto w = std::make_unique<MainWindow>();
    // A second passes at each look at the clock, so that every pump of a run delivers the
    // window's events and a test can act in the one it counts to.
    w->model().setClock([seconds = 0.0]() mutable { return seconds += 1; });
    w->show();
    return w;
  }

  QVariant stored(const char* key) {
    QSettings s("ZAM", "ZAM");
    return s.value(QString("Settings/") + key);
  }
  void store(const char* key, const QString& value) {
    QSettings s("ZAM", "ZAM");
    s.setValue(QString("Settings/") + key, value);
  }

  // Runs Convert by its button, calling onPump(n) at the end of the n-th event pump of the run.
  void convert(MainWindow& w, std::function<void(int)> onPump = nullptr) {
    int pumps = 0;
    auto c = QObject::connect(&w, &MainWindow::eventsPumped, [&] {
      if (onPump) onPump(pumps);
      ++pumps;
    });
    Controls(w).convertButton->click();
    QObject::disconnect(c);
  }

  // The window makes each source's folder current; the test starts in a folder of its own and
  // gets the current folder back at its end.
  test::TempFolder tmp_{test::TempFolder::Current::Enter};
  QTemporaryDir settingsDir_;
  BoxCloser boxes_;
};

TEST_F(WindowTest, StartsWithItsControlsTextsMenusAndPictures) {
  auto w = openWindow();
  const Controls ctl(*w);
  EXPECT_EQ(w->windowTitle(), "Zamverter");
  EXPECT_FALSE(w->windowIcon().pixmap(32, 32).isNull());
  EXPECT_TRUE(QImageReader::supportedImageFormats().contains("svg"));
  EXPECT_TRUE(QFontInfo(ctl.sourceLabel->font()).family().startsWith("Noto Sans CJK"));
  // Fixed size, no maximize or minimize button.
  EXPECT_EQ(w->minimumSize(), w->maximumSize());
  EXPECT_FALSE(w->windowFlags() & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);

  EXPECT_EQ(ctl.sourceLabel->text(), q("変換するファイル"));
  EXPECT_EQ(ctl.destinationLabel->text(), q("変換後ファイル名"));
  EXPECT_EQ(ctl.sourceList->count(), 0);
  EXPECT_EQ(ctl.destinationEdit->text(), "");
  const std::tuple<QRadioButton*, const char*, const char*> options[] = {
      {ctl.targetBinary, "Binary", "バイナリ－形式に変換します．"},
      {ctl.targetHex, "Intel HEX", "Intel HEX形式②変換します．4GByteまで変換可能です．"},
      {ctl.targetMot, "Motorola S", "Motorola S形式に変換します．16MBまで変換可能です．"}};
  for (const auto& [option, label, hover] : options) {
    EXPECT_EQ(option->text(), label);
    EXPECT_EQ(option->toolTip(), q(hover));
    EXPECT_FALSE(option->isEnabled());
    EXPECT_FALSE(option->isChecked());
  }
  EXPECT_EQ(ctl.convertButton->text(), q("変換"));
  EXPECT_EQ(ctl.cancelButton->text(), q("中止"));
  EXPECT_FALSE(ctl.convertButton->isEnabled());
  EXPECT_FALSE(ctl.cancelButton->isEnabled());
  EXPECT_EQ(ctl.progressBar->value(), 0);

  // Every text fits its control in the font at hand.
  for (QWidget* c : std::initializer_list<QWidget*>{ctl.sourceLabel, ctl.destinationLabel,
                                                    ctl.targetBinary, ctl.targetHex, ctl.targetMot,
                                                    ctl.convertButton, ctl.cancelButton}) {
    EXPECT_GE(c->width(), c->sizeHint().width()) << c->objectName().toStdString();
    EXPECT_GE(c->height(), c->sizeHint().height()) << c->objectName().toStdString();
  }

  const QList<QAction*> bar = w->menuBar()->actions();
  ASSERT_EQ(bar.size(), 3);
  EXPECT_EQ(bar[0]->menu(), ctl.fileMenu);
  EXPECT_EQ(ctl.fileMenu->title(), q("ファイル(&F)"));
  EXPECT_EQ(bar[1], child<QAction>(*w, "settingsAction"));
  EXPECT_EQ(bar[1]->text(), q("設定(&S)..."));
  EXPECT_EQ(bar[1]->menu(), nullptr);
  EXPECT_EQ(bar[2], ctl.aboutAction);
  EXPECT_EQ(ctl.aboutAction->text(), q("Ver情報(&A)..."));
  EXPECT_EQ(ctl.aboutAction->menu(), nullptr);
  const QList<QAction*> file = ctl.fileMenu->actions();
  ASSERT_EQ(file.size(), 3);
  EXPECT_EQ(file[0]->text(), q("開く(&O)"));
  EXPECT_EQ(file[0]->shortcut(), QKeySequence("Ctrl+O"));
  EXPECT_TRUE(file[1]->isSeparator());
  EXPECT_FALSE(file[1]->isVisible());
  EXPECT_EQ(file[2]->text(), q("終了(&X)"));

  // The two buttons, then the settings in force.
  QList<QAction*> buttons = ctl.toolBar->actions();
  ASSERT_EQ(buttons.size(), 3);
  EXPECT_EQ(ctl.toolBar->widgetForAction(buttons.takeLast()), child<QLabel>(*w, "settingsInForce"));
  EXPECT_EQ(buttons[0]->data().toString(), "Open");
  EXPECT_EQ(buttons[0]->toolTip(), q("開く"));
  EXPECT_EQ(buttons[1]->data().toString(), "Exit");
  EXPECT_EQ(buttons[1]->toolTip(), q("終了"));
  for (QAction* b : buttons) {
    EXPECT_TRUE(b->text().isEmpty());
    EXPECT_FALSE(b->icon().pixmap(16, 16).isNull());
  }
  EXPECT_EQ(ctl.toolBar->iconSize(), QSize(16, 16));
}

// A drop of each kind, and the widgets show what the detection offers.
TEST_F(WindowTest, DropOfEachKindOffersItsTargets) {
  struct Case {
    const char* file;
    std::string bytes;
    const char* label1;
    bool binaryOffered;
    QRadioButton* Controls::*selected;
    const char* label2;
    const char* proposal;
  };
  const Case cases[] = {
      {"hex/PROG.V1.HEX", ":00000001FF\r\n", "変換するファイル [HEX]", true,
       &Controls::targetBinary, "変換後ファイル名 [BIN]", "PROG.bin"},
      {"mot/code.s19", "S804000000FB\r\n", "変換するファイル [MOT]", true, &Controls::targetBinary,
       "変換後ファイル名 [BIN]", "code.bin"},
      // After a text source the binary one offers Intel HEX and Motorola S again.
      {"bin/ROM.BIN", kBinary, "変換するファイル [BIN]", false, &Controls::targetHex,
       "変換後ファイル名 [HEX]", "ROM.hex"},
  };
  auto w = openWindow();
  const Controls ctl(*w);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    fs::path file = makeFile(tmp_.path() / c.file, c.bytes);
    EXPECT_TRUE(dropFiles(*w, {file}));
    ASSERT_EQ(ctl.sourceList->count(), 1);
    EXPECT_EQ(ctl.sourceList->item(0)->text(), q(file.filename()));
    EXPECT_EQ(currentFolder(), file.parent_path());
    EXPECT_EQ(ctl.sourceLabel->text(), q(c.label1));
    EXPECT_EQ(ctl.destinationLabel->text(), q(c.label2));
    EXPECT_EQ(ctl.targetBinary->isEnabled(), c.binaryOffered);
    EXPECT_EQ(ctl.targetHex->isEnabled(), !c.binaryOffered);
    EXPECT_EQ(ctl.targetMot->isEnabled(), !c.binaryOffered);
    EXPECT_TRUE((ctl.*c.selected)->isChecked());
    EXPECT_EQ(ctl.destinationEdit->text(), c.proposal);
    EXPECT_EQ(w->focusWidget(), ctl.destinationEdit);
    EXPECT_EQ(ctl.destinationEdit->selectedText(), c.proposal);
    EXPECT_TRUE(ctl.convertButton->isEnabled());
    QCoreApplication::sendPostedEvents();  // the layout follows the longer label
    EXPECT_GE(ctl.sourceLabel->width(), ctl.sourceLabel->sizeHint().width());
  }
}

TEST_F(WindowTest, TakesTheFirstOfSeveralFilesAndRefusesOtherData) {
  auto w = openWindow();
  const Controls ctl(*w);
  fs::path a = makeFile(tmp_.path() / "a" / "FIRST.BIN", kBinary);
  fs::path b = makeFile(tmp_.path() / "b" / "SECOND.HEX", ":00000001FF\r\n");
  EXPECT_TRUE(dropFiles(*w, {a, b, b}));
  EXPECT_EQ(ctl.sourceList->item(0)->text(), "FIRST.BIN");
  EXPECT_EQ(currentFolder(), a.parent_path());

  // Text and remote addresses are refused while dragging and change nothing when dropped.
  QMimeData text;
  text.setText(q(b));
  QMimeData remote;
  remote.setUrls({QUrl("http://example.com/ROM.BIN")});
  for (const QMimeData* data : {&text, &remote}) {
    EXPECT_FALSE(dragAndDrop(*w, data));
    EXPECT_EQ(ctl.sourceList->item(0)->text(), "FIRST.BIN");
    EXPECT_EQ(ctl.destinationEdit->text(), "FIRST.hex");
    EXPECT_TRUE(ctl.convertButton->isEnabled());
  }
}

// The window after a source that failed: no source, no target offered, plain labels, nothing
// to convert.
void expectNoSource(const Controls& ctl) {
  EXPECT_EQ(ctl.sourceList->count(), 0);
  EXPECT_EQ(ctl.sourceLabel->text(), q("変換するファイル"));
  EXPECT_EQ(ctl.destinationLabel->text(), q("変換後ファイル名"));
  EXPECT_EQ(ctl.destinationEdit->text(), "");
  EXPECT_FALSE(ctl.convertButton->isEnabled());
  for (const QRadioButton* o : {ctl.targetBinary, ctl.targetHex, ctl.targetMot}) {
    EXPECT_FALSE(o->isEnabled());
    EXPECT_FALSE(o->isChecked());
  }
}

TEST_F(WindowTest, OptionClicksProposeTheirNames) {
  auto w = openWindow();
  const Controls ctl(*w);
  dropFiles(*w, {makeFile(tmp_.path() / "ROM.V2.BIN", kBinary)});
  QTest::mouseClick(ctl.targetMot, Qt::LeftButton);
  EXPECT_TRUE(ctl.targetMot->isChecked());
  EXPECT_EQ(ctl.destinationEdit->text(), "ROM.mot");
  EXPECT_EQ(ctl.destinationLabel->text(), q("変換後ファイル名 [MOT]"));
  ctl.destinationEdit->setText("typed.txt");
  ctl.convertButton->setEnabled(false);
  QTest::mouseClick(ctl.targetHex, Qt::LeftButton);
  EXPECT_EQ(ctl.destinationEdit->text(), "ROM.hex");
  EXPECT_EQ(ctl.destinationLabel->text(), q("変換後ファイル名 [HEX]"));
  EXPECT_TRUE(ctl.convertButton->isEnabled());
}

TEST_F(WindowTest, EnterInTheDestinationBoxConvertsAndShowsTheSummary) {
  auto w = openWindow();
  const Controls ctl(*w);
  fs::path source = makeFile(tmp_.path() / "ROM.BIN", kBinary);
  dropFiles(*w, {source});
  QTest::keyClick(ctl.destinationEdit, Qt::Key_Return);

  ASSERT_EQ(boxes_.boxes.size(), 1u);
  const auto& box = boxes_.boxes[0];
  EXPECT_EQ(box.title, "Finish!!");
  EXPECT_EQ(box.icon, QMessageBox::Information);
  EXPECT_EQ(box.text, q("Bin to HEX 変換終了．\nデータサイズ: 4Byte\n変換時間: 0:00:00\n"
                        "トータルサム: 000000018F"));
  EXPECT_EQ(test::listFolder(tmp_.path()), (std::vector<std::string>{"ROM.BIN", "ROM.hex"}));
  // After the run Convert waits for a new choice; Enter then does nothing.
  EXPECT_FALSE(ctl.convertButton->isEnabled());
  EXPECT_FALSE(ctl.cancelButton->isEnabled());
  EXPECT_EQ(ctl.progressBar->value(), 0);
  QTest::keyClick(ctl.destinationEdit, Qt::Key_Return);
  EXPECT_EQ(boxes_.boxes.size(), 1u);
}

// Convert over an existing file asks with a real Yes/No box whose default is No: Enter keeps the
// file, Yes converts over it.
TEST_F(WindowTest, ConvertOverAnExistingFileAsksAndEnterKeepsIt) {
  auto w = openWindow();
  const Controls ctl(*w);
  fs::path source = makeFile(tmp_.path() / "ROM.BIN", kBinary);
  test::writeFile(tmp_.path() / "ROM.hex", "kept\n");
  dropFiles(*w, {source});
  bool asked = false;
  boxes_.onQuestion = [&](QMessageBox* box) {
    asked = true;
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
    EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::No));
    QTest::keyClick(box, Qt::Key_Return);
  };
  QTest::keyClick(ctl.destinationEdit, Qt::Key_Return);
  EXPECT_TRUE(asked);
  ASSERT_EQ(boxes_.questions.size(), 1u);
  EXPECT_EQ(boxes_.questions[0].text, q("ROM.hex は既に存在します．\n置き換えますか？"));
  EXPECT_EQ(boxes_.questions[0].title, q("確認"));
  EXPECT_TRUE(boxes_.boxes.empty());
  EXPECT_EQ(test::readFile(tmp_.path() / "ROM.hex"), "kept\n");
  EXPECT_TRUE(ctl.convertButton->isEnabled());

  boxes_.onQuestion = nullptr;
  boxes_.answer = QMessageBox::Yes;
  QTest::keyClick(ctl.destinationEdit, Qt::Key_Return);
  EXPECT_EQ(boxes_.questions.size(), 2u);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].title, "Finish!!");
  EXPECT_NE(test::readFile(tmp_.path() / "ROM.hex"), "kept\n");
}

TEST_F(WindowTest, CancelFromInsideTheRunsEventPump) {
  for (bool byEsc : {false, true}) {
    SCOPED_TRACE(byEsc ? "Esc" : "Cancel button");
    boxes_.boxes.clear();
    auto w = openWindow();
    const Controls ctl(*w);
    fs::path source = makeFile(tmp_.path() / "BIG.BIN", std::string(640 * 1024, '\x01'));
    dropFiles(*w, {source});
    int maximum = 0;
    convert(*w, [&](int pump) {
      // Pumps 0 and 1 come before the run has begun; from 2 on they are the poll points.
      if (pump != 3) return;
      EXPECT_TRUE(ctl.cancelButton->isEnabled());
      EXPECT_FALSE(ctl.convertButton->isEnabled());
      EXPECT_GT(ctl.progressBar->value(), 0);
      maximum = ctl.progressBar->maximum();
      if (byEsc)
        QTest::keyClick(ctl.destinationEdit, Qt::Key_Escape);
      else
        QTest::mouseClick(ctl.cancelButton, Qt::LeftButton);
    });
    EXPECT_EQ(maximum, 11);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].title, "Canceled");
    EXPECT_EQ(boxes_.boxes[0].icon, QMessageBox::Information);
    EXPECT_TRUE(boxes_.boxes[0].text.startsWith(q("変換中止します．\n経過時間 0:00:")));
    // Nothing half-written is left behind.
    EXPECT_EQ(test::listFolder(tmp_.path()), std::vector<std::string>{"BIG.BIN"});
    EXPECT_FALSE(ctl.cancelButton->isEnabled());
    EXPECT_FALSE(ctl.convertButton->isEnabled());
    EXPECT_EQ(ctl.progressBar->value(), 0);
  }
}

// A Cancel click or Esc that reaches the window after the run's last poll point (here in the
// queue when the last pump was done) ends the run with its cancel box before the result
// replaces the destination: the earlier destination stays.
TEST_F(WindowTest, ACancelThatWaitsAtTheEndOfTheRunIsHonoured) {
  for (bool byEsc : {false, true}) {
    SCOPED_TRACE(byEsc ? "Esc" : "Cancel button");
    boxes_.boxes.clear();
    auto w = openWindow();
    const Controls ctl(*w);
    fs::path source = makeFile(tmp_.path() / "ROM.BIN", std::string(1000, '\x03'));
    makeFile(tmp_.path() / "ROM.hex", "EARLIER");
    dropFiles(*w, {source});
    convert(*w, [&](int pump) {
      // Pump 2 is the poll point of the only pass, the last before the end.
      if (pump != 2) return;
      if (byEsc)
        QCoreApplication::postEvent(
            w.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
      else
        QMetaObject::invokeMethod(ctl.cancelButton, "click", Qt::QueuedConnection);
    });
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].title, "Canceled");
    EXPECT_TRUE(boxes_.boxes[0].text.startsWith(q("変換中止します．\n経過時間 0:00:")));
    EXPECT_EQ(test::readFile(tmp_.path() / "ROM.hex"), "EARLIER");
    EXPECT_EQ(test::listFolder(tmp_.path()), (std::vector<std::string>{"ROM.BIN", "ROM.hex"}));
    EXPECT_FALSE(ctl.cancelButton->isEnabled());
  }
}

// Waits at each painting of the bar's fill in the middle of a run until the run has looked at
// its clock twice more, and then calls `then`: the run goes on while the window paints only when
// it has a thread of its own. A painting during which the run does not go on within half a
// second is let be and the next one watched: one that comes while the run waits for the
// window's turn (a new screen that the run hands over paints the bar at once) cannot see it go
// on, nor can any where the run shares the window's thread.
class FillWaitsForTheRun : public QObject {
 public:
  FillWaitsForTheRun(QProgressBar* bar, const std::atomic<int>& looks, std::function<void()> then)
      : bar_(bar), looks_(looks), then_(std::move(then)) {
    bar->installEventFilter(this);
  }
  bool runWentOn = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Paint || runWentOn || bar_->value() <= 0 ||
        bar_->value() >= bar_->maximum())
      return false;
    const int from = looks_.load();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (looks_.load() < from + 2 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (looks_.load() < from + 2) return false;
    runWentOn = true;
    then_();
    return false;
  }

 private:
  QProgressBar* bar_;
  const std::atomic<int>& looks_;
  std::function<void()> then_;
};

// A run works on a thread of its own: the window paints the bar while the run goes on (no event
// waiting for the window meanwhile, which would stop the run at its next pump), and a Cancel
// click that comes between two of the run's pumps, its press and its release one after the
// other as the display hands them over, reaches the run at its next pump. So does a request to
// end the program, which the window's watch leaves to the run while it is at work.
TEST_F(WindowTest, TheWindowPaintsWhileTheRunGoesOnAndAClickReachesItAtItsNextPump) {
  os::installQuitRequests();
  enum class Then { RunToItsEnd, ClickCancel, Terminate };
  for (Then then : {Then::RunToItsEnd, Then::ClickCancel, Then::Terminate}) {
    SCOPED_TRACE(then == Then::ClickCancel ? "Cancel clicked"
                 : then == Then::Terminate ? "SIGTERM"
                                           : "run to its end");
    const bool canceled = then != Then::RunToItsEnd;
    boxes_.boxes.clear();
    auto w = openWindow();
    const Controls ctl(*w);
    fs::path source = makeFile(tmp_.path() / "BIG.BIN", std::string(640 * 1024, '\x06'));
    dropFiles(*w, {source});
    std::atomic<int> looks{0};
    w->model().setClock([&looks, seconds = 0.0]() mutable {
      ++looks;
      // Slow enough for the click to come while the run goes on.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return seconds += 1;
    });
    boxes_.pause();
    // Should the watch never see its painting, the run's box is closed all the same.
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [&] { boxes_.resume(); });
    fallback.start(3000);
    FillWaitsForTheRun watch(ctl.progressBar, looks, [&] {
      boxes_.resume();
      if (then == Then::Terminate) ::raise(SIGTERM);
      if (then != Then::ClickCancel) return;
      const QPointF middle = QRectF(ctl.cancelButton->rect()).center();
      const QPointF onScreen = ctl.cancelButton->mapToGlobal(middle);
      QCoreApplication::postEvent(ctl.cancelButton,
                                  new QMouseEvent(QEvent::MouseButtonPress, middle, onScreen,
                                                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
      QCoreApplication::postEvent(ctl.cancelButton,
                                  new QMouseEvent(QEvent::MouseButtonRelease, middle, onScreen,
                                                  Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    });
    ctl.convertButton->click();
    boxes_.resume();
    EXPECT_TRUE(watch.runWentOn);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(w->isVisible(), then != Then::Terminate);
    if (canceled) {
      EXPECT_EQ(boxes_.boxes[0].title, "Canceled");
      EXPECT_EQ(test::listFolder(tmp_.path()), std::vector<std::string>{"BIG.BIN"});
    } else {
      EXPECT_EQ(boxes_.boxes[0].title, "Finish!!");
      EXPECT_EQ(test::listFolder(tmp_.path()), (std::vector<std::string>{"BIG.BIN", "BIG.hex"}));
      std::filesystem::remove(tmp_.path() / "BIG.hex");
    }
    EXPECT_EQ(ctl.progressBar->value(), 0);
    EXPECT_FALSE(ctl.cancelButton->isEnabled());
  }
}

// Calls its handler for each event of its type, on the window's thread.
class EventHandler : public QObject {
 public:
  static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 8);
  explicit EventHandler(std::function<void()> handle) : handle_(std::move(handle)) {}

 protected:
  void customEvent(QEvent* event) override {
    if (event->type() == kType) handle_();
  }

 private:
  std::function<void()> handle_;
};

// The events of a receiver that passWithoutHold names reach it while the run is at work and
// goes on; any other receiver's stop the run at its next pump.
TEST(RunThreadTest, AWatchLetThroughLeavesTheRunAtWork) {
  for (bool letThrough : {true, false}) {
    SCOPED_TRACE(letThrough ? "a watch let through" : "another receiver");
    test::FakeView quiet;
    std::atomic<int> handedOver{0};
    quiet.onPump = [&](int) {
      ++handedOver;
      QCoreApplication::processEvents();
    };
    ui::RunThread runs(
        quiet, [](int) {}, [] { return false; }, nullptr);
    window::View& view = runs;
    std::atomic<int> handled{0};
    int whileTheRunHadTheModel = 0;
    EventHandler watch([&] {
      if (runs.runHasTheModel()) ++whileTheRunHadTheModel;
      ++handled;
    });
    if (letThrough) runs.passWithoutHold(&watch);
    runs.run([&] {
      for (int i = 0; i < 3; ++i) {
        QCoreApplication::postEvent(&watch, new QEvent(EventHandler::kType));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (handled.load() == i && std::chrono::steady_clock::now() < end) {
          view.pumpEvents();
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }
    });
    ASSERT_EQ(handled.load(), 3);
    if (letThrough) {
      // Another test's leftover event may still stop the run once, and the watch's next event
      // may then come while the run waits.
      EXPECT_LT(handedOver.load(), 3);
      EXPECT_GE(whileTheRunHadTheModel, 3 - handedOver.load());
    } else {
      EXPECT_GT(handedOver.load(), 0);
      EXPECT_EQ(whileTheRunHadTheModel, 0);
    }
  }
}

// An event of the watch that passWithoutHold names, coming while the run waits for the window's
// turn, holds the run as any event does: the run goes on only once its handler has returned,
// even where the handler's own event loop carries out what the run waits for. The event is
// posted just before the run hands a call over, while the window's thread is busy painting; a
// round in which the run's thread was kept from handing it over before the event came (which
// then rightly goes through) is made again.
TEST(RunThreadTest, AWatchThatComesWhileTheRunWaitsHoldsIt) {
  int roundsInThatOrder = 0;
  for (int round = 0; round < 10 && roundsInThatOrder == 0; ++round) {
    SCOPED_TRACE(round);
    test::FakeView quiet;
    const auto slowPainting = [](int) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    ui::RunThread runs(
        quiet, slowPainting, [] { return false; }, nullptr);
    window::View& view = runs;
    std::atomic<bool> handlerEnded{false};
    bool runHadTheModel = true;
    bool callDoneInTheHandler = false;
    EventHandler watch([&] {
      runHadTheModel = runs.runHasTheModel();
      QCoreApplication::sendPostedEvents(&runs);  // carries out the call that the run handed over
      callDoneInTheHandler = quiet.renders > 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      handlerEnded = true;
    });
    runs.passWithoutHold(&watch);
    bool endedWhenTheRunWentOn = false;
    runs.run([&] {
      window::Screen moved;
      moved.progressValue = 1;
      view.renderBar(moved);
      // The window's thread paints; the watch's event and the run's call wait behind it.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      QCoreApplication::postEvent(&watch, new QEvent(EventHandler::kType));
      view.render(moved);
      endedWhenTheRunWentOn = handlerEnded.load();
    });
    ASSERT_TRUE(handlerEnded.load());
    if (runHadTheModel) continue;  // the event came while the run was at work
    ++roundsInThatOrder;
    EXPECT_TRUE(callDoneInTheHandler);
    EXPECT_TRUE(endedWhenTheRunWentOn);
  }
  EXPECT_EQ(roundsInThatOrder, 1);
}

// The run's pumps take turns with the window's thread: at a pump that stops the run every event
// that waits for the window is delivered before the run goes on (a click's release behind its
// press), and the run's last pump delivers even those that the window's thread has not yet
// looked at (here while it paints the bar).
TEST(RunThreadTest, APumpThatStopsTheRunDeliversEveryEventThatWaits) {
  for (bool lastPump : {false, true}) {
    SCOPED_TRACE(lastPump ? "the run's last pump" : "a pump of the run");
    // A view whose pump delivers the window's events.
    test::FakeView quiet;
    quiet.onPump = [](int) { QCoreApplication::processEvents(); };
    const auto slowPainting = [](int) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    ui::RunThread runs(
        quiet, slowPainting, [] { return false; }, nullptr);
    window::View& view = runs;
    std::atomic<int> seen{0};
    EventHandler counter([&] { ++seen; });
    int seenAtThePump = -1;
    runs.run([&] {
      const auto postEvents = [&] {
        for (int i = 0; i < 3; ++i)
          QCoreApplication::postEvent(&counter, new QEvent(EventHandler::kType));
      };
      if (lastPump) {
        window::Screen moved;
        moved.progressValue = 1;
        view.renderBar(moved);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        postEvents();
        view.pumpAllEvents();
      } else {
        postEvents();
        // The window's thread takes the first event and waits for the run to stop.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        view.pumpEvents();
      }
      seenAtThePump = seen.load();
    });
    EXPECT_EQ(seenAtThePump, 3);
  }
}

TEST_F(WindowTest, DuringARunTheWindowShowsTheRunItDoes) {
  auto w = openWindow();
  const Controls ctl(*w);
  auto* settingsAction = child<QAction>(*w, "settingsAction");
  fs::path source = makeFile(tmp_.path() / "BIG.BIN", std::string(640 * 1024, '\x02'));
  fs::path other = makeFile(tmp_.path() / "OTHER.BIN", kBinary);
  dropFiles(*w, {source});
  QTest::mouseClick(ctl.targetMot, Qt::LeftButton);
  convert(*w, [&](int pump) {
    if (pump != 3) return;
    // What the user could change is disabled; Cancel, Exit and the close box are not.
    for (const QRadioButton* o : {ctl.targetBinary, ctl.targetHex, ctl.targetMot})
      EXPECT_FALSE(o->isEnabled()) << o->objectName().toStdString();
    for (const QAction* a : {ctl.openAction, ctl.openButton, settingsAction})
      EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(ctl.destinationEdit->isReadOnly());
    EXPECT_FALSE(w->acceptDrops());
    EXPECT_TRUE(ctl.cancelButton->isEnabled());
    EXPECT_TRUE(ctl.exitAction->isEnabled());
    EXPECT_TRUE(ctl.exitButton->isEnabled());
    // Clicks, a drop, Ctrl+O, Enter and Convert change nothing.
    QTest::mouseClick(ctl.targetHex, Qt::LeftButton);
    EXPECT_FALSE(dropFiles(*w, {other}));
    QTest::keyClick(w.get(), Qt::Key_O, Qt::ControlModifier);
    QTest::keyClicks(ctl.destinationEdit, "x");
    QTest::keyClick(ctl.destinationEdit, Qt::Key_Return);
    ctl.convertButton->click();
    EXPECT_TRUE(ctl.targetMot->isChecked());
    EXPECT_EQ(ctl.sourceList->item(0)->text(), "BIG.BIN");
    EXPECT_EQ(ctl.destinationEdit->text(), "BIG.mot");
    EXPECT_EQ(ctl.destinationLabel->text(), q("変換後ファイル名 [MOT]"));
  });
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_TRUE(
      boxes_.boxes[0].text.startsWith(q("Bin to Mot 変換終了．\nデータサイズ: 655,360Byte")));
  EXPECT_EQ(test::listFolder(tmp_.path()),
            (std::vector<std::string>{"BIG.BIN", "BIG.mot", "OTHER.BIN"}));
  // After the run everything is as the source left it; Convert waits for a new pick.
  EXPECT_FALSE(ctl.targetBinary->isEnabled());
  EXPECT_TRUE(ctl.targetHex->isEnabled());
  EXPECT_TRUE(ctl.targetMot->isEnabled());
  for (const QAction* a : {ctl.openAction, ctl.openButton, settingsAction})
    EXPECT_TRUE(a->isEnabled());
  EXPECT_FALSE(ctl.destinationEdit->isReadOnly());
  EXPECT_TRUE(w->acceptDrops());
  EXPECT_FALSE(ctl.convertButton->isEnabled());
  QTest::mouseClick(ctl.targetHex, Qt::LeftButton);
  EXPECT_TRUE(ctl.convertButton->isEnabled());
  EXPECT_TRUE(dropFiles(*w, {other}));
  EXPECT_EQ(ctl.destinationEdit->text(), "OTHER.hex");
}

TEST_F(WindowTest, ClosingDuringARunCancelsItThenCloses) {
  auto w = openWindow();
  const Controls ctl(*w);
  fs::path source = makeFile(tmp_.path() / "BIG.BIN", std::string(640 * 1024, '\x04'));
  dropFiles(*w, {source});
  // Closed in the pump before the run begins, and in one of its poll points.
  for (int at : {0, 3}) {
    SCOPED_TRACE(at);
    boxes_.boxes.clear();
    w->show();
    dropFiles(*w, {source});
    convert(*w, [&](int pump) {
      if (pump == at) {
        EXPECT_FALSE(w->close());
      }
    });
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].title, "Canceled");
    EXPECT_EQ(test::listFolder(tmp_.path()), std::vector<std::string>{"BIG.BIN"});
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(stored("MainLeft").isValid());
  }
}

// SIGTERM and SIGHUP close the window as its close box does: during a run the run is cancelled
// first (its output goes, the earlier destination stays) and the window closes when it has
// ended; while the window waits for the user, in the Open dialog too, it closes at once. Each
// saves the position.
TEST_F(WindowTest, TerminationRequestsCloseTheWindowLikeItsCloseBox) {
  os::installQuitRequests();
  fs::path source = makeFile(tmp_.path() / "BIG.BIN", std::string(640 * 1024, '\x05'));
  const std::string earlier = "the earlier destination\n";
  test::writeFile(tmp_.path() / "BIG.hex", earlier);
  enum class When { Idle, InTheOpenDialog, DuringARun };
  const struct {
    const char* name;
    int sig;
    When when;
  } rows[] = {
      {"SIGTERM while idle", SIGTERM, When::Idle},
      {"SIGHUP while idle", SIGHUP, When::Idle},
      {"SIGTERM in the Open dialog", SIGTERM, When::InTheOpenDialog},
      {"SIGTERM during a run", SIGTERM, When::DuringARun},
      {"SIGHUP during a run", SIGHUP, When::DuringARun},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    boxes_.boxes.clear();
    QSettings("ZAM", "ZAM").clear();
    auto w = openWindow();
    const Controls ctl(*w);
    dropFiles(*w, {source});
    switch (row.when) {
      case When::Idle:
        ::raise(row.sig);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }, 5000));
        EXPECT_TRUE(boxes_.boxes.empty());
        break;
      case When::InTheOpenDialog: {
        bool shown = false;
        bool hung = false;
        DialogDriver driver([&](QFileDialog* d) {
          shown = true;
          ::raise(row.sig);
          // Should the request leave the dialog open, the test ends it.
          QTimer::singleShot(5000, d, [&hung, d] {
            hung = true;
            d->reject();
          });
        });
        ctl.openAction->trigger();
        EXPECT_TRUE(shown);
        EXPECT_FALSE(hung);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }, 5000));
        break;
      }
      case When::DuringARun:
        convert(*w, [&](int pump) {
          if (pump == 3) ::raise(row.sig);
        });
        ASSERT_EQ(boxes_.boxes.size(), 1u);
        EXPECT_EQ(boxes_.boxes[0].title, "Canceled");
        EXPECT_FALSE(w->isVisible());
        break;
    }
    EXPECT_EQ(test::listFolder(tmp_.path()), (std::vector<std::string>{"BIG.BIN", "BIG.hex"}));
    EXPECT_EQ(test::readFile(tmp_.path() / "BIG.hex"), earlier);
    EXPECT_TRUE(stored("MainLeft").isValid());
  }
}

// The window's position is its client area's top-left corner, where it was placed and where it
// is read back; this platform gives the window a frame around it.
QPoint placeOf(const MainWindow& w) { return w.geometry().topLeft(); }

TEST_F(WindowTest, PositionIsRestoredAndSavedInTwips) {
  // An unmoved window stores the twips it was given, start after start (the default 1000 lies
  // between two pixels).
  for (int start = 0; start < 3; ++start) {
    SCOPED_TRACE(start);
    auto w = openWindow();  // nothing stored at first: 1000 twips, 67 pixels
    const Controls ctl(*w);
    EXPECT_EQ(placeOf(*w), QPoint(67, 67));
    EXPECT_NE(w->frameGeometry().topLeft(), placeOf(*w));
    ctl.exitAction->trigger();
    EXPECT_EQ(stored("MainLeft").toString(), "1000");
    EXPECT_EQ(stored("MainTop").toString(), "1000");
  }
  {
    auto w = openWindow();
    const Controls ctl(*w);
    w->setGeometry(QRect(QPoint(300, 150), w->size()));
    // The toolbar's Exit button closes the window like File > Exit.
    QTest::mouseClick(ctl.toolBar->widgetForAction(ctl.exitButton), Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
  }
  EXPECT_EQ(stored("MainLeft").toString(), "4500");
  EXPECT_EQ(stored("MainTop").toString(), "2250");
  {
    // Moved and then minimized: nothing is stored. This platform keeps a minimized window's
    // geometry, so without the move a stored position could not tell.
    auto w = openWindow();
    const Controls ctl(*w);
    EXPECT_EQ(placeOf(*w), QPoint(300, 150));
    w->setGeometry(QRect(QPoint(420, 90), w->size()));
    w->showMinimized();
    ASSERT_TRUE(w->isMinimized());
    ASSERT_EQ(placeOf(*w), QPoint(420, 90));
    ctl.exitAction->trigger();
  }
  EXPECT_EQ(stored("MainLeft").toString(), "4500");
  EXPECT_EQ(stored("MainTop").toString(), "2250");

  // Left and top that differ, and neither a whole number of pixels, stay each in its own key.
  store("MainLeft", "1010");
  store("MainTop", "2020");
  {
    auto w = openWindow();
    EXPECT_EQ(placeOf(*w), QPoint(67, 135));
    w->close();
  }
  EXPECT_EQ(stored("MainLeft").toString(), "1010");
  EXPECT_EQ(stored("MainTop").toString(), "2020");

  // A value that is no number gives the default; the others are placed unchanged.
  store("MainLeft", "a lot");
  store("MainTop", "-1500");
  auto w = openWindow();
  EXPECT_EQ(placeOf(*w), QPoint(67, -100));
}

TEST_F(WindowTest, AboutWindowIsOneModelessWindowThatEnterAndEscClose) {
  auto w = openWindow();
  const Controls ctl(*w);
  auto aboutWindows = [] {
    int n = 0;
    for (QWidget* t : QApplication::topLevelWidgets())
      n += qobject_cast<AboutWindow*>(t) && t->isVisible();
    return n;
  };
  ctl.aboutAction->trigger();
  AboutWindow* about = w->about();
  ASSERT_NE(about, nullptr);
  ctl.aboutAction->trigger();
  EXPECT_EQ(w->about(), about);
  EXPECT_EQ(aboutWindows(), 1);
  EXPECT_FALSE(about->isModal());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // A dialog owned by the main window stays out of the taskbar.
  EXPECT_EQ(about->parentWidget(), w.get());
  EXPECT_EQ(about->windowType(), Qt::Dialog);
  EXPECT_EQ(about->windowTitle(), q("ﾊﾞｰｼﾞｮﾝ情報 ZAM"));
  EXPECT_EQ(child<QLabel>(*about, "title")->text(), "ZAM");
  EXPECT_EQ(child<QLabel>(*about, "version")->text(), "Version 0.72.0");
  // Their lines as they are broken (the language test has where).
  EXPECT_EQ(child<QLabel>(*about, "description")->text().remove(QLatin1Char('\n')),
            q("ROMライターに使用するソースファイルの形式を変更するソフトです．"));
  EXPECT_EQ(child<QLabel>(*about, "formatsLabel")->text(), q("変換可能な形式: "));
  EXPECT_EQ(child<QLabel>(*about, "formats")->text(), "Binary, Intel HEX, Motorola S");
  EXPECT_EQ(child<QLabel>(*about, "disclaimer")->text().remove(QLatin1Char('\n')),
            q("警告: ... このソフトは製作途上のβバージョンです．"
              "このソフトを使用して発生した損害について，作者はこれを保証しません．"));
  EXPECT_EQ(child<QFrame>(*about, "separator")->frameShadow(), QFrame::Sunken);
  EXPECT_FALSE(child<QLabel>(*about, "icon")->pixmap().isNull());
  EXPECT_EQ(child<QPushButton>(*about, "okButton")->text(), "OK");

  for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
    QTest::keyClick(w->about(), key);
    EXPECT_EQ(aboutWindows(), 0);
    ctl.aboutAction->trigger();
    EXPECT_EQ(aboutWindows(), 1);
  }
  // Closing the main window closes the About window first.
  w->close();
  EXPECT_EQ(aboutWindows(), 0);
  EXPECT_TRUE(stored("MainLeft").isValid());
}

// The program's arguments, its name first, as QApplication gives them.
TEST_F(WindowTest, FileOnTheCommandLineIsTakenLikeADrop) {
  makeFile(tmp_.path() / "sub" / "ROM.BIN", kBinary);
  auto w = openWindow();
  const Controls ctl(*w);
  w->takeArguments({"zamverter"});
  EXPECT_EQ(ctl.sourceList->count(), 0);
  w->takeArguments({"zamverter", "sub/ROM.BIN"});
  EXPECT_EQ(ctl.sourceList->item(0)->text(), "ROM.BIN");
  EXPECT_EQ(currentFolder(), fs::canonical(tmp_.path() / "sub"));
  EXPECT_EQ(ctl.destinationEdit->text(), "ROM.hex");
}

TEST_F(WindowTest, OpenDialogTakesTheChosenFileAndItsFolder) {
  fs::path file = makeFile(tmp_.path() / "roms" / "IMAGE", kBinary);
  auto w = openWindow();
  const Controls ctl(*w);
  QStringList filters, shownFilters;
  QString shownFilter;
  {
    DialogDriver driver([&](QFileDialog* d) {
      filters = d->nameFilters();
      if (auto* combo = d->findChild<QComboBox*>("fileTypeCombo")) {
        shownFilter = combo->currentText();
        for (int i = 0; i < combo->count(); ++i) shownFilters << combo->itemText(i);
      }
      d->selectFile(q(file));
      static_cast<QDialog*>(d)->accept();  // QFileDialog's own accept() checks the choice
    });
    QTest::mouseClick(ctl.toolBar->widgetForAction(ctl.openButton), Qt::LeftButton);
  }
  // Every file first, and chosen; then the ROM writers' files.
  const QString rom = q("ROMファイル (*.hex;*.ihx;*.mot;*.s19;*.s28;*.s37;*.srec;*.bin)");
  EXPECT_EQ(filters, (QStringList{q("すべてのファイル形式 (*.*) (*)"),
                                  rom + " (*.hex *.ihx *.mot *.s19 *.s28 *.s37 *.srec *.bin)"}));
  EXPECT_EQ(shownFilters, (QStringList{q("すべてのファイル形式 (*.*)"), rom}));
  EXPECT_EQ(shownFilter, q("すべてのファイル形式 (*.*)"));
  EXPECT_EQ(ctl.sourceList->item(0)->text(), "IMAGE");
  EXPECT_EQ(currentFolder(), file.parent_path());
  EXPECT_EQ(ctl.destinationEdit->text(), "IMAGE.hex");

  // A cancelled dialog leaves the list and the box empty; Convert keeps its state.
  {
    DialogDriver driver([](QFileDialog* d) { d->reject(); });
    ctl.openAction->trigger();
  }
  EXPECT_EQ(ctl.sourceList->count(), 0);
  EXPECT_EQ(ctl.destinationEdit->text(), "");
  EXPECT_TRUE(ctl.convertButton->isEnabled());
}

TEST_F(WindowTest, OpenDialogTakesATypedMissingNameAndResetsSilently) {
  fs::path hex = makeFile(tmp_.path() / "a" / "A.HEX", ":00000001FF\r\n");
  fs::path other = tmp_.path() / "b";
  fs::create_directory(other);
  auto w = openWindow();
  const Controls ctl(*w);
  dropFiles(*w, {hex});
  ASSERT_TRUE(ctl.targetBinary->isChecked());
  bool closedByAccept = false;
  {
    DialogDriver driver([&](QFileDialog* d) {
      d->setDirectory(q(other));
      auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(edit, nullptr);
      QTest::keyClicks(edit, "missing.bin");
      QTest::keyClick(edit, Qt::Key_Return);  // the dialog's Open button checks the typed name
      closedByAccept = !d->isVisible();
      if (d->isVisible()) d->reject();
    });
    ctl.openAction->trigger();
  }
  EXPECT_TRUE(closedByAccept);
  EXPECT_TRUE(boxes_.boxes.empty());
  EXPECT_EQ(currentFolder(), fs::canonical(other));
  expectNoSource(ctl);
}

// A folder dropped after a file resets the real window fully: no option can be clicked, so that
// Convert is never offered for the folder.
TEST_F(WindowTest, ADroppedFolderResetsTheWindowFully) {
  auto w = openWindow();
  const Controls ctl(*w);
  dropFiles(*w, {makeFile(tmp_.path() / "ROM.BIN", kBinary)});
  ASSERT_TRUE(ctl.targetHex->isChecked());
  fs::create_directory(tmp_.path() / "folder.bin");
  EXPECT_TRUE(dropFiles(*w, {tmp_.path() / "folder.bin"}));
  expectNoSource(ctl);
  QTest::mouseClick(ctl.targetHex, Qt::LeftButton);
  QTest::mouseClick(ctl.targetMot, Qt::LeftButton);
  expectNoSource(ctl);
  EXPECT_TRUE(boxes_.boxes.empty());
}

// The settings dialog's controls, found by their object names.
struct SettingsControls {
  explicit SettingsControls(const SettingsDialog& d)
      : allRecordsCheck(child<QCheckBox>(d, "allRecordsCheck")),
        baseEdit(child<QLineEdit>(d, "baseEdit")),
        romSizeCombo(child<QComboBox>(d, "romSizeCombo")),
        fillEdit(child<QLineEdit>(d, "fillEdit")),
        recordLengthEdit(child<QLineEdit>(d, "recordLengthEdit")),
        linearCheck(child<QCheckBox>(d, "linearCheck")),
        defaultsButton(child<QPushButton>(d, "defaultsButton")),
        okButton(child<QPushButton>(d, "okButton")),
        cancelButton(child<QPushButton>(d, "cancelButton")) {}

  // The six values as the controls show them.
  std::string shown() const {
    return std::string(allRecordsCheck->isChecked() ? "all " : "") +
           baseEdit->text().toStdString() + " " + romSizeCombo->currentText().toStdString() + " " +
           fillEdit->text().toStdString() + " " + recordLengthEdit->text().toStdString() +
           (linearCheck->isChecked() ? " linear" : "");
  }

  QCheckBox* allRecordsCheck;
  QLineEdit* baseEdit;
  QComboBox* romSizeCombo;
  QLineEdit* fillEdit;
  QLineEdit* recordLengthEdit;
  QCheckBox* linearCheck;
  QPushButton* defaultsButton;
  QPushButton* okButton;
  QPushButton* cancelButton;
};

// Opens the settings dialog from the menu bar and lets `act` work its controls and close it.
void inSettingsDialog(MainWindow& w,
                      std::function<void(SettingsDialog*, const SettingsControls&)> act) {
  ModalDriver<SettingsDialog> driver([&](SettingsDialog* d) { act(d, SettingsControls(*d)); });
  child<QAction>(w, "settingsAction")->trigger();
}

const char* const kSettingKeys[] = {"AllRecords", "BaseAddress",  "RomSize",
                                    "FillByte",   "RecordLength", "LinearAddress"};

TEST_F(WindowTest, SettingsDialogSavesItsKeysAndRestoresTheDefaults) {
  auto w = openWindow();
  inSettingsDialog(*w, [](SettingsDialog* d, const SettingsControls& c) {
    EXPECT_TRUE(d->isModal());
    EXPECT_EQ(d->windowTitle(), q("設定"));
    EXPECT_EQ(c.romSizeCombo->itemText(0), q("自動"));
    EXPECT_EQ(c.shown(), "0x00000000 自動 0xFF 32");
    EXPECT_EQ(c.allRecordsCheck->text(), q("開始アドレス・レコード数のレコードも読み込む(&A)"));
    EXPECT_EQ(c.linearCheck->text(), q("Intel HEXのアドレスを04レコードだけで指定する(&I)"));
    EXPECT_EQ(c.defaultsButton->text(), q("既定値に戻す(&D)"));
    EXPECT_EQ(c.cancelButton->text(), q("キャンセル"));
    EXPECT_TRUE(c.okButton->isDefault());
    c.allRecordsCheck->setChecked(true);
    c.baseEdit->setText("0x8000000");
    c.romSizeCombo->setCurrentText("32k");
    c.fillEdit->setText("0");
    c.recordLengthEdit->setText("16");
    c.linearCheck->setChecked(true);
    c.okButton->click();
  });
  const std::vector<std::string> saved = {"1", "0x08000000", "32K", "0x00", "16", "1"};
  for (size_t i = 0; i < saved.size(); ++i)
    EXPECT_EQ(stored(kSettingKeys[i]).toString().toStdString(), saved[i]) << kSettingKeys[i];
  EXPECT_EQ(w->model().settings().base, 0x08000000u);
  EXPECT_EQ(w->model().settings().romSize, 32768u);

  // Cancel keeps what was there, even after the defaults were put into the controls.
  inSettingsDialog(*w, [](SettingsDialog*, const SettingsControls& c) {
    EXPECT_EQ(c.shown(), "all 0x08000000 32K 0x00 16 linear");
    c.defaultsButton->click();
    EXPECT_EQ(c.shown(), "0x00000000 自動 0xFF 32");
    c.cancelButton->click();
  });
  EXPECT_EQ(stored("BaseAddress").toString(), "0x08000000");
  EXPECT_FALSE(w->model().settings().isDefault());

  // The defaults and OK: the defaults are stored and shown.
  inSettingsDialog(*w, [](SettingsDialog*, const SettingsControls& c) {
    c.defaultsButton->click();
    QTest::keyClick(c.fillEdit, Qt::Key_Return);  // Enter presses OK
  });
  const std::vector<std::string> defaults = {"0", "0x00000000", "0", "0xFF", "32", "0"};
  for (size_t i = 0; i < defaults.size(); ++i)
    EXPECT_EQ(stored(kSettingKeys[i]).toString().toStdString(), defaults[i]) << kSettingKeys[i];
  EXPECT_TRUE(w->model().settings().isDefault());
  EXPECT_TRUE(boxes_.boxes.empty());
}

// The ROM set's two choices: their texts, stored as RomSet and ByteSwap, back to the defaults.
TEST_F(WindowTest, SettingsDialogChoosesTheRomSetAndTheByteSwap) {
  auto w = openWindow();
  inSettingsDialog(*w, [](SettingsDialog* d, const SettingsControls& c) {
    auto* chips = child<QComboBox>(*d, "chipsCombo");
    auto* swap = child<QComboBox>(*d, "swapCombo");
    EXPECT_EQ(child<QLabel>(*d, "chipsLabel")->text(), q("ROMセット(&C):"));
    EXPECT_EQ(child<QLabel>(*d, "swapLabel")->text(), q("バイトスワップ(&W):"));
    ASSERT_EQ(chips->count(), 3);
    EXPECT_EQ(chips->currentText(), q("1チップ"));
    EXPECT_EQ(chips->itemText(1), q("2チップ (偶数・奇数)"));
    EXPECT_EQ(swap->currentText(), q("なし"));
    chips->setCurrentIndex(2);
    swap->setCurrentIndex(1);
    c.okButton->click();
  });
  EXPECT_EQ(stored("RomSet").toString(), "4");
  EXPECT_EQ(stored("ByteSwap").toString(), "2");
  EXPECT_EQ(w->model().settings().chips, 4u);
  inSettingsDialog(*w, [](SettingsDialog* d, const SettingsControls& c) {
    EXPECT_EQ(child<QComboBox>(*d, "chipsCombo")->currentText(), q("4チップ"));
    c.defaultsButton->click();
    EXPECT_EQ(child<QComboBox>(*d, "swapCombo")->currentText(), q("なし"));
    c.okButton->click();
  });
  EXPECT_EQ(stored("RomSet").toString(), "1");
  EXPECT_TRUE(w->model().settings().isDefault());
}

TEST_F(WindowTest, StoredSettingsComeBackAtTheNextStart) {
  const char* const values[] = {"1", "0x10000", "2M", "0x5A", "250", "1"};
  for (size_t i = 0; i < std::size(kSettingKeys); ++i) store(kSettingKeys[i], values[i]);
  {
    auto w = openWindow();
    inSettingsDialog(*w, [](SettingsDialog*, const SettingsControls& c) {
      EXPECT_EQ(c.shown(), "all 0x00010000 2M 0x5A 250 linear");
      c.cancelButton->click();
    });
  }
  // A value that is not what the store would hold gives that setting its default.
  store("RomSize", "64K");
  store("RecordLength", "x");
  auto w = openWindow();
  EXPECT_EQ(w->model().settings().romSize, 65536u);
  EXPECT_EQ(w->model().settings().recordLength, 32);
}

TEST_F(WindowTest, SettingsDialogRefusesWrongValuesAndStaysOpen) {
  auto w = openWindow();
  struct Row {
    const char* base;
    const char* romSize;
    const char* fill;
    const char* recordLength;  // typed key by key into its field
    const char* message;       // the first line of the box
    const char* field;         // the control that gets the focus
  };
  // One wrong value of each field (the model's tests have the values and the order), and record
  // lengths that the field keeps as typed instead of cutting them to what fits.
  const Row rows[] = {
      {"0x8001", "自動", "0xFF", "32", "ベースアドレスが正しくありません．", "baseEdit"},
      {"0", "32KB", "0xFF", "32", "ROMサイズが正しくありません．", "romSizeCombo"},
      {"0", "32K", "0x100", "32", "空き領域の値が正しくありません．", "fillEdit"},
      {"0", "32K", "0xFF", "300", "レコード長が正しくありません．", "recordLengthEdit"},
      {"0", "32K", "0xFF", "0", "レコード長が正しくありません．", "recordLengthEdit"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.base + std::string(" ") + row.romSize + " " + row.fill + " " +
                 row.recordLength);
    boxes_.boxes.clear();
    bool stayedOpen = false;
    inSettingsDialog(*w, [&](SettingsDialog* d, const SettingsControls& c) {
      c.baseEdit->setText(q(row.base));
      c.romSizeCombo->setCurrentText(q(row.romSize));
      c.fillEdit->setText(q(row.fill));
      c.recordLengthEdit->clear();
      QTest::keyClicks(c.recordLengthEdit, row.recordLength);
      EXPECT_EQ(c.recordLengthEdit->text(), row.recordLength);
      c.okButton->click();
      stayedOpen = d->isVisible();
      QWidget* focus = d->focusWidget();
      ASSERT_NE(focus, nullptr);
      EXPECT_EQ(focus == c.romSizeCombo->lineEdit() ? std::string("romSizeCombo")
                                                    : focus->objectName().toStdString(),
                row.field);
      c.cancelButton->click();
    });
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].title, "Error");
    EXPECT_EQ(boxes_.boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(boxes_.boxes[0].text.startsWith(q(row.message) + "\n"))
        << boxes_.boxes[0].text.toStdString();
    EXPECT_TRUE(w->model().settings().isDefault());
    EXPECT_FALSE(stored("BaseAddress").isValid());
  }
}

// The dialog takes record lengths up to 255, the Intel HEX writer's limit, and no more (256 gets
// its Error box); the Motorola S writer takes 250 of them, and one above ends its conversion with
// the Error box.
TEST_F(WindowTest, RecordLengthsReachEachWritersLimitAndNoFurther) {
  auto w = openWindow();
  const Controls ctl(*w);
  fs::path source = makeFile(tmp_.path() / "ROM.BIN", std::string(1000, '\x04'));
  dropFiles(*w, {source});
  // The length that OK took, or 0 when it refused it (the dialog is then cancelled).
  const auto typed = [&](const char* digits) {
    bool taken = false;
    inSettingsDialog(*w, [&](SettingsDialog* d, const SettingsControls& c) {
      c.recordLengthEdit->clear();
      QTest::keyClicks(c.recordLengthEdit, digits);
      c.okButton->click();
      taken = !d->isVisible();
      if (!taken) c.cancelButton->click();
    });
    return taken ? w->model().settings().recordLength : 0;
  };
  EXPECT_EQ(typed("256"), 0) << "the dialog took 256";
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_TRUE(boxes_.boxes[0].text.startsWith(q("レコード長が正しくありません．")));
  EXPECT_EQ(w->model().settings().recordLength, 32);
  const struct {
    const char* length;
    QRadioButton* Controls::*option;
    const char* dest;
    bool converts;
    const char* first;  // the start of the first data record, or of the box
  } rows[] = {
      {"255", &Controls::targetHex, "ROM.hex", true, ":FF000000"},
      {"250", &Controls::targetMot, "ROM.mot", true, "S2FE000000"},
      {"251", &Controls::targetMot, "ROM.mot", false,
       "251バイトのレコード長はMotorola S変換に使用できません．\nレコード長は1～250バイトで指定"
       "してください．"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.length);
    boxes_.boxes.clear();
    EXPECT_EQ(typed(row.length), std::stoi(row.length));
    QTest::mouseClick(ctl.*row.option, Qt::LeftButton);
    convert(*w);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].title, row.converts ? "Finish!!" : "Error");
    if (row.converts) {
      const std::string text = test::readFile(tmp_.path() / row.dest);
      const size_t data = text.find(row.first[0] == ':' ? ":FF" : "S2");
      EXPECT_EQ(text.compare(data, std::strlen(row.first), row.first), 0) << text.substr(0, 80);
      fs::remove(tmp_.path() / row.dest);
    } else {
      EXPECT_EQ(boxes_.boxes[0].text, q(row.first));
      EXPECT_FALSE(fs::exists(tmp_.path() / row.dest));
    }
  }
}

// Where every control of the window lies, and how large the window is.
std::vector<QRect> layoutOf(const MainWindow& w) {
  std::vector<QRect> out{QRect(QPoint(), w.size())};
  for (const QWidget* c : w.findChildren<QWidget*>())
    if (c->isVisible()) out.push_back(QRect(c->mapTo(&w, QPoint()), c->size()));
  return out;
}

TEST_F(WindowTest, TheWindowSaysWhichSettingsAreInForceWithoutMovingAnything) {
  auto w = openWindow();
  fs::path source = makeFile(tmp_.path() / "ROM.BIN", kBinary);
  dropFiles(*w, {source});
  QCoreApplication::sendPostedEvents();
  auto* indicator = static_cast<FitLabel*>(child<QLabel>(*w, "settingsInForce"));
  const std::vector<QRect> before = layoutOf(*w);
  EXPECT_TRUE(indicator->shownLines().isEmpty());
  EXPECT_EQ(indicator->toolTip(), "");

  auto apply = [&](std::function<void(const SettingsControls&)> change) {
    inSettingsDialog(*w, [&](SettingsDialog*, const SettingsControls& c) {
      change(c);
      c.okButton->click();
    });
    QCoreApplication::sendPostedEvents();
  };
  // Two settings: each with its value.
  apply([](const SettingsControls& c) {
    c.baseEdit->setText("0x08000000");
    c.romSizeCombo->setCurrentText("32K");
  });
  EXPECT_TRUE(indicator->isVisible());
  EXPECT_EQ(indicator->shownLines().join(' '), q("ベース0x08000000 ROM32K"));
  EXPECT_EQ(indicator->toolTip(), q("設定:\nベースアドレス: 0x08000000\nROMサイズ: 32K"));
  EXPECT_EQ(layoutOf(*w), before);
  // All six: each is named, even where their values have no room.
  apply([](const SettingsControls& c) {
    c.allRecordsCheck->setChecked(true);
    c.fillEdit->setText("0");
    c.recordLengthEdit->setText("16");
    c.linearCheck->setChecked(true);
  });
  const QString shown = indicator->shownLines().join(' ');
  for (const char* word : {"全レコード", "ベース", "ROM", "空き", "長さ", "04のみ"})
    EXPECT_TRUE(shown.contains(q(word))) << word << " in " << shown.toStdString();
  EXPECT_FALSE(shown.contains(QChar(0x2026))) << "nothing elided";
  EXPECT_EQ(indicator->toolTip(),
            q("設定:\n開始アドレス・レコード数のレコードも読み込む\nベースアドレス: 0x08000000\n"
              "ROMサイズ: 32K\n空き領域の値: 0x00\nレコード長: 16バイト\n"
              "Intel HEXのアドレスを04レコードだけで指定する"));
  EXPECT_EQ(layoutOf(*w), before);
  // Back to the defaults: nothing shown.
  apply([](const SettingsControls& c) { c.defaultsButton->click(); });
  EXPECT_TRUE(indicator->shownLines().isEmpty());
  EXPECT_EQ(layoutOf(*w), before);
}

TEST_F(WindowTest, FileUrlsOfThisHostAreLocalFiles) {
  auto w = openWindow();
  const Controls ctl(*w);
  fs::path file = makeFile(tmp_.path() / "hosts" / "ROM.BIN", kBinary);
  const QString path = q(file);
  struct Row {
    QString url;
    bool taken;
  };
  const Row rows[] = {
      {"file://localhost" + path, true},
      {"file://LOCALHOST" + path, true},
      {"file://" + QSysInfo::machineHostName() + path, true},
      {"file://elsewhere.example" + path, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url.toStdString());
    QMimeData data;
    data.setUrls({QUrl(row.url)});
    ctl.sourceList->clear();
    EXPECT_EQ(dragAndDrop(*w, &data), row.taken);
    EXPECT_EQ(ctl.sourceList->count(), row.taken ? 1 : 0);
    if (row.taken) {
      EXPECT_EQ(ctl.sourceList->item(0)->text(), "ROM.BIN");
      EXPECT_EQ(currentFolder(), file.parent_path());
    }
  }
}

TEST_F(WindowTest, AnElidedSourceNameShowsItsWholePathAsHoverText) {
  auto w = openWindow();
  const Controls ctl(*w);
  const std::string name = "A_SOURCE_NAME_FAR_TOO_LONG_FOR_THE_LIST_OF_THE_WINDOW.BIN";
  fs::path file = makeFile(tmp_.path() / "long" / name, kBinary);
  dropFiles(*w, {file});
  ASSERT_EQ(ctl.sourceList->count(), 1);
  EXPECT_GT(ctl.sourceList->fontMetrics().horizontalAdvance(q(name.c_str())),
            ctl.sourceList->viewport()->width())
      << "the name does not fit";
  EXPECT_EQ(ctl.sourceList->item(0)->text(), q(name.c_str()));
  EXPECT_EQ(ctl.sourceList->item(0)->toolTip(), q(file));
}

TEST_F(WindowTest, TheIdleProgressBarIsAThinTroughNoWhiteField) {
  auto w = openWindow();
  const Controls ctl(*w);
  // The middle of the idle bar and of the empty destination box, as drawn.
  auto middle = [](QWidget* c) {
    const QImage image = c->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
  };
  const QColor bar = middle(ctl.progressBar);
  const QColor box = middle(ctl.destinationEdit);
  EXPECT_NE(bar, box);
  EXPECT_LT(bar.lightness(), box.lightness());
  // A trough thinner than the destination box and the Cancel button, on Cancel's middle: a bar,
  // not a second box.
  EXPECT_LT(ctl.progressBar->height(), ctl.destinationEdit->height());
  EXPECT_LT(ctl.progressBar->height(), ctl.cancelButton->height());
  EXPECT_LE(std::abs(ctl.progressBar->geometry().center().y() -
                     ctl.cancelButton->geometry().center().y()),
            1);
}

// The run's bar: one fill from the trough's start, painted at once (without an event pump) as
// soon as it has moved by a pixel; a plain QProgressBar waits for a chunk of its style (9 pixels
// in Fusion) before it paints again.
TEST_F(WindowTest, TheProgressBarIsOneFillPaintedAtEveryPixelItMoves) {
  auto w = openWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  const Controls ctl(*w);
  QProgressBar* bar = ctl.progressBar;
  struct PaintCount : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      paints += e->type() == QEvent::Paint;
      return false;
    }
  } count;
  bar->installEventFilter(&count);
  window::Model& model = w->model();
  const int width = bar->width();
  model.setProgressMaximum(10 * width);  // ten steps a pixel
  model.showProgress();
  QCoreApplication::processEvents();  // the new maximum, painted when events are delivered
  const std::pair<int, bool> steps[] = {
      {5 * width, true},        // to the middle
      {5 * width + 1, false},   // a tenth of a pixel
      {5 * width + 40, true},   // four pixels
      {5 * width + 42, false},  // a fifth of a pixel more
      {5 * width + 60, true},   // two pixels
  };
  for (const auto& [value, paints] : steps) {
    SCOPED_TRACE(value);
    const int before = count.paints;
    model.setProgressValue(value);
    model.showProgress();
    EXPECT_EQ(count.paints > before, paints);
    EXPECT_EQ(bar->value(), value);
  }

  // As drawn, at 5.6/10 of the way: the middle row is highlight from the trough's start on, in
  // one piece, and the trough after it.
  model.setProgressValue(5 * width + 6 * width / 10);
  model.showProgress();
  const QImage image = bar->grab().toImage();
  const QColor highlight = bar->palette().color(QPalette::Highlight);
  const QColor trough = bar->palette().color(QPalette::Base);
  auto nearer = [](const QColor& c, const QColor& a, const QColor& b) {
    auto d = [&](const QColor& x) {
      return std::abs(c.red() - x.red()) + std::abs(c.green() - x.green()) +
             std::abs(c.blue() - x.blue());
    };
    return d(a) < d(b);
  };
  std::string row;
  for (int x = 0; x < image.width(); ++x)
    row += nearer(image.pixelColor(x, image.height() / 2), highlight, trough) ? '#' : '.';
  const size_t first = row.find('#');
  const size_t last = row.rfind('#');
  ASSERT_NE(first, std::string::npos) << row;
  EXPECT_LE(first, 3u) << row;
  EXPECT_EQ(row.find('.', first), last + 1) << "one piece: " << row;
  EXPECT_NEAR(static_cast<double>(last + 1 - first) / image.width(), 0.56, 0.03) << row;
}

// --- Both languages -------------------------------------------------------------------------

// What the window shows in one language.
struct WindowTexts {
  const char* name;
  Language language;
  const char *label1, *label2, *option1Hover, *option2Hover, *option3Hover, *convert, *cancel;
  const char *file, *open, *exit, *about, *openHover, *exitHover;
  const char *aboutTitle, *description, *formats, *disclaimer;
  const char* summary;
  const char* filter;  // the Open dialog's one entry
  // Qt's own texts: the Open dialog's title, name and folder labels and its Cancel button, and
  // the first three entries of a text box's context menu.
  const char *dialogTitle, *fileName, *lookIn, *dialogCancel, *undo, *redo, *cut;
};

const WindowTexts kLanguages[] = {
    {"Japanese",
     Language::Japanese,
     "変換するファイル",
     "変換後ファイル名",
     "バイナリ－形式に変換します．",
     "Intel HEX形式②変換します．4GByteまで変換可能です．",
     "Motorola S形式に変換します．16MBまで変換可能です．",
     "変換",
     "中止",
     "ファイル(&F)",
     "開く(&O)",
     "終了(&X)",
     "Ver情報(&A)...",
     "開く",
     "終了",
     "ﾊﾞｰｼﾞｮﾝ情報 ZAM",
     "ROMライターに使用するソースファイルの形式を変更するソフトです．",
     "変換可能な形式: ",
     "警告: ... このソフトは製作途上のβバージョンです．"
     "このソフトを使用して発生した損害について，作者はこれを保証しません．",
     "Bin to HEX 変換終了．\nデータサイズ: 4Byte\n変換時間: 0:00:00\nトータルサム: 000000018F",
     "すべてのファイル形式 (*.*) (*)",
     "開く",
     "ファイル名(&N):",
     "アドレス:",
     "キャンセル",
     "元に戻す(&U)",
     "やり直す(&R)",
     "切り取り(&T)"},
    {"English",
     Language::English,
     "File to convert",
     "Destination file name",
     "Converts to a binary image.",
     "Converts to Intel HEX (up to 4 GB).",
     "Converts to Motorola S (up to 16 MB).",
     "Convert",
     "Cancel",
     "&File",
     "&Open...",
     "E&xit",
     "&About...",
     "Open",
     "Exit",
     "About ZAM",
     "Changes the format of the source files used with ROM writers.",
     "Convertible formats: ",
     "Warning: This software is a beta version under development. The author accepts no "
     "liability for any damage caused by its use.",
     "Binary to Intel HEX conversion finished.\nData size: 4 bytes\nConversion time: 0:00:00\n"
     "Sum of the data bytes: 000000018F",
     "All files (*.*) (*)",
     "Open",
     "File &name:",
     "Look in:",
     "Cancel",
     "&Undo",
     "&Redo",
     "Cu&t"},
};

void PrintTo(const WindowTexts& t, std::ostream* os) { *os << t.name; }

// Every widget of the window that is shown has at least the room that its contents ask for: no
// text is clipped or elided. A label that wraps its text gets the height for its width.
void expectRoomForEveryWidget(const QWidget& window) {
  const QList<QWidget*> widgets = window.findChildren<QWidget*>();
  for (QWidget* w : widgets) {
    if (!w->isVisibleTo(&window) || w->isWindow()) continue;
    SCOPED_TRACE(w->metaObject()->className() + (" " + w->objectName().toStdString()));
    const auto* label = qobject_cast<QLabel*>(w);
    if (label && label->wordWrap()) {
      EXPECT_GE(w->height(), w->heightForWidth(w->width()));
      continue;
    }
    // The source list is one row high: its row fits.
    if (const auto* list = qobject_cast<QListWidget*>(w)) {
      const int row = list->count() > 0 ? list->sizeHintForRow(0) : list->fontMetrics().height();
      EXPECT_GE(list->viewport()->height(), row);
      continue;
    }
    if (qobject_cast<QAbstractScrollArea*>(w->parentWidget())) continue;  // its viewport
    // A progress bar that shows no text needs no room for one.
    if (const auto* bar = qobject_cast<QProgressBar*>(w); bar && !bar->isTextVisible()) continue;
    // The text field of a combo box or a spin box, which its owner lays out.
    if (qobject_cast<QComboBox*>(w->parentWidget()) ||
        qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
      continue;
    const QSize hint = w->sizeHint();
    if (!hint.isValid()) continue;
    EXPECT_GE(w->width(), hint.width());
    EXPECT_GE(w->height(), hint.height());
  }
}

class WindowLanguageTest : public WindowTest, public ::testing::WithParamInterface<WindowTexts> {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ui::setLanguage(GetParam().language);
  }
  void TearDown() override { ui::setLanguage(Language::Japanese); }
};

TEST_P(WindowLanguageTest, EveryTextOfTheWindowAndItsRoom) {
  const WindowTexts& t = GetParam();
  auto w = openWindow();
  const Controls ctl(*w);
  EXPECT_EQ(w->windowTitle(), "Zamverter");
  EXPECT_EQ(ctl.sourceLabel->text(), q(t.label1));
  EXPECT_EQ(ctl.destinationLabel->text(), q(t.label2));
  const std::tuple<QRadioButton*, const char*, const char*> options[] = {
      {ctl.targetBinary, "Binary", t.option1Hover},
      {ctl.targetHex, "Intel HEX", t.option2Hover},
      {ctl.targetMot, "Motorola S", t.option3Hover}};
  for (const auto& [option, label, hover] : options) {
    EXPECT_EQ(option->text(), label);
    EXPECT_EQ(option->toolTip(), q(hover));
  }
  EXPECT_EQ(ctl.convertButton->text(), q(t.convert));
  EXPECT_EQ(ctl.cancelButton->text(), q(t.cancel));
  EXPECT_EQ(ctl.fileMenu->title(), q(t.file));
  EXPECT_EQ(ctl.openAction->text(), q(t.open));
  EXPECT_EQ(ctl.exitAction->text(), q(t.exit));
  EXPECT_EQ(ctl.aboutAction->text(), q(t.about));
  EXPECT_EQ(ctl.openButton->toolTip(), q(t.openHover));
  EXPECT_EQ(ctl.exitButton->toolTip(), q(t.exitHover));
  {
    SCOPED_TRACE("at start");
    expectRoomForEveryWidget(*w);
  }

  // The longest texts: the labels with their kinds.
  dropFiles(*w, {makeFile(tmp_.path() / "ROM.BIN", kBinary)});
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(ctl.sourceLabel->text(), q(t.label1) + " [BIN]");
  EXPECT_EQ(ctl.destinationLabel->text(), q(t.label2) + " [HEX]");
  for (QRadioButton* o : {ctl.targetMot, ctl.targetHex}) {
    QTest::mouseClick(o, Qt::LeftButton);
    QCoreApplication::sendPostedEvents();
    SCOPED_TRACE(ctl.destinationLabel->text().toStdString());
    expectRoomForEveryWidget(*w);
  }
  dropFiles(*w, {makeFile(tmp_.path() / "ROM.HEX", ":00000001FF\r\n")});
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(ctl.sourceLabel->text(), q(t.label1) + " [HEX]");
  EXPECT_EQ(ctl.destinationLabel->text(), q(t.label2) + " [BIN]");
  {
    SCOPED_TRACE("a text source");
    expectRoomForEveryWidget(*w);
  }

  // The run's boxes speak the same language.
  dropFiles(*w, {tmp_.path() / "ROM.BIN"});
  QTest::keyClick(ctl.destinationEdit, Qt::Key_Return);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, q(t.summary));
  EXPECT_EQ(boxes_.boxes[0].title, t.language == Language::English ? "Finished" : "Finish!!");

  // The destination box's context menu is Qt's, in the window's language.
  std::unique_ptr<QMenu> menu(ctl.destinationEdit->createStandardContextMenu());
  QList<QAction*> entries = menu->actions();
  entries.removeIf([](const QAction* a) { return a->isSeparator(); });
  ASSERT_GE(entries.size(), 3);
  const char* firstThree[] = {t.undo, t.redo, t.cut};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(entries[i]->text().section('\t', 0, 0), q(firstThree[i]));
}

TEST_P(WindowLanguageTest, AboutWindowTextsAndRoom) {
  const WindowTexts& t = GetParam();
  auto w = openWindow();
  Controls(*w).aboutAction->trigger();
  AboutWindow* about = w->about();
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->windowTitle(), q(t.aboutTitle));
  EXPECT_EQ(child<QLabel>(*about, "title")->text(), "ZAM");
  EXPECT_EQ(child<QLabel>(*about, "version")->text(), "Version 0.72.0");
  EXPECT_EQ(child<QLabel>(*about, "formatsLabel")->text(), q(t.formats));
  EXPECT_EQ(child<QLabel>(*about, "formats")->text(), "Binary, Intel HEX, Motorola S");
  // The two long texts in lines that fit their labels, broken where the language allows: in
  // Japanese between phrases, never inside a word, never before a closing "．" or "，".
  for (const auto& [name, text] :
       {std::pair{"description", t.description}, std::pair{"disclaimer", t.disclaimer}}) {
    SCOPED_TRACE(name);
    const QLabel* label = child<QLabel>(*about, name);
    const QStringList lines = label->text().split(QLatin1Char('\n'));
    EXPECT_EQ(QString(lines.join(QString())).remove(QLatin1Char(' ')),
              q(text).remove(QLatin1Char(' ')));
    for (const QString& line : lines) {
      EXPECT_LE(label->fontMetrics().horizontalAdvance(line), label->width()) << line.toStdString();
      EXPECT_FALSE(line.startsWith(q("．")) || line.startsWith(q("，"))) << line.toStdString();
    }
    if (t.language == Language::Japanese) {
      for (const char* word : {"バージョン", "損害"}) {
        const bool whole = std::any_of(lines.begin(), lines.end(),
                                       [&](const QString& l) { return l.contains(q(word)); });
        EXPECT_EQ(whole, QString(q(text)).contains(q(word))) << word;
      }
    }
  }
  EXPECT_EQ(child<QPushButton>(*about, "okButton")->text(), "OK");
  expectRoomForEveryWidget(*about);
  about->close();
}

TEST_P(WindowLanguageTest, OpenDialogSpeaksTheWindowsLanguage) {
  const WindowTexts& t = GetParam();
  auto w = openWindow();
  QString title, fileName, lookIn, cancel;
  QStringList filters;
  int columnsEnd = 0, listWidth = 0;
  const Controls ctl(*w);
  {
    DialogDriver driver([&](QFileDialog* d) {
      title = d->windowTitle();
      filters = d->nameFilters();
      // The list's columns (name, size, type, date) end inside it: nothing to scroll sideways,
      // in either language and at 144 dpi too.
      if (auto* list = d->findChild<QTreeView*>("treeView")) {
        const QHeaderView* header = list->header();
        for (int i = 0; i < header->count(); ++i)
          if (!header->isSectionHidden(i))
            columnsEnd =
                std::max(columnsEnd, header->sectionViewportPosition(i) + header->sectionSize(i));
        listWidth = list->viewport()->width();
      }
      if (auto* l = d->findChild<QLabel*>("fileNameLabel")) fileName = l->text();
      if (auto* l = d->findChild<QLabel*>("lookInLabel")) lookIn = l->text();
      if (auto* b = d->findChild<QDialogButtonBox*>("buttonBox"))
        cancel = b->button(QDialogButtonBox::Cancel)->text();
      d->reject();
    });
    ctl.openAction->trigger();
  }
  ASSERT_EQ(filters.size(), 2);
  EXPECT_EQ(filters[0], q(t.filter));
  EXPECT_TRUE(filters[1].startsWith(
      q(t.language == Language::English ? "ROM files (*.hex;" : "ROMファイル (*.hex;")))
      << filters[1].toStdString();
  EXPECT_GT(columnsEnd, 0);
  EXPECT_LE(columnsEnd, listWidth);
  EXPECT_EQ(title, q(t.dialogTitle));
  EXPECT_EQ(fileName, q(t.fileName));
  EXPECT_EQ(lookIn, q(t.lookIn));
  EXPECT_EQ(cancel, q(t.dialogCancel));
}

TEST_P(WindowLanguageTest, SettingsDialogAndTheSettingsInForce) {
  const bool english = GetParam().language == Language::English;
  auto w = openWindow();
  inSettingsDialog(*w, [&](SettingsDialog* d, const SettingsControls& c) {
    EXPECT_EQ(d->windowTitle(), english ? "Settings" : q("設定"));
    EXPECT_EQ(c.romSizeCombo->itemText(0), english ? "Automatic" : q("自動"));
    if (english) {
      for (const QWidget* widget : d->findChildren<QWidget*>()) {
        SCOPED_TRACE(widget->objectName().toStdString());
        EXPECT_FALSE(test::hasJapanese(widget->toolTip().toStdString()));
        QString text;
        if (auto* b = qobject_cast<const QAbstractButton*>(widget)) text = b->text();
        if (auto* l = qobject_cast<const QLabel*>(widget)) text = l->text();
        EXPECT_FALSE(test::hasJapanese(text.toStdString())) << text.toStdString();
      }
    }
    expectRoomForEveryWidget(*d);
    // A check box's label ends a margin short of the fields' right edge, at least a full-width
    // character's width.
    for (const QCheckBox* box : {c.allRecordsCheck, c.linearCheck}) {
      SCOPED_TRACE(box->objectName().toStdString());
      const int textEnd = box->x() + box->sizeHint().width();
      EXPECT_GE(c.baseEdit->geometry().right() + 1 - textEnd,
                box->fontMetrics().horizontalAdvance(QChar(0x5909)));
    }
    // Every setting changed: the toolbar names each of them.
    c.allRecordsCheck->setChecked(true);
    c.baseEdit->setText("0x08000000");
    c.romSizeCombo->setCurrentText("32K");
    c.fillEdit->setText("0");
    c.recordLengthEdit->setText("16");
    c.linearCheck->setChecked(true);
    c.okButton->click();
  });
  QCoreApplication::sendPostedEvents();
  auto* indicator = static_cast<FitLabel*>(child<QLabel>(*w, "settingsInForce"));
  const QString shown = indicator->shownLines().join(' ');
  EXPECT_FALSE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_EQ(shown, indicator->texts().last());
  if (english) {
    EXPECT_FALSE(test::hasJapanese(indicator->toolTip().toStdString()));
  }
  expectRoomForEveryWidget(*w);
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowLanguageTest, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.name); });

// Every text the window shows comes from the catalogs, where each has its English form (the
// texts' tests check them): no source of the views or the model holds a Japanese text of its
// own, and every text of the window's catalog is used by one of them.
TEST(Texts, TheViewsTakeEveryTextFromTheCatalog) {
  const fs::path root = ZAM_SOURCE_DIR;
  std::string sources;
  for (const char* folder : {"ui", "window", "win32"}) {
    if (!fs::exists(root / folder)) continue;
    for (const auto& entry : fs::directory_iterator(root / folder)) {
      const fs::path& file = entry.path();
      if (file.extension() != ".cpp" && file.extension() != ".h") continue;
      const std::string text = test::readFile(file);
      if (file.filename() != "texts.h") {
        EXPECT_FALSE(test::hasJapanese(text)) << file.string();
      }
      sources += text;
    }
  }
  for (const text::Entry& e : window::text::kCatalog) {
    const std::string name = e.name;
    // Used by its name, except by the catalog's own list.
    EXPECT_NE(sources.find("text::" + name), std::string::npos) << name;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The window's tests need no display.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  zam::ui::Application app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
