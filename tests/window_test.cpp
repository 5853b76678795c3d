// The window, driven through its real widgets on the offscreen platform.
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
#include <QUrl>
#include <QXmlStreamReader>
#include <QtTest/QTest>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "core/detect.h"
#include "core/os/process.h"
#include "core/texts.h"
#include "support/files.h"
#include "support/japanese.h"
#include "ui/fit_label.h"
#include "ui/frm_about.h"
#include "ui/frm_main.h"
#include "ui/frm_settings.h"
#include "ui/language.h"

// Failures show texts as text (found by argument-dependent lookup in QString's namespace).
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace fs = std::filesystem;
using namespace zam;
using zam::ui::FitLabel;
using zam::ui::frmAbout;
using zam::ui::frmMain;
using zam::ui::frmSettings;

namespace {

QString q(const char* utf8) { return QString::fromUtf8(utf8); }
QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

// Every message box that appears is recorded and closed with its OK button, as a user would.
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
      boxes.push_back({box->text(), box->icon(), box->windowTitle()});
      box->button(QMessageBox::Ok)->click();
    });
    timer_.start();
  }
  std::vector<Box> boxes;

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
bool dragAndDrop(frmMain& w, const QMimeData* data) {
  const QPoint at = w.rect().center();
  const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
  QDragEnterEvent enter(at, offered, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &enter);
  const bool taken = enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
  QDropEvent drop(QPointF(at), offered, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &drop);
  return taken;
}

bool dropFiles(frmMain& w, const std::vector<fs::path>& files) {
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

// The main window's controls, found by their object names (the controls of its work area
// below the central widget, so that the About window's labels of the same names stay out).
struct Controls {
  explicit Controls(const frmMain& w)
      : tbToolBar(child<QToolBar>(w, "tbToolBar")),
        tbOpen(child<QAction>(w, "tbOpen")),
        tbExit(child<QAction>(w, "tbExit")),
        mnuFile(child<QMenu>(w, "mnuFile")),
        mnuFileOpen(child<QAction>(w, "mnuFileOpen")),
        mnuFileBar6(child<QAction>(w, "mnuFileBar6")),
        mnuFileExit(child<QAction>(w, "mnuFileExit")),
        mnuHelpAbout(child<QAction>(w, "mnuHelpAbout")),
        Label1(child<QLabel>(*w.centralWidget(), "Label1")),
        List1(child<QListWidget>(*w.centralWidget(), "List1")),
        Option1(child<QRadioButton>(*w.centralWidget(), "Option1")),
        Option2(child<QRadioButton>(*w.centralWidget(), "Option2")),
        Option3(child<QRadioButton>(*w.centralWidget(), "Option3")),
        Command5(child<QPushButton>(*w.centralWidget(), "Command5")),
        Label2(child<QLabel>(*w.centralWidget(), "Label2")),
        Text1(child<QLineEdit>(*w.centralWidget(), "Text1")),
        ProgressBar1(child<QProgressBar>(*w.centralWidget(), "ProgressBar1")),
        Command3(child<QPushButton>(*w.centralWidget(), "Command3")) {}

  QToolBar* tbToolBar;
  QAction* tbOpen;
  QAction* tbExit;
  QMenu* mnuFile;
  QAction* mnuFileOpen;
  QAction* mnuFileBar6;
  QAction* mnuFileExit;
  QAction* mnuHelpAbout;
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

  std::unique_ptr<frmMain> openWindow() {
    auto w = std::make_unique<frmMain>();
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
  void convert(frmMain& w, std::function<void(int)> onPump = nullptr) {
    int pumps = 0;
    auto c = QObject::connect(&w, &frmMain::eventsPumped, [&] {
      if (onPump) onPump(pumps);
      ++pumps;
    });
    Controls(w).Command5->click();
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
  EXPECT_TRUE(QFontInfo(ctl.Label1->font()).family().startsWith("Noto Sans CJK"));
  // Fixed size, no maximize or minimize button.
  EXPECT_EQ(w->minimumSize(), w->maximumSize());
  EXPECT_FALSE(w->windowFlags() & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);

  EXPECT_EQ(ctl.Label1->text(), q("変換するファイル"));
  EXPECT_EQ(ctl.Label2->text(), q("変換後ファイル名"));
  EXPECT_EQ(ctl.List1->count(), 0);
  EXPECT_EQ(ctl.Text1->text(), "");
  const std::tuple<QRadioButton*, const char*, const char*> options[] = {
      {ctl.Option1, "Binary", "バイナリ－形式に変換します．"},
      {ctl.Option2, "Intel HEX", "Intel HEX形式②変換します．4GByteまで変換可能です．"},
      {ctl.Option3, "Motorola S", "Motorola S形式に変換します．16MBまで変換可能です．"}};
  for (const auto& [option, label, hover] : options) {
    EXPECT_EQ(option->text(), label);
    EXPECT_EQ(option->toolTip(), q(hover));
    EXPECT_FALSE(option->isEnabled());
    EXPECT_FALSE(option->isChecked());
  }
  EXPECT_EQ(ctl.Command5->text(), q("変換"));
  EXPECT_EQ(ctl.Command3->text(), q("中止"));
  EXPECT_FALSE(ctl.Command5->isEnabled());
  EXPECT_FALSE(ctl.Command3->isEnabled());
  EXPECT_EQ(ctl.ProgressBar1->value(), 0);

  // Every text fits its control in the font at hand.
  for (QWidget* c :
       std::initializer_list<QWidget*>{ctl.Label1, ctl.Label2, ctl.Option1, ctl.Option2,
                                       ctl.Option3, ctl.Command5, ctl.Command3}) {
    EXPECT_GE(c->width(), c->sizeHint().width()) << c->objectName().toStdString();
    EXPECT_GE(c->height(), c->sizeHint().height()) << c->objectName().toStdString();
  }

  const QList<QAction*> bar = w->menuBar()->actions();
  ASSERT_EQ(bar.size(), 3);
  EXPECT_EQ(bar[0]->menu(), ctl.mnuFile);
  EXPECT_EQ(ctl.mnuFile->title(), q("ファイル(&F)"));
  EXPECT_EQ(bar[1], child<QAction>(*w, "mnuSettings"));
  EXPECT_EQ(bar[1]->text(), q("設定(&S)..."));
  EXPECT_EQ(bar[1]->menu(), nullptr);
  EXPECT_EQ(bar[2], ctl.mnuHelpAbout);
  EXPECT_EQ(ctl.mnuHelpAbout->text(), q("Ver情報(&A)..."));
  EXPECT_EQ(ctl.mnuHelpAbout->menu(), nullptr);
  const QList<QAction*> file = ctl.mnuFile->actions();
  ASSERT_EQ(file.size(), 3);
  EXPECT_EQ(file[0]->text(), q("開く(&O)"));
  EXPECT_EQ(file[0]->shortcut(), QKeySequence("Ctrl+O"));
  EXPECT_TRUE(file[1]->isSeparator());
  EXPECT_FALSE(file[1]->isVisible());
  EXPECT_EQ(file[2]->text(), q("終了(&X)"));

  // The two buttons, then the settings in force.
  QList<QAction*> buttons = ctl.tbToolBar->actions();
  ASSERT_EQ(buttons.size(), 3);
  EXPECT_EQ(ctl.tbToolBar->widgetForAction(buttons.takeLast()), child<QLabel>(*w, "lblSettings"));
  EXPECT_EQ(buttons[0]->data().toString(), "Open");
  EXPECT_EQ(buttons[0]->toolTip(), q("開く"));
  EXPECT_EQ(buttons[1]->data().toString(), "Exit");
  EXPECT_EQ(buttons[1]->toolTip(), q("終了"));
  for (QAction* b : buttons) {
    EXPECT_TRUE(b->text().isEmpty());
    EXPECT_FALSE(b->icon().pixmap(16, 16).isNull());
  }
  EXPECT_EQ(ctl.tbToolBar->iconSize(), QSize(16, 16));
}

TEST_F(WindowTest, DropOfEachKindOffersItsTargets) {
  struct Case {
    const char* file;
    std::string bytes;
    const char* label1;
    bool binaryOffered;
    QRadioButton* Controls::*selected;
    const char* label2;
    const char* proposal;
    SourceKind kind;
  };
  const Case cases[] = {
      {"hex/PROG.V1.HEX", ":00000001FF\r\n", "変換するファイル [HEX]", true, &Controls::Option1,
       "変換後ファイル名 [BIN]", "PROG.bin", SourceKind::IntelHex},
      {"mot/code.s19", "S804000000FB\r\n", "変換するファイル [MOT]", true, &Controls::Option1,
       "変換後ファイル名 [BIN]", "code.bin", SourceKind::MotorolaS},
      // After a text source the binary one offers Intel HEX and Motorola S again.
      {"bin/ROM.BIN", kBinary, "変換するファイル [BIN]", false, &Controls::Option2,
       "変換後ファイル名 [HEX]", "ROM.hex", SourceKind::MotorolaS},
      {"bin/IMAGE", "", "変換するファイル [BIN]", false, &Controls::Option2,
       "変換後ファイル名 [HEX]", "IMAGE.hex", SourceKind::MotorolaS},
  };
  auto w = openWindow();
  const Controls ctl(*w);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    fs::path file = makeFile(tmp_.path() / c.file, c.bytes);
    EXPECT_TRUE(dropFiles(*w, {file}));
    ASSERT_EQ(ctl.List1->count(), 1);
    EXPECT_EQ(ctl.List1->item(0)->text(), q(file.filename()));
    EXPECT_EQ(currentFolder(), file.parent_path());
    EXPECT_EQ(ctl.Label1->text(), q(c.label1));
    EXPECT_EQ(ctl.Label2->text(), q(c.label2));
    EXPECT_EQ(ctl.Option1->isEnabled(), c.binaryOffered);
    EXPECT_EQ(ctl.Option2->isEnabled(), !c.binaryOffered);
    EXPECT_EQ(ctl.Option3->isEnabled(), !c.binaryOffered);
    EXPECT_TRUE((ctl.*c.selected)->isChecked());
    EXPECT_EQ(ctl.Text1->text(), c.proposal);
    EXPECT_EQ(w->focusWidget(), ctl.Text1);
    EXPECT_EQ(ctl.Text1->selectedText(), c.proposal);
    EXPECT_TRUE(ctl.Command5->isEnabled());
    EXPECT_EQ(w->frame().state().SourceKind, c.kind);
    QCoreApplication::sendPostedEvents();  // the layout follows the longer label
    EXPECT_GE(ctl.Label1->width(), ctl.Label1->sizeHint().width());
  }
}

TEST_F(WindowTest, TakesTheFirstOfSeveralFilesAndRefusesOtherData) {
  auto w = openWindow();
  const Controls ctl(*w);
  fs::path a = makeFile(tmp_.path() / "a" / "FIRST.BIN", kBinary);
  fs::path b = makeFile(tmp_.path() / "b" / "SECOND.HEX", ":00000001FF\r\n");
  EXPECT_TRUE(dropFiles(*w, {a, b, b}));
  EXPECT_EQ(ctl.List1->item(0)->text(), "FIRST.BIN");
  EXPECT_EQ(currentFolder(), a.parent_path());

  // Text and remote addresses are refused while dragging and change nothing when dropped.
  QMimeData text;
  text.setText(q(b));
  QMimeData remote;
  remote.setUrls({QUrl("http://example.com/ROM.BIN")});
  for (const QMimeData* data : {&text, &remote}) {
    EXPECT_FALSE(dragAndDrop(*w, data));
    EXPECT_EQ(ctl.List1->item(0)->text(), "FIRST.BIN");
    EXPECT_EQ(ctl.Text1->text(), "FIRST.hex");
    EXPECT_TRUE(ctl.Command5->isEnabled());
  }
}

// The window after a source that failed: no source, plain labels, nothing to convert.
void expectNoSource(const Controls& ctl) {
  EXPECT_EQ(ctl.List1->count(), 0);
  EXPECT_EQ(ctl.Label1->text(), q("変換するファイル"));
  EXPECT_EQ(ctl.Label2->text(), q("変換後ファイル名"));
  EXPECT_EQ(ctl.Text1->text(), "");
  EXPECT_FALSE(ctl.Command5->isEnabled());
}

// The options as the detection leaves them before it opens the file: Intel HEX and Motorola S
// offered, none selected.
void expectOptionsReset(const Controls& ctl) {
  EXPECT_FALSE(ctl.Option1->isEnabled());
  EXPECT_TRUE(ctl.Option2->isEnabled());
  EXPECT_TRUE(ctl.Option3->isEnabled());
  for (const QRadioButton* o : {ctl.Option1, ctl.Option2, ctl.Option3})
    EXPECT_FALSE(o->isChecked());
}

TEST_F(WindowTest, FailedDropResetsTheWindowSilently) {
  auto w = openWindow();
  const Controls ctl(*w);
  // A text source offers Binary only, so what the detection resets shows.
  fs::path good = makeFile(tmp_.path() / "a" / "A.HEX", ":00000001FF\r\n");
  fs::create_directories(tmp_.path() / "b" / "sub");
  struct Case {
    fs::path dropped;
    fs::path current;   // the current folder afterwards
    bool detectionRan;  // the folder was made current and the detection failed
  };
  const Case cases[] = {
      {tmp_.path() / "b" / "sub", tmp_.path() / "b", true},
      {tmp_.path() / "b" / "gone.bin", tmp_.path() / "b", true},
      // The folder cannot be made current: the options stay as the last source left them.
      {tmp_.path() / "nowhere" / "ROM.BIN", good.parent_path(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dropped.string());
    ASSERT_TRUE(dropFiles(*w, {good}));
    ASSERT_TRUE(ctl.Option1->isChecked());
    EXPECT_TRUE(dropFiles(*w, {c.dropped}));
    expectNoSource(ctl);
    EXPECT_EQ(currentFolder(), fs::canonical(c.current));
    if (c.detectionRan) {
      expectOptionsReset(ctl);
    } else {
      EXPECT_TRUE(ctl.Option1->isEnabled() && ctl.Option1->isChecked());
      EXPECT_FALSE(ctl.Option2->isEnabled() || ctl.Option3->isEnabled());
    }
  }
  EXPECT_TRUE(boxes_.boxes.empty());
}

// A binary source above 4 GiB fits no target: the drop shows the Intel HEX writer's size box at
// once and leaves no source, as a failed drop does; a text source of that size is taken.
TEST_F(WindowTest, DropOfABinarySourceAboveFourGiBShowsTheSizeBox) {
  auto w = openWindow();
  const Controls ctl(*w);
  const uint64_t kLength = (uint64_t{1} << 32) + 1;
  fs::create_directories(tmp_.path() / "big");
  test::writeFile(tmp_.path() / "big" / "ROM.BIN", "");
  test::writeFile(tmp_.path() / "big" / "ROM.HEX", ":00000001FF\r\n");
  for (const char* name : {"big/ROM.BIN", "big/ROM.HEX"})
    fs::resize_file(tmp_.path() / name, kLength);
  EXPECT_TRUE(dropFiles(*w, {tmp_.path() / "big" / "ROM.BIN"}));
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(
      boxes_.boxes[0].text,
      q("ROM.BINのサイズが4Gを超えています．\nZAMは4Gを超えるIntel HEX変換に対応していません．"));
  EXPECT_EQ(boxes_.boxes[0].icon, QMessageBox::Critical);
  EXPECT_EQ(boxes_.boxes[0].title, "Error");
  expectNoSource(ctl);
  expectOptionsReset(ctl);
  EXPECT_EQ(test::listFolder(tmp_.path() / "big"),
            (std::vector<std::string>{"ROM.BIN", "ROM.HEX"}));

  EXPECT_TRUE(dropFiles(*w, {tmp_.path() / "big" / "ROM.HEX"}));
  EXPECT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(ctl.Label1->text(), q("変換するファイル [HEX]"));
  EXPECT_EQ(ctl.Text1->text(), "ROM.bin");
  EXPECT_TRUE(ctl.Command5->isEnabled());
}

// A text source whose first record fails its check is never taken for a binary image: the drop
// shows that record's error box, as the reader would, and leaves no source; a comment before the
// first record does not keep a text source from being taken.
TEST_F(WindowTest, DropOfATextSourceWhoseFirstRecordFailsShowsItsErrorBox) {
  auto w = openWindow();
  const Controls ctl(*w);
  EXPECT_TRUE(dropFiles(*w, {makeFile(tmp_.path() / "text" / "prog.hex",
                                      "; built by hand: 1\r\n:0100000055AB\r\n:00000001FF\r\n")}));
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, q("prog.hex 2行目チェックサムエラーです．\n処理を中断します．"));
  EXPECT_EQ(boxes_.boxes[0].icon, QMessageBox::Critical);
  EXPECT_EQ(boxes_.boxes[0].title, "Error");
  expectNoSource(ctl);
  expectOptionsReset(ctl);
  EXPECT_EQ(test::listFolder(tmp_.path() / "text"), (std::vector<std::string>{"prog.hex"}));

  EXPECT_TRUE(dropFiles(*w, {makeFile(tmp_.path() / "text" / "ok.hex",
                                      "; built by hand\r\n:0100000055AA\r\n:00000001FF\r\n")}));
  EXPECT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(ctl.Label1->text(), q("変換するファイル [HEX]"));
  EXPECT_EQ(ctl.Text1->text(), "ok.bin");
  EXPECT_TRUE(ctl.Command5->isEnabled());
}

TEST_F(WindowTest, OptionClicksProposeTheirNames) {
  auto w = openWindow();
  const Controls ctl(*w);
  dropFiles(*w, {makeFile(tmp_.path() / "ROM.V2.BIN", kBinary)});
  QTest::mouseClick(ctl.Option3, Qt::LeftButton);
  EXPECT_TRUE(ctl.Option3->isChecked());
  EXPECT_EQ(ctl.Text1->text(), "ROM.mot");
  EXPECT_EQ(ctl.Label2->text(), q("変換後ファイル名 [MOT]"));
  ctl.Text1->setText("typed.txt");
  ctl.Command5->setEnabled(false);
  QTest::mouseClick(ctl.Option2, Qt::LeftButton);
  EXPECT_EQ(ctl.Text1->text(), "ROM.hex");
  EXPECT_EQ(ctl.Label2->text(), q("変換後ファイル名 [HEX]"));
  EXPECT_TRUE(ctl.Command5->isEnabled());
}

TEST_F(WindowTest, EnterInTheDestinationBoxConvertsAndShowsTheSummary) {
  auto w = openWindow();
  const Controls ctl(*w);
  fs::path source = makeFile(tmp_.path() / "ROM.BIN", kBinary);
  dropFiles(*w, {source});
  QTest::keyClick(ctl.Text1, Qt::Key_Return);

  ASSERT_EQ(boxes_.boxes.size(), 1u);
  const auto& box = boxes_.boxes[0];
  EXPECT_EQ(box.title, "Finish!!");
  EXPECT_EQ(box.icon, QMessageBox::Information);
  EXPECT_EQ(box.text, q("Bin to HEX 変換終了．\nデータサイズ: 4Byte\n変換時間: 0:00:00\n"
                        "トータルサム: 000000018F"));
  fs::path dest = tmp_.path() / "ROM.hex";
  EXPECT_EQ(detectFormat(dest).format, SourceFormat::IntelHex);
  EXPECT_EQ(test::listFolder(tmp_.path()), (std::vector<std::string>{"ROM.BIN", "ROM.hex"}));
  if (test::peerAbsence(ZAM_OBJCOPY, "objcopy").empty()) {
    ASSERT_EQ(test::runProgram({ZAM_OBJCOPY, "-I", "ihex", "-O", "binary", dest.string(),
                                (tmp_.path() / "back.bin").string()}),
              0);
    EXPECT_EQ(test::readFile(tmp_.path() / "back.bin"), kBinary);
  }
  // After the run Convert waits for a new choice; Enter then does nothing.
  EXPECT_FALSE(ctl.Command5->isEnabled());
  EXPECT_FALSE(ctl.Command3->isEnabled());
  EXPECT_EQ(ctl.ProgressBar1->value(), 0);
  QTest::keyClick(ctl.Text1, Qt::Key_Return);
  EXPECT_EQ(boxes_.boxes.size(), 1u);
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
      EXPECT_TRUE(ctl.Command3->isEnabled());
      EXPECT_FALSE(ctl.Command5->isEnabled());
      EXPECT_GT(ctl.ProgressBar1->value(), 0);
      maximum = ctl.ProgressBar1->maximum();
      if (byEsc)
        QTest::keyClick(ctl.Text1, Qt::Key_Escape);
      else
        QTest::mouseClick(ctl.Command3, Qt::LeftButton);
    });
    EXPECT_EQ(maximum, 11);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].title, "Canceled");
    EXPECT_EQ(boxes_.boxes[0].icon, QMessageBox::Information);
    EXPECT_TRUE(boxes_.boxes[0].text.startsWith(q("変換中止します．\n経過時間 0:00:")));
    // Nothing half-written is left behind.
    EXPECT_EQ(test::listFolder(tmp_.path()), std::vector<std::string>{"BIG.BIN"});
    EXPECT_FALSE(ctl.Command3->isEnabled());
    EXPECT_FALSE(ctl.Command5->isEnabled());
    EXPECT_EQ(ctl.ProgressBar1->value(), 0);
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
        QMetaObject::invokeMethod(ctl.Command3, "click", Qt::QueuedConnection);
    });
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].title, "Canceled");
    EXPECT_TRUE(boxes_.boxes[0].text.startsWith(q("変換中止します．\n経過時間 0:00:")));
    EXPECT_EQ(test::readFile(tmp_.path() / "ROM.hex"), "EARLIER");
    EXPECT_EQ(test::listFolder(tmp_.path()), (std::vector<std::string>{"ROM.BIN", "ROM.hex"}));
    EXPECT_FALSE(ctl.Command3->isEnabled());
  }
}

TEST_F(WindowTest, DuringARunTheWindowShowsTheRunItDoes) {
  auto w = openWindow();
  const Controls ctl(*w);
  auto* mnuSettings = child<QAction>(*w, "mnuSettings");
  fs::path source = makeFile(tmp_.path() / "BIG.BIN", std::string(640 * 1024, '\x02'));
  fs::path other = makeFile(tmp_.path() / "OTHER.BIN", kBinary);
  dropFiles(*w, {source});
  QTest::mouseClick(ctl.Option3, Qt::LeftButton);
  convert(*w, [&](int pump) {
    if (pump != 3) return;
    // What the user could change is disabled; Cancel, Exit and the close box are not.
    for (const QRadioButton* o : {ctl.Option1, ctl.Option2, ctl.Option3})
      EXPECT_FALSE(o->isEnabled()) << o->objectName().toStdString();
    for (const QAction* a : {ctl.mnuFileOpen, ctl.tbOpen, mnuSettings})
      EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(ctl.Text1->isReadOnly());
    EXPECT_FALSE(w->acceptDrops());
    EXPECT_TRUE(ctl.Command3->isEnabled());
    EXPECT_TRUE(ctl.mnuFileExit->isEnabled());
    EXPECT_TRUE(ctl.tbExit->isEnabled());
    // Clicks, a drop, Ctrl+O, Enter and Convert change nothing.
    QTest::mouseClick(ctl.Option2, Qt::LeftButton);
    EXPECT_FALSE(dropFiles(*w, {other}));
    QTest::keyClick(w.get(), Qt::Key_O, Qt::ControlModifier);
    QTest::keyClicks(ctl.Text1, "x");
    QTest::keyClick(ctl.Text1, Qt::Key_Return);
    ctl.Command5->click();
    EXPECT_TRUE(ctl.Option3->isChecked());
    EXPECT_EQ(ctl.List1->item(0)->text(), "BIG.BIN");
    EXPECT_EQ(ctl.Text1->text(), "BIG.mot");
    EXPECT_EQ(ctl.Label2->text(), q("変換後ファイル名 [MOT]"));
  });
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_TRUE(
      boxes_.boxes[0].text.startsWith(q("Bin to Mot 変換終了．\nデータサイズ: 655,360Byte")));
  EXPECT_EQ(test::listFolder(tmp_.path()),
            (std::vector<std::string>{"BIG.BIN", "BIG.mot", "OTHER.BIN"}));
  // After the run everything is as the source left it; Convert waits for a new pick.
  EXPECT_FALSE(ctl.Option1->isEnabled());
  EXPECT_TRUE(ctl.Option2->isEnabled());
  EXPECT_TRUE(ctl.Option3->isEnabled());
  for (const QAction* a : {ctl.mnuFileOpen, ctl.tbOpen, mnuSettings}) EXPECT_TRUE(a->isEnabled());
  EXPECT_FALSE(ctl.Text1->isReadOnly());
  EXPECT_TRUE(w->acceptDrops());
  EXPECT_FALSE(ctl.Command5->isEnabled());
  QTest::mouseClick(ctl.Option2, Qt::LeftButton);
  EXPECT_TRUE(ctl.Command5->isEnabled());
  EXPECT_TRUE(dropFiles(*w, {other}));
  EXPECT_EQ(ctl.Text1->text(), "OTHER.hex");
}

TEST_F(WindowTest, ADropDuringARunIsRefusedAndMovesNothing) {
  // Pump 1 comes right after the run has read the names; pump 4 is a poll point.
  for (int at : {1, 4}) {
    SCOPED_TRACE(at);
    boxes_.boxes.clear();
    fs::path here = tmp_.path() / ("run" + std::to_string(at));
    fs::path there = tmp_.path() / ("new" + std::to_string(at));
    fs::path source = makeFile(here / "BIG.BIN", std::string(640 * 1024, '\x03'));
    fs::path other = makeFile(there / "BIG.BIN", kBinary);
    auto w = openWindow();
    const Controls ctl(*w);
    dropFiles(*w, {source});
    convert(*w, [&](int pump) {
      if (pump == at) {
        EXPECT_FALSE(dropFiles(*w, {other}));
      }
    });
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].title, "Finish!!");
    EXPECT_EQ(test::listFolder(here), (std::vector<std::string>{"BIG.BIN", "BIG.hex"}));
    EXPECT_EQ(test::listFolder(there), std::vector<std::string>{"BIG.BIN"});
    EXPECT_EQ(test::readFile(there / "BIG.BIN"), kBinary);
    EXPECT_EQ(currentFolder(), fs::canonical(here));
    EXPECT_EQ(ctl.List1->item(0)->text(), "BIG.BIN");
  }
}

// A run works in the folder that its source's selection made current, even when the process's
// current folder has moved since.
TEST_F(WindowTest, ARunWorksBesideItsSourceWhateverFolderIsCurrentNow) {
  auto w = openWindow();
  fs::path source = makeFile(tmp_.path() / "roms" / "ROM.BIN", kBinary);
  fs::create_directory(tmp_.path() / "elsewhere");
  dropFiles(*w, {source});
  ASSERT_TRUE(QDir::setCurrent(q(tmp_.path() / "elsewhere")));
  convert(*w);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].title, "Finish!!");
  EXPECT_EQ(test::listFolder(tmp_.path() / "roms"),
            (std::vector<std::string>{"ROM.BIN", "ROM.hex"}));
  EXPECT_TRUE(test::listFolder(tmp_.path() / "elsewhere").empty());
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
        ctl.mnuFileOpen->trigger();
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
QPoint placeOf(const frmMain& w) { return w.geometry().topLeft(); }

TEST_F(WindowTest, PositionIsRestoredAndSavedInTwips) {
  // An unmoved window stores the twips it was given, start after start (the default 1000 lies
  // between two pixels).
  for (int start = 0; start < 3; ++start) {
    SCOPED_TRACE(start);
    auto w = openWindow();  // nothing stored at first: 1000 twips, 67 pixels
    const Controls ctl(*w);
    EXPECT_EQ(placeOf(*w), QPoint(67, 67));
    EXPECT_NE(w->frameGeometry().topLeft(), placeOf(*w));
    ctl.mnuFileExit->trigger();
    EXPECT_EQ(stored("MainLeft").toString(), "1000");
    EXPECT_EQ(stored("MainTop").toString(), "1000");
  }
  {
    auto w = openWindow();
    const Controls ctl(*w);
    w->setGeometry(QRect(QPoint(300, 150), w->size()));
    // The toolbar's Exit button closes the window like File > Exit.
    QTest::mouseClick(ctl.tbToolBar->widgetForAction(ctl.tbExit), Qt::LeftButton);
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
    ctl.mnuFileExit->trigger();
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

  store("MainLeft", "a lot");
  store("MainTop", "-1500");
  auto w = openWindow();
  const Controls ctl(*w);
  EXPECT_EQ(placeOf(*w), QPoint(67, -100));
}

TEST_F(WindowTest, AboutWindowIsOneModelessWindowThatEnterAndEscClose) {
  auto w = openWindow();
  const Controls ctl(*w);
  auto aboutWindows = [] {
    int n = 0;
    for (QWidget* t : QApplication::topLevelWidgets())
      n += qobject_cast<frmAbout*>(t) && t->isVisible();
    return n;
  };
  ctl.mnuHelpAbout->trigger();
  frmAbout* about = w->about();
  ASSERT_NE(about, nullptr);
  ctl.mnuHelpAbout->trigger();
  EXPECT_EQ(w->about(), about);
  EXPECT_EQ(aboutWindows(), 1);
  EXPECT_FALSE(about->isModal());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // A dialog owned by the main window stays out of the taskbar.
  EXPECT_EQ(about->parentWidget(), w.get());
  EXPECT_EQ(about->windowType(), Qt::Dialog);
  EXPECT_EQ(about->windowTitle(), q("ﾊﾞｰｼﾞｮﾝ情報 ZAM"));
  EXPECT_EQ(child<QLabel>(*about, "lblTitle")->text(), "ZAM");
  EXPECT_EQ(child<QLabel>(*about, "lblVersion")->text(), "Version 0.72.0");
  EXPECT_EQ(child<QLabel>(*about, "lblDescription")->text(),
            q("ROMライターに使用するソースファイルの形式を変更するソフトです．"));
  EXPECT_EQ(child<QLabel>(*about, "Label1")->text(), q("変換可能な形式: "));
  EXPECT_EQ(child<QLabel>(*about, "Label2")->text(), "Binary, Intel HEX, Motorola S");
  EXPECT_EQ(child<QLabel>(*about, "lblDisclaimer")->text(),
            q("警告: ... このソフトは製作途上のβバージョンです．"
              "このソフトを使用して発生した損害について，作者はこれを保証しません．"));
  EXPECT_EQ(child<QFrame>(*about, "Line1")->frameShadow(), QFrame::Sunken);
  EXPECT_FALSE(child<QLabel>(*about, "picIcon")->pixmap().isNull());
  EXPECT_EQ(child<QPushButton>(*about, "cmdOK")->text(), "OK");

  for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
    QTest::keyClick(w->about(), key);
    EXPECT_EQ(aboutWindows(), 0);
    ctl.mnuHelpAbout->trigger();
    EXPECT_EQ(aboutWindows(), 1);
  }
  // Closing the main window closes the About window first.
  w->close();
  EXPECT_EQ(aboutWindows(), 0);
  EXPECT_TRUE(stored("MainLeft").isValid());
}

TEST_F(WindowTest, FileOnTheCommandLineIsTakenLikeADrop) {
  makeFile(tmp_.path() / "sub" / "ROM.BIN", kBinary);
  auto w = openWindow();
  const Controls ctl(*w);
  w->takeArguments({"zamverter"});
  EXPECT_EQ(ctl.List1->count(), 0);
  w->takeArguments({"zamverter", "sub/ROM.BIN"});
  EXPECT_EQ(ctl.List1->item(0)->text(), "ROM.BIN");
  EXPECT_EQ(currentFolder(), fs::canonical(tmp_.path() / "sub"));
  EXPECT_EQ(ctl.Text1->text(), "ROM.hex");
  EXPECT_TRUE(ctl.Command5->isEnabled());
  w->takeArguments({"zamverter", "no-such-file"});
  EXPECT_EQ(ctl.List1->count(), 0);
  EXPECT_FALSE(ctl.Command5->isEnabled());
}

TEST_F(WindowTest, OpenDialogTakesTheChosenFileAndItsFolder) {
  fs::path file = makeFile(tmp_.path() / "roms" / "IMAGE", kBinary);
  auto w = openWindow();
  const Controls ctl(*w);
  QStringList filters;
  QString shownFilter;
  {
    DialogDriver driver([&](QFileDialog* d) {
      filters = d->nameFilters();
      if (auto* combo = d->findChild<QComboBox*>("fileTypeCombo"))
        shownFilter = combo->currentText();
      d->selectFile(q(file));
      static_cast<QDialog*>(d)->accept();  // QFileDialog's own accept() checks the choice
    });
    QTest::mouseClick(ctl.tbToolBar->widgetForAction(ctl.tbOpen), Qt::LeftButton);
  }
  EXPECT_EQ(filters, QStringList{q("すべてのファイル形式 (*.*) (*)")});
  EXPECT_EQ(shownFilter, q("すべてのファイル形式 (*.*)"));
  EXPECT_EQ(ctl.List1->item(0)->text(), "IMAGE");
  EXPECT_EQ(currentFolder(), file.parent_path());
  EXPECT_EQ(ctl.Text1->text(), "IMAGE.hex");

  // A cancelled dialog leaves the list and the box empty; Convert keeps its state.
  {
    DialogDriver driver([](QFileDialog* d) { d->reject(); });
    ctl.mnuFileOpen->trigger();
  }
  EXPECT_EQ(ctl.List1->count(), 0);
  EXPECT_EQ(ctl.Text1->text(), "");
  EXPECT_TRUE(ctl.Command5->isEnabled());
}

TEST_F(WindowTest, OpenDialogTakesATypedMissingNameAndResetsSilently) {
  fs::path hex = makeFile(tmp_.path() / "a" / "A.HEX", ":00000001FF\r\n");
  fs::path other = tmp_.path() / "b";
  fs::create_directory(other);
  auto w = openWindow();
  const Controls ctl(*w);
  dropFiles(*w, {hex});
  ASSERT_TRUE(ctl.Option1->isChecked());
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
    ctl.mnuFileOpen->trigger();
  }
  EXPECT_TRUE(closedByAccept);
  EXPECT_TRUE(boxes_.boxes.empty());
  EXPECT_EQ(currentFolder(), fs::canonical(other));
  expectNoSource(ctl);
  expectOptionsReset(ctl);
}

// The settings dialog's controls, found by their object names.
struct SettingsControls {
  explicit SettingsControls(const frmSettings& d)
      : chkAllRecords(child<QCheckBox>(d, "chkAllRecords")),
        txtBase(child<QLineEdit>(d, "txtBase")),
        cboRomSize(child<QComboBox>(d, "cboRomSize")),
        txtFill(child<QLineEdit>(d, "txtFill")),
        spnRecordLength(child<QSpinBox>(d, "spnRecordLength")),
        chkLinear(child<QCheckBox>(d, "chkLinear")),
        cmdDefaults(child<QPushButton>(d, "cmdDefaults")),
        cmdOK(child<QPushButton>(d, "cmdOK")),
        cmdCancel(child<QPushButton>(d, "cmdCancel")) {}

  // The six values as the controls show them.
  std::string shown() const {
    return std::string(chkAllRecords->isChecked() ? "all " : "") + txtBase->text().toStdString() +
           " " + cboRomSize->currentText().toStdString() + " " + txtFill->text().toStdString() +
           " " + std::to_string(spnRecordLength->value()) +
           (chkLinear->isChecked() ? " linear" : "");
  }

  QCheckBox* chkAllRecords;
  QLineEdit* txtBase;
  QComboBox* cboRomSize;
  QLineEdit* txtFill;
  QSpinBox* spnRecordLength;
  QCheckBox* chkLinear;
  QPushButton* cmdDefaults;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;
};

// Opens the settings dialog from the menu bar and lets `act` work its controls and close it.
void inSettingsDialog(frmMain& w, std::function<void(frmSettings*, const SettingsControls&)> act) {
  ModalDriver<frmSettings> driver([&](frmSettings* d) { act(d, SettingsControls(*d)); });
  child<QAction>(w, "mnuSettings")->trigger();
}

const char* const kSettingKeys[] = {"AllRecords", "BaseAddress",  "RomSize",
                                    "FillByte",   "RecordLength", "LinearAddress"};

TEST_F(WindowTest, SettingsDialogSavesItsKeysAndRestoresTheDefaults) {
  auto w = openWindow();
  inSettingsDialog(*w, [](frmSettings* d, const SettingsControls& c) {
    EXPECT_TRUE(d->isModal());
    EXPECT_EQ(d->windowTitle(), q("設定"));
    EXPECT_EQ(c.cboRomSize->itemText(0), q("自動"));
    EXPECT_EQ(c.shown(), "0x00000000 自動 0xFF 32");
    EXPECT_EQ(c.chkAllRecords->text(), q("開始アドレス・レコード数のレコードも読み込む(&A)"));
    EXPECT_EQ(c.chkLinear->text(), q("Intel HEXのアドレスを04レコードだけで指定する(&I)"));
    EXPECT_EQ(c.cmdDefaults->text(), q("既定値に戻す(&D)"));
    EXPECT_EQ(c.cmdCancel->text(), q("キャンセル"));
    EXPECT_TRUE(c.cmdOK->isDefault());
    c.chkAllRecords->setChecked(true);
    c.txtBase->setText("0x8000000");
    c.cboRomSize->setCurrentText("32k");
    c.txtFill->setText("0");
    c.spnRecordLength->setValue(16);
    c.chkLinear->setChecked(true);
    c.cmdOK->click();
  });
  const std::vector<std::string> saved = {"1", "0x08000000", "32K", "0x00", "16", "1"};
  for (size_t i = 0; i < saved.size(); ++i)
    EXPECT_EQ(stored(kSettingKeys[i]).toString().toStdString(), saved[i]) << kSettingKeys[i];
  EXPECT_EQ(w->settings().base, 0x08000000u);
  EXPECT_EQ(w->settings().romSize, 32768u);

  // Cancel keeps what was there, even after the defaults were put into the controls.
  inSettingsDialog(*w, [](frmSettings*, const SettingsControls& c) {
    EXPECT_EQ(c.shown(), "all 0x08000000 32K 0x00 16 linear");
    c.cmdDefaults->click();
    EXPECT_EQ(c.shown(), "0x00000000 自動 0xFF 32");
    c.cmdCancel->click();
  });
  EXPECT_EQ(stored("BaseAddress").toString(), "0x08000000");
  EXPECT_FALSE(w->settings().isDefault());

  // The defaults and OK: the defaults are stored and shown.
  inSettingsDialog(*w, [](frmSettings*, const SettingsControls& c) {
    c.cmdDefaults->click();
    QTest::keyClick(c.txtFill, Qt::Key_Return);  // Enter presses OK
  });
  const std::vector<std::string> defaults = {"0", "0x00000000", "0", "0xFF", "32", "0"};
  for (size_t i = 0; i < defaults.size(); ++i)
    EXPECT_EQ(stored(kSettingKeys[i]).toString().toStdString(), defaults[i]) << kSettingKeys[i];
  EXPECT_TRUE(w->settings().isDefault());
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(WindowTest, StoredSettingsComeBackAtTheNextStart) {
  const char* const values[] = {"1", "0x10000", "2M", "0x5A", "250", "1"};
  for (size_t i = 0; i < std::size(kSettingKeys); ++i) store(kSettingKeys[i], values[i]);
  {
    auto w = openWindow();
    inSettingsDialog(*w, [](frmSettings*, const SettingsControls& c) {
      EXPECT_EQ(c.shown(), "all 0x00010000 2M 0x5A 250 linear");
      c.cmdCancel->click();
    });
  }
  // Values that are not what the store would hold give those settings their defaults.
  const char* const bad[] = {"yes", "0x12345", "0", "256", "0", "-1"};
  for (size_t i = 0; i < std::size(kSettingKeys); ++i) store(kSettingKeys[i], bad[i]);
  auto w = openWindow();
  EXPECT_TRUE(w->settings().isDefault());
  store("RomSize", "64K");
  store("RecordLength", "x");
  EXPECT_EQ(openWindow()->settings().romSize, 65536u);
}

TEST_F(WindowTest, SettingsDialogRefusesWrongValuesAndStaysOpen) {
  auto w = openWindow();
  struct Row {
    const char* base;
    const char* romSize;
    const char* fill;
    const char* message;  // the first line of the box
    const char* field;    // the control that gets the focus
  };
  const Row rows[] = {
      {"0x8001", "自動", "0xFF", "ベースアドレスが正しくありません．", "txtBase"},
      {"0x100000000", "自動", "0xFF", "ベースアドレスが正しくありません．", "txtBase"},
      {"base", "自動", "0xFF", "ベースアドレスが正しくありません．", "txtBase"},
      {"0", "0", "0xFF", "ROMサイズが正しくありません．", "cboRomSize"},
      {"0", "32KB", "0xFF", "ROMサイズが正しくありません．", "cboRomSize"},
      {"0", "32K", "0x100", "空き領域の値が正しくありません．", "txtFill"},
      {"0", "32K", "", "空き領域の値が正しくありません．", "txtFill"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.base + std::string(" ") + row.romSize + " " + row.fill);
    boxes_.boxes.clear();
    bool stayedOpen = false;
    inSettingsDialog(*w, [&](frmSettings* d, const SettingsControls& c) {
      c.txtBase->setText(q(row.base));
      c.cboRomSize->setCurrentText(q(row.romSize));
      c.txtFill->setText(q(row.fill));
      c.cmdOK->click();
      stayedOpen = d->isVisible();
      QWidget* focus = d->focusWidget();
      ASSERT_NE(focus, nullptr);
      EXPECT_EQ(focus == c.cboRomSize->lineEdit() ? std::string("cboRomSize")
                                                  : focus->objectName().toStdString(),
                row.field);
      c.cmdCancel->click();
    });
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].title, "Error");
    EXPECT_EQ(boxes_.boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(boxes_.boxes[0].text.startsWith(q(row.message)))
        << boxes_.boxes[0].text.toStdString();
    EXPECT_TRUE(w->settings().isDefault());
    EXPECT_FALSE(stored("BaseAddress").isValid());
  }
}

// The dialog takes record lengths up to 255, the Intel HEX writer's limit, and no more; the
// Motorola S writer takes 250 of them, and one above ends its conversion with the Error box.
TEST_F(WindowTest, RecordLengthsReachEachWritersLimitAndNoFurther) {
  auto w = openWindow();
  const Controls ctl(*w);
  fs::path source = makeFile(tmp_.path() / "ROM.BIN", std::string(1000, '\x04'));
  dropFiles(*w, {source});
  const auto typed = [&](const char* digits) {
    int length = 0;
    inSettingsDialog(*w, [&](frmSettings*, const SettingsControls& c) {
      c.spnRecordLength->selectAll();
      QTest::keyClicks(c.spnRecordLength, digits);
      length = c.spnRecordLength->value();
      c.cmdOK->click();
    });
    EXPECT_EQ(w->settings().recordLength, length);
    return length;
  };
  EXPECT_NE(typed("256"), 256) << "the dialog took 256";
  const struct {
    const char* length;
    QRadioButton* Controls::*option;
    const char* dest;
    bool converts;
    const char* first;  // the start of the first data record, or of the box
  } rows[] = {
      {"255", &Controls::Option2, "ROM.hex", true, ":FF000000"},
      {"250", &Controls::Option3, "ROM.mot", true, "S2FE000000"},
      {"251", &Controls::Option3, "ROM.mot", false,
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
std::vector<QRect> layoutOf(const frmMain& w) {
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
  auto* indicator = static_cast<FitLabel*>(child<QLabel>(*w, "lblSettings"));
  const std::vector<QRect> before = layoutOf(*w);
  EXPECT_TRUE(indicator->shownLines().isEmpty());
  EXPECT_EQ(indicator->toolTip(), "");

  auto apply = [&](std::function<void(const SettingsControls&)> change) {
    inSettingsDialog(*w, [&](frmSettings*, const SettingsControls& c) {
      change(c);
      c.cmdOK->click();
    });
    QCoreApplication::sendPostedEvents();
  };
  // Two settings: each with its value.
  apply([](const SettingsControls& c) {
    c.txtBase->setText("0x08000000");
    c.cboRomSize->setCurrentText("32K");
  });
  EXPECT_TRUE(indicator->isVisible());
  EXPECT_EQ(indicator->shownLines().join(' '), q("ベース0x08000000 ROM32K"));
  EXPECT_EQ(indicator->toolTip(), q("設定:\nベースアドレス: 0x08000000\nROMサイズ: 32K"));
  EXPECT_EQ(layoutOf(*w), before);
  // All six: each is named, even where their values have no room.
  apply([](const SettingsControls& c) {
    c.chkAllRecords->setChecked(true);
    c.txtFill->setText("0");
    c.spnRecordLength->setValue(16);
    c.chkLinear->setChecked(true);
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
  apply([](const SettingsControls& c) { c.cmdDefaults->click(); });
  EXPECT_TRUE(indicator->shownLines().isEmpty());
  EXPECT_EQ(layoutOf(*w), before);
}

TEST_F(WindowTest, SettingsApplyToTheConversions) {
  store("BaseAddress", "0x08000000");
  store("RecordLength", "2");
  store("LinearAddress", "1");
  auto w = openWindow();
  const Controls ctl(*w);
  fs::path source = makeFile(tmp_.path() / "ROM.BIN", std::string("\x01\x02\x03", 3));
  dropFiles(*w, {source});
  convert(*w);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].title, "Finish!!");
  EXPECT_EQ(test::readFile(tmp_.path() / "ROM.hex"),
            ":020000040800F2\r\n:020000000102FB\r\n:0100020003FA\r\n:00000001FF\r\n");
  // The Motorola S target has no linear layout: the other two settings apply.
  dropFiles(*w, {source});
  QTest::mouseClick(ctl.Option3, Qt::LeftButton);
  convert(*w);
  EXPECT_EQ(test::readFile(tmp_.path() / "ROM.mot"),
            "S0130000436F6E766572746564206279205A414D3F\r\nS307080000000102ED\r\n"
            "S3060800000203EC\r\nS70500000000FA\r\n");
  // A record length that Motorola S cannot hold ends the run with its box.
  store("RecordLength", "251");
  auto again = openWindow();
  dropFiles(*again, {source});
  QTest::mouseClick(Controls(*again).Option3, Qt::LeftButton);
  boxes_.boxes.clear();
  convert(*again);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, q("251バイトのレコード長はMotorola S変換に使用できません．\n"
                                    "レコード長は1～250バイトで指定してください．"));
}

// The readers' settings too: a start-address record is taken, and the image is the ROM size in
// the fill.
TEST_F(WindowTest, ReaderSettingsApplyToTheConversions) {
  store("AllRecords", "1");
  store("RomSize", "32K");
  store("FillByte", "0x00");
  auto w = openWindow();
  fs::path source = makeFile(tmp_.path() / "ROM.HEX",
                             ":0400000500000100F6\r\n:0200100001FFEE\r\n:00000001FF\r\n");
  dropFiles(*w, {source});
  convert(*w);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].title, "Finish!!") << boxes_.boxes[0].text.toStdString();
  std::string want(32768, '\0');
  want[0x10] = '\x01';
  want[0x11] = '\xFF';
  EXPECT_EQ(test::readFile(tmp_.path() / "ROM.bin"), want);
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
    ctl.List1->clear();
    EXPECT_EQ(dragAndDrop(*w, &data), row.taken);
    EXPECT_EQ(ctl.List1->count(), row.taken ? 1 : 0);
    if (row.taken) {
      EXPECT_EQ(ctl.List1->item(0)->text(), "ROM.BIN");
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
  ASSERT_EQ(ctl.List1->count(), 1);
  EXPECT_GT(ctl.List1->fontMetrics().horizontalAdvance(q(name.c_str())),
            ctl.List1->viewport()->width())
      << "the name does not fit";
  EXPECT_EQ(ctl.List1->item(0)->text(), q(name.c_str()));
  EXPECT_EQ(ctl.List1->item(0)->toolTip(), q(file));
}

TEST_F(WindowTest, TheIdleProgressBarIsNoWhiteField) {
  auto w = openWindow();
  const Controls ctl(*w);
  // The middle of the idle bar and of the empty destination box, as drawn.
  auto middle = [](QWidget* c) {
    const QImage image = c->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
  };
  const QColor bar = middle(ctl.ProgressBar1);
  const QColor box = middle(ctl.Text1);
  EXPECT_NE(bar, box);
  EXPECT_LT(bar.lightness(), box.lightness());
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
     "Converts to Intel HEX. Up to 4 GByte can be converted.",
     "Converts to Motorola S. Up to 16 MB can be converted.",
     "Convert",
     "Cancel",
     "&File",
     "&Open...",
     "E&xit",
     "&About...",
     "Open",
     "Exit",
     "About ZAM",
     "Software that changes the format of the source files used with ROM writers.",
     "Convertible formats: ",
     "Warning: ... This software is a beta version under development. The author gives no "
     "guarantee for any damage caused by its use.",
     "Bin to HEX conversion finished.\nData size: 4 bytes\nConversion time: 0:00:00\n"
     "Total sum: 000000018F",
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
  EXPECT_EQ(ctl.Label1->text(), q(t.label1));
  EXPECT_EQ(ctl.Label2->text(), q(t.label2));
  const std::tuple<QRadioButton*, const char*, const char*> options[] = {
      {ctl.Option1, "Binary", t.option1Hover},
      {ctl.Option2, "Intel HEX", t.option2Hover},
      {ctl.Option3, "Motorola S", t.option3Hover}};
  for (const auto& [option, label, hover] : options) {
    EXPECT_EQ(option->text(), label);
    EXPECT_EQ(option->toolTip(), q(hover));
  }
  EXPECT_EQ(ctl.Command5->text(), q(t.convert));
  EXPECT_EQ(ctl.Command3->text(), q(t.cancel));
  EXPECT_EQ(ctl.mnuFile->title(), q(t.file));
  EXPECT_EQ(ctl.mnuFileOpen->text(), q(t.open));
  EXPECT_EQ(ctl.mnuFileExit->text(), q(t.exit));
  EXPECT_EQ(ctl.mnuHelpAbout->text(), q(t.about));
  EXPECT_EQ(ctl.tbOpen->toolTip(), q(t.openHover));
  EXPECT_EQ(ctl.tbExit->toolTip(), q(t.exitHover));
  {
    SCOPED_TRACE("at start");
    expectRoomForEveryWidget(*w);
  }

  // The longest texts: the labels with their kinds.
  dropFiles(*w, {makeFile(tmp_.path() / "ROM.BIN", kBinary)});
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(ctl.Label1->text(), q(t.label1) + " [BIN]");
  EXPECT_EQ(ctl.Label2->text(), q(t.label2) + " [HEX]");
  for (QRadioButton* o : {ctl.Option3, ctl.Option2}) {
    QTest::mouseClick(o, Qt::LeftButton);
    QCoreApplication::sendPostedEvents();
    SCOPED_TRACE(ctl.Label2->text().toStdString());
    expectRoomForEveryWidget(*w);
  }
  dropFiles(*w, {makeFile(tmp_.path() / "ROM.HEX", ":00000001FF\r\n")});
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(ctl.Label1->text(), q(t.label1) + " [HEX]");
  EXPECT_EQ(ctl.Label2->text(), q(t.label2) + " [BIN]");
  {
    SCOPED_TRACE("a text source");
    expectRoomForEveryWidget(*w);
  }

  // The run's boxes speak the same language.
  dropFiles(*w, {tmp_.path() / "ROM.BIN"});
  QTest::keyClick(ctl.Text1, Qt::Key_Return);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, q(t.summary));
  EXPECT_EQ(boxes_.boxes[0].title, "Finish!!");

  // The destination box's context menu is Qt's, in the window's language.
  std::unique_ptr<QMenu> menu(ctl.Text1->createStandardContextMenu());
  QList<QAction*> entries = menu->actions();
  entries.removeIf([](const QAction* a) { return a->isSeparator(); });
  ASSERT_GE(entries.size(), 3);
  const char* firstThree[] = {t.undo, t.redo, t.cut};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(entries[i]->text().section('\t', 0, 0), q(firstThree[i]));
}

TEST_P(WindowLanguageTest, AboutWindowTextsAndRoom) {
  const WindowTexts& t = GetParam();
  auto w = openWindow();
  Controls(*w).mnuHelpAbout->trigger();
  frmAbout* about = w->about();
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->windowTitle(), q(t.aboutTitle));
  EXPECT_EQ(child<QLabel>(*about, "lblTitle")->text(), "ZAM");
  EXPECT_EQ(child<QLabel>(*about, "lblVersion")->text(), "Version 0.72.0");
  EXPECT_EQ(child<QLabel>(*about, "lblDescription")->text(), q(t.description));
  EXPECT_EQ(child<QLabel>(*about, "Label1")->text(), q(t.formats));
  EXPECT_EQ(child<QLabel>(*about, "Label2")->text(), "Binary, Intel HEX, Motorola S");
  EXPECT_EQ(child<QLabel>(*about, "lblDisclaimer")->text(), q(t.disclaimer));
  EXPECT_EQ(child<QPushButton>(*about, "cmdOK")->text(), "OK");
  expectRoomForEveryWidget(*about);
  about->close();
}

TEST_P(WindowLanguageTest, OpenDialogSpeaksTheWindowsLanguage) {
  const WindowTexts& t = GetParam();
  auto w = openWindow();
  QString title, fileName, lookIn, cancel;
  QStringList filters;
  const Controls ctl(*w);
  {
    DialogDriver driver([&](QFileDialog* d) {
      title = d->windowTitle();
      filters = d->nameFilters();
      if (auto* l = d->findChild<QLabel*>("fileNameLabel")) fileName = l->text();
      if (auto* l = d->findChild<QLabel*>("lookInLabel")) lookIn = l->text();
      if (auto* b = d->findChild<QDialogButtonBox*>("buttonBox"))
        cancel = b->button(QDialogButtonBox::Cancel)->text();
      d->reject();
    });
    ctl.mnuFileOpen->trigger();
  }
  EXPECT_EQ(filters, QStringList{q(t.filter)});
  EXPECT_EQ(title, q(t.dialogTitle));
  EXPECT_EQ(fileName, q(t.fileName));
  EXPECT_EQ(lookIn, q(t.lookIn));
  EXPECT_EQ(cancel, q(t.dialogCancel));
}

TEST_P(WindowLanguageTest, SettingsDialogAndTheSettingsInForce) {
  const bool english = GetParam().language == Language::English;
  auto w = openWindow();
  inSettingsDialog(*w, [&](frmSettings* d, const SettingsControls& c) {
    EXPECT_EQ(d->windowTitle(), english ? "Settings" : q("設定"));
    EXPECT_EQ(c.cboRomSize->itemText(0), english ? "Automatic" : q("自動"));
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
    // Every setting changed: the toolbar names each of them.
    c.chkAllRecords->setChecked(true);
    c.txtBase->setText("0x08000000");
    c.cboRomSize->setCurrentText("32K");
    c.txtFill->setText("0");
    c.spnRecordLength->setValue(16);
    c.chkLinear->setChecked(true);
    c.cmdOK->click();
  });
  QCoreApplication::sendPostedEvents();
  auto* indicator = static_cast<FitLabel*>(child<QLabel>(*w, "lblSettings"));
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

// The window's translation: every text of the window's source has an English form, none keeps a
// Japanese character, and none is left over from a text that the source no longer has. lupdate
// brings the source's texts into a copy of the translation, as `update_translations` would.
TEST(Translation, EveryWindowTextHasAnEnglishForm) {
  test::TempFolder dir;
  const std::string root = ZAM_SOURCE_DIR;
  const QString copy = q(dir / "copy.ts");
  ASSERT_TRUE(QFile::copy(ZAM_TS_FILE, copy));
  QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
  ASSERT_EQ(test::runProgram({ZAM_LUPDATE, "-silent", "-no-obsolete", "-locations", "none", "-I",
                              root, root + "/ui", "-ts", "copy.ts"},
                             "lupdate.txt", "lupdate.txt", dir.path()),
            0)
      << test::readFile(dir / "lupdate.txt");
  QFile file(copy);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&file);
  int messages = 0;
  QString source;
  while (xml.readNext() != QXmlStreamReader::Invalid && !xml.atEnd()) {
    if (!xml.isStartElement()) continue;
    if (xml.name() == QLatin1String("source")) {
      source = xml.readElementText();
    } else if (xml.name() == QLatin1String("translation")) {
      ++messages;
      SCOPED_TRACE(source.toStdString());
      const QString type = xml.attributes().value("type").toString();
      const QString english = xml.readElementText();
      EXPECT_EQ(type.toStdString(), "");  // not "unfinished", nor "vanished"
      EXPECT_FALSE(english.isEmpty());
      EXPECT_FALSE(test::hasJapanese(english.toStdString())) << english.toStdString();
      EXPECT_EQ(source.contains('&'), english.contains('&')) << "access key";
    }
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_GT(messages, 0);
}

}  // namespace

int main(int argc, char** argv) {
  // The window's tests need no display.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
