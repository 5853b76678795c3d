// The main window's behaviour, driven through its model with a fake view and a map store: no
// toolkit, so these run wherever the core does (also under wine).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/detect.h"
#include "core/os/file_system.h"
#include "core/os/machine.h"
#include "support/fake_view.h"
#include "support/files.h"
#include "window/fit.h"
#include "window/model.h"
#include "window/settings_form.h"
#include "window/texts.h"

namespace zam {
namespace {

namespace fs = std::filesystem;
using window::DropItem;
using window::Model;
using window::Screen;

// A binary image: no byte of it lies in '0'..'F' or is 'S'.
const std::string kBinary("\x00\x10\xFF\x80", 4);
const std::string kEndRecord = ":00000001FF\r\n";

fs::path makeFile(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  test::writeFile(p, bytes);
  return fs::canonical(p);
}

bool isCurrent(const fs::path& folder) { return fs::equivalent(fs::current_path(), folder); }

DropItem fileItem(const fs::path& path, const std::string& host = "") { return {true, host, path}; }

std::vector<DropItem> items(const std::vector<fs::path>& files) {
  std::vector<DropItem> out;
  for (const fs::path& f : files) out.push_back(fileItem(f));
  return out;
}

// The options as the model shows them: "-" disabled, "o" enabled, "x" enabled and selected (and
// "X" selected while disabled), in the order Binary, Intel HEX, Motorola S.
std::string targetsOf(const Screen& s) {
  std::string out;
  for (const window::TargetOption& o : s.targets)
    out += o.selected ? (o.enabled ? 'x' : 'X') : (o.enabled ? 'o' : '-');
  return out;
}

class WindowModelTest : public ::testing::Test {
 protected:
  WindowModelTest() {
    view_.model = &model_;
    model_.frame().setClock([] { return 0.0; });
    // A second passes at each look at the clock: every pump of a run delivers, and a test
    // counts them as the run's poll points.
    model_.setClock([this] { return seconds_ += 1; });
  }

  // A new window on the same store, as the next start of the program.
  void load() { model_.load(); }

  void drop(const fs::path& file) { model_.drop(items({file})); }

  // Runs Convert, calling onPump(n) inside the n-th event pump of the run.
  void convert(std::function<void(int)> onPump = nullptr) {
    view_.pumps = 0;
    view_.onPump = std::move(onPump);
    model_.convert();
    view_.onPump = nullptr;
  }

  const Screen& screen() const { return view_.shown; }

  // The model changes the current folder: the test starts in a folder of its own and gets the
  // current folder back at its end.
  test::TempFolder tmp_{test::TempFolder::Current::Enter};
  test::FakeView view_;
  test::MapStore store_;
  double seconds_ = 0;    // the model's clock
  int quitRequests_ = 0;  // the requests to end that are still to be taken
  int quitsCarriedOut_ = 0;
  Model model_{view_, store_,
               window::QuitRequests{[this] { return quitRequests_ > 0 && quitRequests_--; },
                                    [this] { ++quitsCarriedOut_; }}};
};

// --- Start, source and detection ------------------------------------------------------------

TEST_F(WindowModelTest, StartsWithNothingToConvert) {
  load();
  const Screen& s = screen();
  EXPECT_EQ(s.sourceName, "");
  EXPECT_EQ(s.sourceLabel, "変換するファイル");
  EXPECT_EQ(s.destinationLabel, "変換後ファイル名");
  EXPECT_EQ(s.destination, "");
  EXPECT_EQ(targetsOf(s), "---");
  EXPECT_FALSE(s.convertEnabled);
  EXPECT_FALSE(s.cancelEnabled);
  EXPECT_EQ(s.progressValue, 0);
  EXPECT_EQ(s.progressMaximum, 100);
  EXPECT_TRUE(s.openEnabled && s.settingsEnabled && s.dropsAccepted);
  EXPECT_FALSE(s.destinationReadOnly);
  EXPECT_TRUE(s.settingsInForce.empty());
  EXPECT_EQ(s.settingsInForceDetails, "");
  EXPECT_TRUE(view_.boxes.empty());
}

TEST_F(WindowModelTest, DetectionOffersTheTargetsOfEachKind) {
  struct Case {
    const char* file;
    std::string bytes;
    const char* sourceLabel;
    const char* targets;
    const char* destinationLabel;
    const char* proposal;
    SourceKind kind;
  };
  const Case cases[] = {
      {"hex/PROG.V1.HEX", kEndRecord, "変換するファイル [HEX]", "x--", "変換後ファイル名 [BIN]",
       "PROG.bin", SourceKind::IntelHex},
      {"mot/code.s19", "S804000000FB\r\n", "変換するファイル [MOT]", "x--",
       "変換後ファイル名 [BIN]", "code.bin", SourceKind::MotorolaS},
      // After a text source the binary one offers Intel HEX and Motorola S again, and the kind
      // of the latest text source stays.
      {"bin/ROM.BIN", kBinary, "変換するファイル [BIN]", "-xo", "変換後ファイル名 [HEX]", "ROM.hex",
       SourceKind::MotorolaS},
      {"bin/IMAGE", "", "変換するファイル [BIN]", "-xo", "変換後ファイル名 [HEX]", "IMAGE.hex",
       SourceKind::MotorolaS},
      {"bin/.profile", "", "変換するファイル [BIN]", "-xo", "変換後ファイル名 [HEX]", ".hex",
       SourceKind::MotorolaS},
  };
  load();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path file = makeFile(tmp_ / c.file, c.bytes);
    view_.selections.clear();
    ASSERT_TRUE(model_.acceptsDrop(items({file})));
    drop(file);
    const Screen& s = screen();
    EXPECT_EQ(s.sourceName, os::utf8(file.filename()));
    EXPECT_TRUE(fs::equivalent(os::pathFromUtf8(s.sourceHover), file)) << s.sourceHover;
    EXPECT_TRUE(isCurrent(file.parent_path()));
    EXPECT_TRUE(fs::equivalent(model_.runRequest().folder, file.parent_path()));
    EXPECT_EQ(s.sourceLabel, c.sourceLabel);
    EXPECT_EQ(targetsOf(s), c.targets);
    EXPECT_EQ(s.destinationLabel, c.destinationLabel);
    EXPECT_EQ(s.destination, c.proposal);
    // The focus goes into the destination box with the proposal selected, so typing replaces it.
    EXPECT_EQ(view_.selections, std::vector<std::string>{c.proposal});
    EXPECT_TRUE(s.convertEnabled);
    EXPECT_EQ(model_.sourceKind(), c.kind);
  }
  EXPECT_TRUE(view_.boxes.empty());
}

TEST_F(WindowModelTest, TakesTheFirstDroppedFileOnlyAndRefusesWhatIsNoLocalFile) {
  load();
  const fs::path a = makeFile(tmp_ / "a" / "FIRST.BIN", kBinary);
  const fs::path b = makeFile(tmp_ / "b" / "SECOND.HEX", kEndRecord);
  model_.drop(items({a, b, b}));
  EXPECT_EQ(screen().sourceName, "FIRST.BIN");
  EXPECT_TRUE(isCurrent(a.parent_path()));

  // Text, a remote address, nothing, or a local file behind a first item that is none: refused
  // while dragging, and a drop of them changes nothing.
  const std::vector<std::vector<DropItem>> refused = {
      {},
      {DropItem{false, "", {}}},
      {DropItem{false, "example.com", "/ROM.BIN"}, fileItem(b)},
      {fileItem("")},
  };
  for (const auto& data : refused) {
    EXPECT_FALSE(model_.acceptsDrop(data));
    model_.drop(data);
    EXPECT_EQ(screen().sourceName, "FIRST.BIN");
    EXPECT_EQ(screen().destination, "FIRST.hex");
    EXPECT_TRUE(screen().convertEnabled);
  }
}

// A file URL that names this host is a local file; one naming another host is a network share
// on Windows and refused elsewhere.
TEST_F(WindowModelTest, FilesOfThisHostAreLocalFiles) {
  const fs::path file = makeFile(tmp_ / "hosts" / "ROM.BIN", kBinary);
  ASSERT_FALSE(os::hostName().empty());
  for (const std::string host : {"", "localhost", "LOCALHOST", "LocalHost"})
    EXPECT_EQ(window::localFileOf(fileItem(file, host)), file) << host;
  std::string shouted = os::hostName();
  for (char& c : shouted)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const std::string& host : {os::hostName(), shouted})
    EXPECT_EQ(window::localFileOf(fileItem(file, host)), file) << host;
  const fs::path remote = window::localFileOf(fileItem("/share/ROM.BIN", "elsewhere.example"));
#ifdef _WIN32
  EXPECT_EQ(remote, fs::path(L"\\\\elsewhere.example\\share\\ROM.BIN"));
#else
  EXPECT_EQ(remote, fs::path());
#endif
  EXPECT_EQ(window::localFileOf(DropItem{false, "", file}), fs::path());

  load();
  EXPECT_TRUE(model_.acceptsDrop({fileItem(file, "localhost")}));
  model_.drop({fileItem(file, "localhost")});
  EXPECT_EQ(screen().sourceName, "ROM.BIN");
  EXPECT_TRUE(isCurrent(file.parent_path()));
}

// The window after a source that failed: no source, no target offered, plain labels, nothing to
// convert.
void expectNoSource(const Screen& s) {
  EXPECT_EQ(s.sourceName, "");
  EXPECT_EQ(s.sourceHover, "");
  EXPECT_EQ(s.sourceLabel, "変換するファイル");
  EXPECT_EQ(s.destinationLabel, "変換後ファイル名");
  EXPECT_EQ(s.destination, "");
  EXPECT_FALSE(s.convertEnabled);
  EXPECT_EQ(targetsOf(s), "---");
}

TEST_F(WindowModelTest, AFailedSourceResetsTheWindowSilently) {
  load();
  // A text source offers Binary only, so what the detection resets shows.
  const fs::path good = makeFile(tmp_ / "a" / "A.HEX", kEndRecord);
  fs::create_directories(tmp_ / "b" / "sub");
  struct Case {
    fs::path taken;
    fs::path current;  // the current folder afterwards
  };
  const Case cases[] = {
      {tmp_ / "b" / "sub", tmp_ / "b"},
      {tmp_ / "b" / "gone.bin", tmp_ / "b"},
      {tmp_ / "b" / "sub" / "", tmp_ / "b" / "sub"},
      // The folder cannot be made current.
      {tmp_ / "nowhere" / "ROM.BIN", good.parent_path()},
      {fs::path(), good.parent_path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.taken.string());
    model_.takeSource(good);
    ASSERT_EQ(targetsOf(screen()), "x--");
    model_.takeSource(c.taken);
    expectNoSource(screen());
    EXPECT_TRUE(isCurrent(c.current));
    // Nothing is offered for the source that failed: a click on an option (were one drawn
    // enabled) does nothing, and Enter converts nothing.
    for (Target t : {Target::Binary, Target::IntelHex, Target::MotorolaS}) model_.chooseTarget(t);
    expectNoSource(screen());
    EXPECT_FALSE(model_.pressEnter());
  }
  EXPECT_TRUE(view_.boxes.empty());
}

// A binary source above 4 GiB fits no target: it is refused at once with the Intel HEX writer's
// size box and leaves no source, as a failed drop does; a text source of that size is taken.
TEST_F(WindowModelTest, ASourceAboveFourGiBShowsTheSizeBox) {
  load();
  const uint64_t kLength = (uint64_t{1} << 32) + 1;
  fs::create_directories(tmp_ / "big");
  test::writeFile(tmp_ / "big" / "ROM.BIN", "");
  test::writeFile(tmp_ / "big" / "ROM.HEX", kEndRecord);
  for (const char* name : {"big/ROM.BIN", "big/ROM.HEX"}) fs::resize_file(tmp_ / name, kLength);
  drop(tmp_ / "big" / "ROM.BIN");
  ASSERT_EQ(view_.boxes.size(), 1u);
  // While the box is up, the window shows the source and the reset options behind it.
  EXPECT_EQ(view_.boxes[0].behind.sourceName, "ROM.BIN");
  EXPECT_EQ(view_.boxes[0].behind.sourceLabel, "変換するファイル [BIN]");
  EXPECT_EQ(targetsOf(view_.boxes[0].behind), "-oo");
  EXPECT_EQ(
      view_.boxes[0].text,
      "ROM.BINのサイズが4Gを超えています．\rZAMは4Gを超えるIntel HEX変換に対応していません．");
  EXPECT_EQ(view_.boxes[0].icon, Icon::Error);
  EXPECT_EQ(view_.boxes[0].title, "Error");
  expectNoSource(screen());
  EXPECT_EQ(test::listFolder(tmp_ / "big"), (std::vector<std::string>{"ROM.BIN", "ROM.HEX"}));

  drop(tmp_ / "big" / "ROM.HEX");
  EXPECT_EQ(view_.boxes.size(), 1u);
  EXPECT_EQ(screen().sourceLabel, "変換するファイル [HEX]");
  EXPECT_EQ(screen().destination, "ROM.bin");
  EXPECT_TRUE(screen().convertEnabled);
}

// A text source whose first record fails its check is never taken for a binary image: it shows
// that record's error box, as the reader would, and leaves no source; a comment before the first
// record does not keep a text source from being taken.
TEST_F(WindowModelTest, ATextSourceWhoseFirstRecordFailsShowsItsErrorBox) {
  load();
  drop(makeFile(tmp_ / "text" / "prog.hex",
                "; built by hand: 1\r\n:0100000055AB\r\n:00000001FF\r\n"));
  ASSERT_EQ(view_.boxes.size(), 1u);
  EXPECT_EQ(view_.boxes[0].text, "prog.hex 2行目チェックサムエラーです．\r処理を中断します．");
  EXPECT_EQ(view_.boxes[0].icon, Icon::Error);
  EXPECT_EQ(view_.boxes[0].title, "Error");
  expectNoSource(screen());
  EXPECT_EQ(test::listFolder(tmp_ / "text"), (std::vector<std::string>{"prog.hex"}));

  drop(makeFile(tmp_ / "text" / "ok.hex", "; built by hand\r\n:0100000055AA\r\n:00000001FF\r\n"));
  EXPECT_EQ(view_.boxes.size(), 1u);
  EXPECT_EQ(screen().sourceLabel, "変換するファイル [HEX]");
  EXPECT_EQ(screen().destination, "ok.bin");
  EXPECT_TRUE(screen().convertEnabled);
}

TEST_F(WindowModelTest, OptionClicksProposeTheirNames) {
  load();
  drop(makeFile(tmp_ / "ROM.V2.BIN", kBinary));
  model_.chooseTarget(Target::MotorolaS);
  EXPECT_EQ(targetsOf(screen()), "-ox");
  EXPECT_EQ(screen().destination, "ROM.mot");
  EXPECT_EQ(screen().destinationLabel, "変換後ファイル名 [MOT]");
  // A typed name is replaced when an option is picked again, and Convert is offered again.
  model_.editDestination("typed.txt");
  EXPECT_EQ(screen().destination, "typed.txt");
  model_.setConvertEnabled(false);
  model_.chooseTarget(Target::IntelHex);
  EXPECT_EQ(targetsOf(screen()), "-xo");
  EXPECT_EQ(screen().destination, "ROM.hex");
  EXPECT_EQ(screen().destinationLabel, "変換後ファイル名 [HEX]");
  EXPECT_TRUE(screen().convertEnabled);
  // A disabled option cannot be picked.
  model_.chooseTarget(Target::Binary);
  EXPECT_EQ(targetsOf(screen()), "-xo");
  EXPECT_EQ(screen().destination, "ROM.hex");
}

TEST_F(WindowModelTest, ArgumentsAreTakenLikeADrop) {
  makeFile(tmp_ / "sub" / "ROM.BIN", kBinary);
  load();
  model_.takeArguments({});
  EXPECT_EQ(screen().sourceName, "");
  model_.takeArguments({"sub/ROM.BIN", "other"});
  EXPECT_EQ(screen().sourceName, "ROM.BIN");
  EXPECT_TRUE(isCurrent(tmp_ / "sub"));
  EXPECT_EQ(screen().destination, "ROM.hex");
  EXPECT_TRUE(screen().convertEnabled);
  model_.takeArguments({"no-such-file"});
  EXPECT_EQ(screen().sourceName, "");
  EXPECT_FALSE(screen().convertEnabled);
}

TEST_F(WindowModelTest, OpenEmptiesTheSourceAndDestinationBeforeTheDialog) {
  const fs::path file = makeFile(tmp_ / "roms" / "IMAGE", kBinary);
  const fs::path hex = makeFile(tmp_ / "a" / "A.HEX", kEndRecord);
  load();
  drop(hex);
  Screen atTheDialog;
  view_.openDialog = [&] {
    atTheDialog = screen();
    return file;
  };
  model_.openSource();
  EXPECT_EQ(view_.openDialogs, 1);
  // Every file first (the view selects it), then the ROM writers' files by their extensions.
  const std::vector<std::string> rom = {"*.hex", "*.ihx", "*.mot",  "*.s19",
                                        "*.s28", "*.s37", "*.srec", "*.bin"};
  EXPECT_EQ(view_.openFilters,
            (std::vector<window::FileFilter>{
                {"すべてのファイル形式 (*.*)", {"*"}},
                {"ROMファイル (*.hex;*.ihx;*.mot;*.s19;*.s28;*.s37;*.srec;*.bin)", rom}}));
  EXPECT_EQ(atTheDialog.sourceName, "");
  EXPECT_EQ(atTheDialog.destination, "");
  EXPECT_EQ(atTheDialog.sourceLabel, "変換するファイル [HEX]");
  EXPECT_TRUE(atTheDialog.convertEnabled);
  EXPECT_EQ(screen().sourceName, "IMAGE");
  EXPECT_TRUE(isCurrent(file.parent_path()));
  EXPECT_EQ(screen().destination, "IMAGE.hex");

  // A cancelled dialog leaves the list and the box empty; the labels, the options and Convert
  // keep their state.
  view_.openDialog = nullptr;
  model_.openSource();
  EXPECT_EQ(screen().sourceName, "");
  EXPECT_EQ(screen().destination, "");
  EXPECT_EQ(screen().sourceLabel, "変換するファイル [BIN]");
  EXPECT_EQ(targetsOf(screen()), "-xo");
  EXPECT_TRUE(screen().convertEnabled);
  EXPECT_TRUE(isCurrent(file.parent_path()));

  // The name of a file that does not exist, typed into the dialog: its folder becomes current
  // and the window resets silently.
  fs::create_directory(tmp_ / "b");
  drop(hex);
  view_.openDialog = [&] { return tmp_ / "b" / "missing.bin"; };
  model_.openSource();
  EXPECT_TRUE(view_.boxes.empty());
  EXPECT_TRUE(isCurrent(tmp_ / "b"));
  expectNoSource(screen());
}

// --- Convert, Cancel and the locks of a run -------------------------------------------------

TEST_F(WindowModelTest, EnterConvertsAndShowsTheSummary) {
  load();
  EXPECT_FALSE(model_.pressEnter());
  drop(makeFile(tmp_ / "ROM.BIN", kBinary));
  EXPECT_FALSE(model_.pressEscape());
  EXPECT_TRUE(model_.pressEnter());
  ASSERT_EQ(view_.boxes.size(), 1u);
  EXPECT_EQ(view_.boxes[0].title, "Finish!!");
  EXPECT_EQ(view_.boxes[0].icon, Icon::Information);
  EXPECT_EQ(view_.boxes[0].text,
            "Bin to HEX 変換終了．\rデータサイズ: 4Byte\r変換時間: 0:00:00\r"
            "トータルサム: 000000018F");
  const fs::path dest = tmp_ / "ROM.hex";
  EXPECT_EQ(detectFormat(dest).format, SourceFormat::IntelHex);
  EXPECT_EQ(test::listFolder(tmp_.path()), (std::vector<std::string>{"ROM.BIN", "ROM.hex"}));
  if (test::peerAbsence(ZAM_OBJCOPY, "objcopy").empty()) {
    ASSERT_EQ(test::runProgram({ZAM_OBJCOPY, "-I", "ihex", "-O", "binary", dest.string(),
                                (tmp_ / "back.bin").string()}),
              0);
    EXPECT_EQ(test::readFile(tmp_ / "back.bin"), kBinary);
  }
  // After the run Convert waits for a new choice; Enter then does nothing.
  EXPECT_FALSE(screen().convertEnabled);
  EXPECT_FALSE(screen().cancelEnabled);
  EXPECT_EQ(screen().progressValue, 0);
  EXPECT_FALSE(model_.pressEnter());
  model_.convert();
  EXPECT_EQ(view_.boxes.size(), 1u);
}

// Names up to the first '.' propose one destination for PROG.HEX and PROG.MOT: Convert on a
// destination that exists asks first, naming it; No keeps the file and the window as they were,
// Yes converts over it. A destination that is no file to replace (missing, the source itself, a
// folder) asks nothing and the run says what it says.
TEST_F(WindowModelTest, ConvertAsksBeforeReplacingAnExistingFile) {
  load();
  drop(makeFile(tmp_ / "PROG.HEX", ":0100000001FE\r\n:00000001FF\r\n"));
  model_.convert();
  EXPECT_TRUE(view_.questions.empty());
  ASSERT_EQ(view_.boxes.size(), 1u);
  EXPECT_EQ(view_.boxes[0].title, "Finish!!");
  const std::string fromHex = test::readFile(tmp_ / "PROG.bin");

  drop(makeFile(tmp_ / "PROG.MOT", "S104000002F9\r\nS9030000FC\r\n"));
  ASSERT_EQ(screen().destination, "PROG.bin");
  const Screen before = screen();
  view_.answer = false;
  EXPECT_TRUE(model_.pressEnter());
  ASSERT_EQ(view_.questions.size(), 1u);
  EXPECT_EQ(view_.questions[0].text, "PROG.bin は既に存在します．\r置き換えますか？");
  EXPECT_EQ(view_.questions[0].title, "確認");
  EXPECT_EQ(view_.boxes.size(), 1u) << "no run";
  EXPECT_EQ(test::readFile(tmp_ / "PROG.bin"), fromHex);
  EXPECT_EQ(screen(), before);
  EXPECT_FALSE(model_.running());

  // A request to end the program while the question is up dismisses it: No, and the window
  // closes.
  view_.answer = true;
  view_.onQuestion = [&] {
    ++quitRequests_;
    model_.checkQuitRequest();
  };
  model_.convert();
  view_.onQuestion = nullptr;
  EXPECT_EQ(view_.questions.size(), 2u);
  EXPECT_TRUE(view_.closed);
  EXPECT_EQ(view_.boxes.size(), 1u);
  EXPECT_EQ(test::readFile(tmp_ / "PROG.bin"), fromHex);

  view_.closed = false;
  load();
  drop(tmp_ / "PROG.MOT");
  model_.convert();
  EXPECT_EQ(view_.questions.size(), 3u);
  ASSERT_EQ(view_.boxes.size(), 2u);
  EXPECT_EQ(view_.boxes[1].title, "Finish!!");
  EXPECT_NE(test::readFile(tmp_ / "PROG.bin"), fromHex);

  // A ROM set of two chips: the question names the chips whose files exist.
  ConversionSettings two;
  two.chips = 2;
  view_.settingsDialog = [&](const ConversionSettings&) { return two; };
  model_.openSettings();
  drop(tmp_ / "PROG.MOT");
  ASSERT_EQ(screen().destination, "PROG-0.bin");
  test::writeFile(tmp_ / "PROG-1.bin", "kept");
  view_.answer = false;
  model_.convert();
  ASSERT_EQ(view_.questions.size(), 4u);
  EXPECT_EQ(view_.questions[3].text, "PROG-1.bin は既に存在します．\r置き換えますか？");
  EXPECT_EQ(test::readFile(tmp_ / "PROG-1.bin"), "kept");
  EXPECT_FALSE(fs::exists(tmp_ / "PROG-0.bin"));
  view_.answer = true;
  view_.settingsDialog = [&](const ConversionSettings&) { return ConversionSettings{}; };
  model_.openSettings();

  // No question: the destination is the source itself, or a folder.
  drop(makeFile(tmp_ / "ROM.hex", kBinary));
  ASSERT_EQ(screen().destination, "ROM.hex");
  model_.convert();
  fs::create_directory(tmp_ / "dir.hex");
  drop(makeFile(tmp_ / "dir.bin", kBinary));
  model_.convert();
  EXPECT_EQ(view_.questions.size(), 4u);
  ASSERT_EQ(view_.boxes.size(), 4u);
  EXPECT_EQ(
      view_.boxes[2].text,
      "変換後ファイル名に変換するファイルが指定されています．\r別のファイル名を指定してください．");
  EXPECT_EQ(view_.boxes[3].title, "Error");
}

TEST_F(WindowModelTest, CancelFromInsideTheRunsEventPump) {
  for (bool byEsc : {false, true}) {
    SCOPED_TRACE(byEsc ? "Esc" : "Cancel button");
    view_.boxes.clear();
    load();
    drop(makeFile(tmp_ / "BIG.BIN", std::string(640 * 1024, '\x01')));
    int maximum = 0;
    convert([&](int pump) {
      // Pumps 0 and 1 come before the run has begun; from 2 on they are the poll points.
      if (pump != 3) return;
      EXPECT_TRUE(screen().cancelEnabled);
      EXPECT_FALSE(screen().convertEnabled);
      EXPECT_GT(screen().progressValue, 0);
      maximum = screen().progressMaximum;
      if (byEsc)
        EXPECT_TRUE(model_.pressEscape());
      else
        model_.cancel();
    });
    EXPECT_EQ(maximum, 11);
    ASSERT_EQ(view_.boxes.size(), 1u);
    EXPECT_EQ(view_.boxes[0].title, "Canceled");
    EXPECT_EQ(view_.boxes[0].icon, Icon::Information);
    EXPECT_EQ(view_.boxes[0].text, "変換中止します．\r経過時間 0:00:00");
    // Nothing half-written is left behind.
    EXPECT_EQ(test::listFolder(tmp_.path()), std::vector<std::string>{"BIG.BIN"});
    EXPECT_FALSE(screen().cancelEnabled);
    EXPECT_FALSE(screen().convertEnabled);
    EXPECT_EQ(screen().progressValue, 0);
  }
}

// A Cancel or Esc that reaches the window after the run's last poll point, while its result is
// still to replace the destination, ends the run with its cancel box: the earlier destination
// stays.
TEST_F(WindowModelTest, ACancelThatWaitsAtTheEndOfTheRunIsHonoured) {
  for (bool byEsc : {false, true}) {
    SCOPED_TRACE(byEsc ? "Esc" : "Cancel button");
    view_.boxes.clear();
    load();
    drop(makeFile(tmp_ / "ROM.BIN", std::string(1000, '\x03')));
    makeFile(tmp_ / "ROM.hex", "EARLIER");
    // Pump 2 is the poll point of the only pass; pump 3 delivers what waits before the result
    // takes the destination's place.
    convert([&](int pump) {
      if (pump != 3) return;
      if (byEsc)
        EXPECT_TRUE(model_.pressEscape());
      else
        model_.cancel();
    });
    ASSERT_EQ(view_.boxes.size(), 1u);
    EXPECT_EQ(view_.boxes[0].title, "Canceled");
    EXPECT_EQ(test::readFile(tmp_ / "ROM.hex"), "EARLIER");
    EXPECT_EQ(test::listFolder(tmp_.path()), (std::vector<std::string>{"ROM.BIN", "ROM.hex"}));
    EXPECT_FALSE(screen().cancelEnabled);
  }
}

// Cancel is a button like any other: disabled while idle, it does nothing.
TEST_F(WindowModelTest, CancelWhileIdleDoesNothing) {
  load();
  drop(makeFile(tmp_ / "ROM.BIN", kBinary));
  model_.cancel();
  EXPECT_FALSE(model_.pressEscape());
  EXPECT_EQ(model_.frame().state().cancelCode, CancelCode::Clear);
  model_.convert();
  ASSERT_EQ(view_.boxes.size(), 1u);
  EXPECT_EQ(view_.boxes[0].title, "Finish!!");
}

TEST_F(WindowModelTest, DuringARunWhatTheUserCouldChangeIsLocked) {
  load();
  view_.settingsDialog = [](const ConversionSettings&) { return ConversionSettings{}; };
  const fs::path source = makeFile(tmp_ / "BIG.BIN", std::string(640 * 1024, '\x02'));
  const fs::path other = makeFile(tmp_ / "OTHER.BIN", kBinary);
  drop(source);
  model_.chooseTarget(Target::MotorolaS);
  const int dialogsBefore = view_.openDialogs;
  convert([&](int pump) {
    if (pump != 3) return;
    const Screen& s = screen();
    EXPECT_EQ(targetsOf(s), "--X");
    EXPECT_FALSE(s.openEnabled);
    EXPECT_FALSE(s.settingsEnabled);
    EXPECT_FALSE(s.dropsAccepted);
    EXPECT_TRUE(s.destinationReadOnly);
    EXPECT_TRUE(s.cancelEnabled);
    // Clicks, a drop, Open, the settings, typing, Enter and Convert change nothing.
    model_.chooseTarget(Target::IntelHex);
    EXPECT_FALSE(model_.acceptsDrop(items({other})));
    model_.drop(items({other}));
    model_.takeSource(other);
    model_.openSource();
    model_.openSettings();
    model_.editDestination("x");
    EXPECT_FALSE(model_.pressEnter());
    model_.convert();
    EXPECT_EQ(targetsOf(screen()), "--X");
    EXPECT_EQ(screen().sourceName, "BIG.BIN");
    EXPECT_EQ(screen().destination, "BIG.mot");
    EXPECT_EQ(screen().destinationLabel, "変換後ファイル名 [MOT]");
    EXPECT_FALSE(screen().convertEnabled);
  });
  EXPECT_EQ(view_.openDialogs, dialogsBefore);
  EXPECT_EQ(view_.settingsDialogs, 0);
  ASSERT_EQ(view_.boxes.size(), 1u);
  EXPECT_TRUE(view_.boxes[0].text.starts_with("Bin to Mot 変換終了．\rデータサイズ: 655,360Byte\r"))
      << view_.boxes[0].text;
  EXPECT_EQ(test::listFolder(tmp_.path()),
            (std::vector<std::string>{"BIG.BIN", "BIG.mot", "OTHER.BIN"}));
  // After the run everything is as the source left it; Convert waits for a new pick.
  const Screen& s = screen();
  EXPECT_EQ(targetsOf(s), "-ox");
  EXPECT_TRUE(s.openEnabled && s.settingsEnabled && s.dropsAccepted);
  EXPECT_FALSE(s.destinationReadOnly);
  EXPECT_FALSE(s.convertEnabled);
  model_.chooseTarget(Target::IntelHex);
  EXPECT_TRUE(screen().convertEnabled);
  EXPECT_TRUE(model_.acceptsDrop(items({other})));
  drop(other);
  EXPECT_EQ(screen().destination, "OTHER.hex");
}

TEST_F(WindowModelTest, ASourceChosenDuringARunIsRefusedAndMovesNothing) {
  // Pump 1 comes right after the run has read the names; pump 4 is a poll point.
  for (int at : {1, 4}) {
    SCOPED_TRACE(at);
    view_.boxes.clear();
    const fs::path here = tmp_ / ("run" + std::to_string(at));
    const fs::path there = tmp_ / ("new" + std::to_string(at));
    const fs::path source = makeFile(here / "BIG.BIN", std::string(640 * 1024, '\x03'));
    const fs::path other = makeFile(there / "BIG.BIN", kBinary);
    load();
    drop(source);
    convert([&](int pump) {
      if (pump == at) drop(other);
    });
    ASSERT_EQ(view_.boxes.size(), 1u);
    EXPECT_EQ(view_.boxes[0].title, "Finish!!");
    EXPECT_EQ(test::listFolder(here), (std::vector<std::string>{"BIG.BIN", "BIG.hex"}));
    EXPECT_EQ(test::listFolder(there), std::vector<std::string>{"BIG.BIN"});
    EXPECT_EQ(test::readFile(there / "BIG.BIN"), kBinary);
    EXPECT_TRUE(isCurrent(here));
    EXPECT_EQ(screen().sourceName, "BIG.BIN");
  }
}

// A run works in the folder that its source's selection made current, even when the process's
// current folder has moved since.
TEST_F(WindowModelTest, ARunWorksBesideItsSourceWhateverFolderIsCurrentNow) {
  load();
  drop(makeFile(tmp_ / "roms" / "ROM.BIN", kBinary));
  fs::create_directory(tmp_ / "elsewhere");
  fs::current_path(tmp_ / "elsewhere");
  model_.convert();
  ASSERT_EQ(view_.boxes.size(), 1u);
  EXPECT_EQ(view_.boxes[0].title, "Finish!!");
  EXPECT_EQ(test::listFolder(tmp_ / "roms"), (std::vector<std::string>{"ROM.BIN", "ROM.hex"}));
  EXPECT_TRUE(test::listFolder(tmp_ / "elsewhere").empty());
}

TEST_F(WindowModelTest, TheProgressBarCountsInInt) {
  load();
  model_.setProgressMaximum(11);
  model_.setProgressValue(5.4);
  model_.pumpEvents();
  EXPECT_EQ(screen().progressMaximum, 11);
  EXPECT_EQ(screen().progressValue, 5);
  EXPECT_EQ(model_.progressMaximum(), 11);
  model_.setProgressValue(12);
  model_.pumpEvents();
  EXPECT_EQ(screen().progressValue, 11);
  model_.setProgressValue(-3);
  model_.pumpEvents();
  EXPECT_EQ(screen().progressValue, 0);
  // A maximum above 10^9 is scaled down to 10^9, and the values with it.
  model_.setProgressMaximum(4e9);
  model_.setProgressValue(1e9);
  model_.pumpEvents();
  EXPECT_EQ(screen().progressMaximum, 1000000000);
  EXPECT_EQ(screen().progressValue, 250000000);
  EXPECT_EQ(model_.progressMaximum(), 4e9);
}

// A run's pumps deliver the window's events only once Model::kPumpInterval has passed since the
// last delivery, and draw the window first only when the bar has moved by Model::kDrawStep of its
// length, when Model::kDrawEvery has passed since it was drawn, or when something else changed.
// Showing the bar draws it without delivering anything; deliverCancel always draws and delivers.
TEST_F(WindowModelTest, ARunsPumpsDeliverAndDrawOnlyNowAndThen) {
  load();
  double now = 100;
  model_.setClock([&] { return now; });
  model_.setProgressMaximum(640);
  ASSERT_EQ(640 * Model::kDrawStep, 10);
  std::vector<std::pair<int, int>> delivered;  // the value set and the value drawn, at each
  view_.onPump = [&](int) {
    delivered.push_back({model_.screen().progressValue, view_.shown.progressValue});
  };
  // A poll point every 1/256 s, the value one more at each: a delivery at every third, the first
  // at once; the bar drawn at the first (its maximum is new) and once it has moved by 10.
  ASSERT_LT(2.0 / 256, Model::kPumpInterval);
  ASSERT_GE(3.0 / 256, Model::kPumpInterval);
  for (int value = 0; value <= 13; ++value) {
    model_.setProgressValue(value);
    model_.pumpEvents();
    now += 1.0 / 256;
  }
  using Pairs = std::vector<std::pair<int, int>>;
  EXPECT_EQ(delivered, (Pairs{{0, 0}, {3, 0}, {6, 0}, {9, 0}, {12, 12}}));
  // After a tenth of a second any move is drawn, and so is any other change at once.
  now += Model::kDrawEvery;
  model_.setProgressValue(14);
  model_.pumpEvents();
  now += Model::kPumpInterval;
  model_.setCancelEnabled(true);
  model_.pumpEvents();
  EXPECT_EQ(delivered, (Pairs{{0, 0}, {3, 0}, {6, 0}, {9, 0}, {12, 12}, {14, 14}, {14, 14}}));
  EXPECT_TRUE(view_.shown.cancelEnabled);

  // No time has passed since that last delivery: showing the bar draws it and delivers nothing,
  // and deliverCancel draws and delivers all the same.
  model_.setProgressValue(15);
  model_.pumpEvents();
  model_.showProgress();
  EXPECT_EQ(view_.shown.progressValue, 15);
  EXPECT_EQ(delivered.size(), 7u);
  model_.setProgressValue(16);
  model_.deliverCancel();
  ASSERT_EQ(delivered.size(), 8u);
  EXPECT_EQ(delivered.back(), (std::pair<int, int>{16, 16}));
}

// However fast the bar moves, its moves are drawn Model::kDrawGap apart at the least: a pump
// every 1/64 s delivers each time, and the bar, a whole step further at each, is drawn at every
// second one.
TEST_F(WindowModelTest, TheBarsMovesAreDrawnAGapApart) {
  load();
  double now = 100;
  model_.setClock([&] { return now; });
  model_.setProgressMaximum(64);  // a step of one
  ASSERT_LT(1.0 / 64, Model::kDrawGap);
  ASSERT_GE(2.0 / 64, Model::kDrawGap);
  std::vector<int> drawn;  // the value drawn, at each delivery
  view_.onPump = [&](int) { drawn.push_back(view_.shown.progressValue); };
  for (int value = 0; value <= 6; ++value) {
    model_.setProgressValue(value);
    model_.pumpEvents();
    now += 1.0 / 64;
  }
  EXPECT_EQ(drawn, (std::vector<int>{0, 0, 2, 2, 4, 4, 6}));
}

// With the pumps spaced in time, a Cancel that a delivered pump brings ends the run at that very
// poll point; and one that waits when no pump was due since reaches the run before its result
// replaces the destination.
TEST_F(WindowModelTest, ACancelStillEndsARunWhoseWorkOutpacesItsPumps) {
  load();
  drop(makeFile(tmp_ / "BIG.BIN", std::string(640 * 1024, '\x05')));
  // Each 64 KiB section takes 4 ms: a delivery at every third poll point.
  model_.setClock([this] { return model_.screen().progressValue * 0.004; });
  std::vector<int> values;
  convert([&](int pump) {
    // Pump 0 is Convert's, before the run; then the poll points of sections 3 and 6 (the value
    // the run has set; the bar drawn may be behind it).
    values.push_back(model_.screen().progressValue);
    if (pump == 2) model_.cancel();
  });
  EXPECT_EQ(values, (std::vector<int>{0, 3, 6}));
  ASSERT_EQ(view_.boxes.size(), 1u);
  EXPECT_EQ(view_.boxes[0].title, "Canceled");
  EXPECT_EQ(test::listFolder(tmp_.path()), std::vector<std::string>{"BIG.BIN"});

  // A clock that stands still: only Convert's pump is due, then the end's delivery.
  view_.boxes.clear();
  makeFile(tmp_ / "BIG.hex", "EARLIER");
  drop(tmp_ / "BIG.BIN");
  model_.setClock([] { return 7.0; });
  int pumps = 0;
  convert([&](int pump) {
    pumps = pump + 1;
    if (pump == 1) {
      EXPECT_TRUE(model_.pressEscape());
    }
  });
  EXPECT_EQ(pumps, 2);
  ASSERT_EQ(view_.boxes.size(), 1u);
  EXPECT_EQ(view_.boxes[0].title, "Canceled");
  EXPECT_EQ(test::readFile(tmp_ / "BIG.hex"), "EARLIER");
}

// --- Closing and the requests to end ----------------------------------------------------------

TEST_F(WindowModelTest, ClosingDuringARunCancelsItThenCloses) {
  load();
  const fs::path source = makeFile(tmp_ / "BIG.BIN", std::string(640 * 1024, '\x04'));
  // Closed in the pump before the run begins, and in one of its poll points.
  for (int at : {0, 3}) {
    SCOPED_TRACE(at);
    view_.boxes.clear();
    view_.closed = false;
    store_.values.clear();
    drop(source);
    convert([&](int pump) {
      if (pump == at) {
        EXPECT_FALSE(model_.requestClose());
      }
    });
    ASSERT_EQ(view_.boxes.size(), 1u);
    EXPECT_EQ(view_.boxes[0].title, "Canceled");
    EXPECT_EQ(test::listFolder(tmp_.path()), std::vector<std::string>{"BIG.BIN"});
    EXPECT_TRUE(view_.closed);
    EXPECT_EQ(store_.values.count("MainLeft"), 1u);
  }
}

// A request to end (SIGTERM, SIGHUP) closes the window as its close box does: during a run the
// run is cancelled first (its output goes, the earlier destination stays) and the window closes
// when it has ended; while the window waits for the user, in a dialog too, the dialogs are
// dismissed and it closes at once. Each stores the position.
TEST_F(WindowModelTest, QuitRequestsCloseTheWindowLikeItsCloseBox) {
  const fs::path source = makeFile(tmp_ / "BIG.BIN", std::string(640 * 1024, '\x05'));
  const std::string earlier = "the earlier destination\n";
  test::writeFile(tmp_ / "BIG.hex", earlier);
  enum class When { Idle, InTheOpenDialog, DuringARun };
  for (When when : {When::Idle, When::InTheOpenDialog, When::DuringARun}) {
    SCOPED_TRACE(static_cast<int>(when));
    view_.boxes.clear();
    view_.closed = false;
    view_.dismissals = 0;
    store_.values.clear();
    quitsCarriedOut_ = 0;
    load();
    drop(source);
    model_.checkQuitRequest();
    EXPECT_FALSE(view_.closed);
    switch (when) {
      case When::Idle:
        ++quitRequests_;
        model_.checkQuitRequest();
        EXPECT_TRUE(view_.boxes.empty());
        break;
      case When::InTheOpenDialog:
        view_.openDialog = [&] {
          // The view's timer looks for the request while its dialog waits.
          ++quitRequests_;
          model_.checkQuitRequest();
          EXPECT_EQ(view_.dismissals, 1);
          return fs::path();
        };
        model_.openSource();
        view_.openDialog = nullptr;
        break;
      case When::DuringARun:
        convert([&](int pump) {
          if (pump == 3) ++quitRequests_;
        });
        ASSERT_EQ(view_.boxes.size(), 1u);
        EXPECT_EQ(view_.boxes[0].title, "Canceled");
        break;
    }
    EXPECT_TRUE(view_.closed);
    EXPECT_EQ(view_.dismissals, 1);
    EXPECT_EQ(quitsCarriedOut_, 1);
    EXPECT_EQ(test::listFolder(tmp_.path()), (std::vector<std::string>{"BIG.BIN", "BIG.hex"}));
    EXPECT_EQ(test::readFile(tmp_ / "BIG.hex"), earlier);
    EXPECT_EQ(store_.values.count("MainLeft"), 1u);
  }
}

TEST_F(WindowModelTest, PositionIsRestoredAndSavedInTwips) {
  // An unmoved window stores the twips it was given, start after start (the default 1000 lies
  // between two pixels).
  for (int start = 0; start < 3; ++start) {
    SCOPED_TRACE(start);
    load();  // nothing stored at first: 1000 twips, 67 pixels
    EXPECT_EQ(view_.placedAt, std::make_pair(67, 67));
    EXPECT_TRUE(model_.requestClose());
    EXPECT_EQ(store_.values["MainLeft"], "1000");
    EXPECT_EQ(store_.values["MainTop"], "1000");
  }
  EXPECT_GT(store_.flushes, 0);
  load();
  view_.at = {300, 150, false};
  EXPECT_TRUE(model_.requestClose());
  EXPECT_EQ(store_.values["MainLeft"], "4500");
  EXPECT_EQ(store_.values["MainTop"], "2250");
  // Moved and then minimized: nothing is stored.
  load();
  EXPECT_EQ(view_.placedAt, std::make_pair(300, 150));
  view_.at = {420, 90, true};
  EXPECT_TRUE(model_.requestClose());
  EXPECT_EQ(store_.values["MainLeft"], "4500");
  EXPECT_EQ(store_.values["MainTop"], "2250");

  // Left and top that differ, and neither a whole number of pixels, stay each in its own key.
  store_.values = {{"MainLeft", "1010"}, {"MainTop", "2020"}};
  load();
  EXPECT_EQ(view_.placedAt, std::make_pair(67, 135));
  model_.requestClose();
  EXPECT_EQ(store_.values["MainLeft"], "1010");
  EXPECT_EQ(store_.values["MainTop"], "2020");
}

TEST_F(WindowModelTest, StoredPositionsThatAreNoNumberGiveTheDefault) {
  const std::pair<const char*, double> rows[] = {
      {"1500", 1500},
      {"-1500", -1500},
      {" 1500 ", 1500},
      {"+1500", 1500},
      {"1.5e3", 1500},
      {"1000.5", 1000.5},
      {"1e8", 1e8},
      {"-1e8", -1e8},
      {"", 1000},
      {"a lot", 1000},
      {"1500 twips", 1000},
      {"0x10", 1000},
      {"1e9", 1000},
      {"inf", 1000},
      {"nan", 1000},
      {"++1500", 1000},
      {"1,500", 1000},
      {"\xE3\x80\x80"
       "1500",
       1500},
  };
  for (const auto& [stored, twips] : rows) {
    SCOPED_TRACE(stored);
    store_.values = {{"MainLeft", stored}};
    EXPECT_EQ(window::storedTwips(store_, "MainLeft"), twips);
  }
  store_.values.clear();
  EXPECT_EQ(window::storedTwips(store_, "MainLeft"), 1000);
  store_.values = {{"MainLeft", "a lot"}, {"MainTop", "-1500"}};
  load();
  EXPECT_EQ(view_.placedAt, std::make_pair(67, -100));
}

TEST_F(WindowModelTest, PositionsAreStoredInSixSignificantDigits) {
  const std::pair<double, const char*> rows[] = {
      {1000, "1000"}, {4500, "4500"},     {-1500, "-1500"},         {1000.5, "1000.5"},
      {0, "0"},       {999999, "999999"}, {1234567, "1.23457e+06"}, {12345678, "1.23457e+07"},
  };
  for (const auto& [twips, text] : rows) EXPECT_EQ(window::twipsText(twips), text) << twips;
}

TEST_F(WindowModelTest, AboutWindowIsOneModelessWindowClosedWithTheMainWindow) {
  load();
  model_.openAbout();
  model_.openAbout();
  EXPECT_EQ(view_.aboutOpened, 1);
  EXPECT_EQ(view_.aboutRaised, 1);
  ASSERT_TRUE(view_.about);
  const window::AboutTexts& t = *view_.about;
  EXPECT_EQ(t.caption, "ﾊﾞｰｼﾞｮﾝ情報 ZAM");
  EXPECT_EQ(t.title, "ZAM");
  EXPECT_EQ(t.version, "Version 0.72.0");
  EXPECT_EQ(t.description, "ROMライターに使用するソースファイルの形式を変更するソフトです．");
  EXPECT_EQ(t.formatsLabel, "変換可能な形式: ");
  EXPECT_EQ(t.formats, "Binary, Intel HEX, Motorola S");
  EXPECT_EQ(t.disclaimer,
            "警告: ... このソフトは製作途上のβバージョンです．"
            "このソフトを使用して発生した損害について，作者はこれを保証しません．");
  EXPECT_EQ(t.ok, "OK");
  // Closed by the user, the next request makes a new one.
  model_.aboutClosed();
  model_.openAbout();
  EXPECT_EQ(view_.aboutOpened, 2);
  // Closing the main window closes the About window first, then stores the position.
  EXPECT_TRUE(model_.requestClose());
  EXPECT_FALSE(view_.about);
  EXPECT_EQ(store_.values.count("MainLeft"), 1u);
  model_.openAbout();
  EXPECT_EQ(view_.aboutOpened, 3);
}

// --- Settings -------------------------------------------------------------------------------

const char* const kSettingKeys[] = {"AllRecords", "BaseAddress",  "RomSize",
                                    "FillByte",   "RecordLength", "LinearAddress"};

std::vector<std::string> storedValues(const test::MapStore& store) {
  std::vector<std::string> out;
  for (const char* key : kSettingKeys) {
    auto it = store.values.find(key);
    out.push_back(it == store.values.end() ? "(none)" : it->second);
  }
  return out;
}

// The six fields as the dialog shows them.
std::string shown(const window::SettingsEntry& e) {
  return std::string(e.allRecords ? "all " : "") + e.base + " " + e.romSize + " " + e.fill + " " +
         e.recordLength + (e.linear ? " linear" : "");
}

TEST_F(WindowModelTest, TheSettingsDialogsChoicesShowsAndStoredForms) {
  EXPECT_EQ(window::romSizeChoices(),
            (std::vector<std::string>{"自動", "2K", "4K", "8K", "16K", "32K", "64K", "128K", "256K",
                                      "512K", "1M", "2M", "4M", "8M", "16M", "32M", "64M"}));
  EXPECT_EQ(shown(window::entryOf({})), "0x00000000 自動 0xFF 32");
  load();
  // What the dialog is given, and what OK takes: each key in its form.
  std::vector<std::string> given;
  view_.settingsDialog = [&](const ConversionSettings& current) {
    given.push_back(shown(window::entryOf(current)));
    window::SettingsEntry e = window::entryOf(current);
    e.allRecords = true;
    e.base = "0x8000000";
    e.romSize = "32k";
    e.fill = "0";
    e.recordLength = "16";
    e.linear = true;
    const window::SettingsCheck check = window::checkEntry(e);
    EXPECT_EQ(check.refused, window::SettingsField::None);
    return check.settings;
  };
  model_.openSettings();
  EXPECT_EQ(storedValues(store_),
            (std::vector<std::string>{"1", "0x08000000", "32K", "0x00", "16", "1"}));
  EXPECT_EQ(model_.settings().base, 0x08000000u);
  EXPECT_EQ(model_.settings().romSize, 32768u);

  // Cancel keeps what was there.
  view_.settingsDialog = [&](const ConversionSettings& current) {
    given.push_back(shown(window::entryOf(current)));
    return std::nullopt;
  };
  model_.openSettings();
  EXPECT_EQ(store_.values["BaseAddress"], "0x08000000");
  EXPECT_FALSE(model_.settings().isDefault());

  // The defaults and OK: the defaults are stored and shown.
  view_.settingsDialog = [&](const ConversionSettings& current) {
    given.push_back(shown(window::entryOf(current)));
    return window::checkEntry(window::entryOf({})).settings;
  };
  model_.openSettings();
  EXPECT_EQ(storedValues(store_),
            (std::vector<std::string>{"0", "0x00000000", "0", "0xFF", "32", "0"}));
  EXPECT_TRUE(model_.settings().isDefault());
  EXPECT_EQ(given, (std::vector<std::string>{"0x00000000 自動 0xFF 32",
                                             "all 0x08000000 32K 0x00 16 linear",
                                             "all 0x08000000 32K 0x00 16 linear"}));
  EXPECT_TRUE(view_.boxes.empty());
}

TEST_F(WindowModelTest, StoredSettingsComeBackAtTheNextStart) {
  const char* const values[] = {"1", "0x10000", "2M", "0x5A", "250", "1"};
  for (size_t i = 0; i < std::size(kSettingKeys); ++i) store_.values[kSettingKeys[i]] = values[i];
  load();
  EXPECT_EQ(shown(window::entryOf(model_.settings())), "all 0x00010000 2M 0x5A 250 linear");
  // Values that are not what the store would hold give those settings their defaults.
  const char* const bad[] = {"yes", "0x12345", "0", "256", "0", "-1"};
  for (size_t i = 0; i < std::size(kSettingKeys); ++i) store_.values[kSettingKeys[i]] = bad[i];
  load();
  EXPECT_TRUE(model_.settings().isDefault());
  store_.values["RomSize"] = " 64K ";
  store_.values["RecordLength"] = "x";
  store_.values["FillByte"] = "0x0";
  load();
  EXPECT_EQ(model_.settings().romSize, 65536u);
  EXPECT_EQ(model_.settings().recordLength, 32);
  EXPECT_EQ(model_.settings().fill, 0);
  store_.values.clear();
  load();
  EXPECT_TRUE(model_.settings().isDefault());
}

TEST_F(WindowModelTest, OkChecksTheFieldsInTheirOrder) {
  struct Row {
    const char* base;
    const char* romSize;
    const char* fill;
    const char* recordLength;
    window::SettingsField refused;
    const char* message;  // the Error box's text
  };
  using F = window::SettingsField;
  const char* const kBase =
      "ベースアドレスが正しくありません．\r0x10000の倍数を0～0xFFFF0000の範囲で指定してください．";
  const char* const kRom =
      "ROMサイズが正しくありません．\r1～4096Mの範囲で指定してください (例: 32K，2M)．";
  const char* const kFill = "空き領域の値が正しくありません．\r0～0xFFの範囲で指定してください．";
  const char* const kLength =
      "レコード長が正しくありません．\rIntel HEXは1～255，Motorola "
      "Sは1～250の範囲で指定してください．";
  const Row rows[] = {
      {"0x8001", "自動", "0xFF", "32", F::Base, kBase},
      {"0x100000000", "自動", "0xFF", "32", F::Base, kBase},
      {"base", "自動", "0xFF", "32", F::Base, kBase},
      {"", "自動", "0xFF", "32", F::Base, kBase},
      // The base address first, whatever else is wrong too.
      {"base", "0", "0x100", "0", F::Base, kBase},
      {"0", "0", "0xFF", "32", F::RomSize, kRom},
      {"0", "32KB", "0xFF", "32", F::RomSize, kRom},
      {"0", "Automatic", "0xFF", "32", F::RomSize, kRom},
      {"0", "0", "0x100", "300", F::RomSize, kRom},
      {"0", "32K", "0x100", "300", F::Fill, kFill},
      {"0", "32K", "", "32", F::Fill, kFill},
      // The record length is checked, never cut to what fits: 300 is no 30, 0 no 32.
      {"0", "32K", "0xFF", "300", F::RecordLength, kLength},
      {"0", "32K", "0xFF", "256", F::RecordLength, kLength},
      {"0", "32K", "0xFF", "0", F::RecordLength, kLength},
      {"0", "32K", "0xFF", "", F::RecordLength, kLength},
      {"0", "32K", "0xFF", "-1", F::RecordLength, kLength},
      {"0", "32K", "0xFF", "16 bytes", F::RecordLength, kLength},
      {"0", "32K", "0xFF", "255", F::None, ""},
      {"0", "32K", "0xFF", "0x10", F::None, ""},
      // Blanks around a value do not count.
      {" 0x10000 ", " 自動 ", "\t0x5A ", " 1 ", F::None, ""},
      {"0xFFFF0000", "4096M", "255", "250", F::None, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.base + std::string("|") + row.romSize + "|" + row.fill + "|" +
                 row.recordLength);
    window::SettingsEntry e = window::entryOf({});
    e.base = row.base;
    e.romSize = row.romSize;
    e.fill = row.fill;
    e.recordLength = row.recordLength;
    const window::SettingsCheck check = window::checkEntry(e);
    EXPECT_EQ(check.refused, row.refused);
    EXPECT_EQ(check.message, row.message);
  }
  window::SettingsEntry e = window::entryOf({});
  e.base = " 0x10000 ";
  e.fill = "\t0x5A ";
  e.recordLength = "7";
  e.linear = true;
  const ConversionSettings s = window::checkEntry(e).settings;
  EXPECT_EQ(s.base, 0x10000u);
  EXPECT_EQ(s.romSize, 0u);
  EXPECT_EQ(s.fill, 0x5A);
  EXPECT_EQ(s.recordLength, 7);
  EXPECT_TRUE(s.linear);
  EXPECT_FALSE(s.allRecords);
}

TEST_F(WindowModelTest, TheWindowSaysWhichSettingsAreInForce) {
  load();
  EXPECT_TRUE(screen().settingsInForce.empty());
  ConversionSettings next;
  view_.settingsDialog = [&](const ConversionSettings&) { return next; };
  // Two settings: each with its value.
  next.base = 0x08000000;
  next.romSize = 32768;
  model_.openSettings();
  EXPECT_EQ(screen().settingsInForce,
            (std::vector<std::string>{"ベース0x08000000 ROM32K", "ベース ROM"}));
  EXPECT_EQ(screen().settingsInForceDetails, "設定:\nベースアドレス: 0x08000000\nROMサイズ: 32K");
  // All six.
  next.allRecords = true;
  next.fill = 0;
  next.recordLength = 16;
  next.linear = true;
  model_.openSettings();
  EXPECT_EQ(screen().settingsInForce,
            (std::vector<std::string>{"全レコード ベース0x08000000 ROM32K 空き0x00 長さ16 04のみ",
                                      "全レコード ベース ROM 空き 長さ 04のみ"}));
  EXPECT_EQ(screen().settingsInForceDetails,
            "設定:\n開始アドレス・レコード数のレコードも読み込む\nベースアドレス: 0x08000000\n"
            "ROMサイズ: 32K\n空き領域の値: 0x00\nレコード長: 16バイト\n"
            "Intel HEXのアドレスを04レコードだけで指定する");
  // The stored settings show at the next start.
  load();
  EXPECT_EQ(screen().settingsInForce.size(), 2u);
  // Back to the defaults: nothing shown.
  next = {};
  model_.openSettings();
  EXPECT_TRUE(screen().settingsInForce.empty());
  EXPECT_EQ(screen().settingsInForceDetails, "");
}

TEST_F(WindowModelTest, SettingsApplyToTheConversions) {
  store_.values = {{"BaseAddress", "0x08000000"}, {"RecordLength", "2"}, {"LinearAddress", "1"}};
  load();
  const fs::path source = makeFile(tmp_ / "ROM.BIN", std::string("\x01\x02\x03", 3));
  drop(source);
  model_.convert();
  ASSERT_EQ(view_.boxes.size(), 1u);
  EXPECT_EQ(view_.boxes[0].title, "Finish!!");
  EXPECT_EQ(test::readFile(tmp_ / "ROM.hex"),
            ":020000040800F2\r\n:020000000102FB\r\n:0100020003FA\r\n:00000001FF\r\n");
  // The Motorola S target has no linear layout: the other two settings apply.
  drop(source);
  model_.chooseTarget(Target::MotorolaS);
  model_.convert();
  EXPECT_EQ(test::readFile(tmp_ / "ROM.mot"),
            "S0130000436F6E766572746564206279205A414D3F\r\nS307080000000102ED\r\n"
            "S3060800000203EC\r\nS70508000000F2\r\n");
  // A record length that Motorola S cannot hold ends the run with its box.
  store_.values["RecordLength"] = "251";
  load();
  drop(source);
  model_.chooseTarget(Target::MotorolaS);
  view_.boxes.clear();
  model_.convert();
  ASSERT_EQ(view_.boxes.size(), 1u);
  EXPECT_EQ(view_.boxes[0].text,
            "251バイトのレコード長はMotorola S変換に使用できません．\r"
            "レコード長は1～250バイトで指定してください．");
}

// The readers' settings too: a start-address record is taken, and the image is the ROM size in
// the fill.
TEST_F(WindowModelTest, ReaderSettingsApplyToTheConversions) {
  store_.values = {{"AllRecords", "1"}, {"RomSize", "32K"}, {"FillByte", "0x00"}};
  load();
  drop(makeFile(tmp_ / "ROM.HEX", ":0400000500000100F6\r\n:0200100001FFEE\r\n:00000001FF\r\n"));
  model_.convert();
  ASSERT_EQ(view_.boxes.size(), 1u);
  EXPECT_EQ(view_.boxes[0].title, "Finish!!") << view_.boxes[0].text;
  std::string want(32768, '\0');
  want[0x10] = '\x01';
  want[0x11] = '\xFF';
  EXPECT_EQ(test::readFile(tmp_ / "ROM.bin"), want);
}

// The run's hints name the settings as the settings dialog shows them: the setting that reads a
// refused record type, and the base that starts an image at its data.
TEST_F(WindowModelTest, HintsNameTheSettingsOfTheDialog) {
  load();
  drop(makeFile(tmp_ / "ROM.HEX", ":0400000508000000EF\r\n:00000001FF\r\n"));
  model_.convert();
  ASSERT_EQ(view_.boxes.size(), 1u);
  EXPECT_EQ(
      view_.boxes[0].text,
      "ROM.HEX 1行目に不正な命令レコードがあります．\r処理を中断します．\r"
      "タイプ05のレコード(開始アドレス)は設定の「開始アドレス・レコード数のレコードも読み込む」"
      "で読み込めます．");
  drop(makeFile(tmp_ / "HIGH.MOT", "S20510FF00AB40\r\nS9030000FC\r\n"));
  view_.boxes.clear();
  model_.convert();
  ASSERT_EQ(view_.boxes.size(), 1u);
  const std::string& summary = view_.boxes[0].text;
  EXPECT_EQ(summary.substr(summary.rfind('\r') + 1),
            "データは0x0010FF00から始まります．設定のベースアドレスに0x00100000を指定すると，"
            "イメージは0x00100000から始まります．");
}

// --- The label-fitting choice ---------------------------------------------------------------

// Every character 10 pixels wide in the label's font, a line 20 pixels high; smaller in a smaller
// font.
const window::TextMeasure kTenPixels{
    [](const std::string& text, double scale) {
      return static_cast<int>(static_cast<double>(text.size()) * 10 * scale + 0.5);
    },
    [](double scale) { return static_cast<int>(20 * scale + 0.5); }};

TEST(FitTexts, TheFirstTextThatFitsWholeInTheLargestFontThatHoldsIt) {
  const std::vector<std::string> full = {"Base=0x08000000 ROM=32K", "Base ROM"};
  struct Row {
    std::vector<std::string> texts;
    int width, height;
    std::vector<std::string> lines;
    double scale;
    bool elide;
  };
  const Row rows[] = {
      // One line holds the fullest text.
      {full, 300, 20, {"Base=0x08000000 ROM=32K"}, 1.0, false},
      // Two lines hold it, wrapped at a blank.
      {full, 160, 40, {"Base=0x08000000", "ROM=32K"}, 1.0, false},
      // Its first word is too wide for the line: the shorter text, in the label's font, before
      // a smaller font is tried.
      {full, 140, 40, {"Base ROM"}, 1.0, false},
      // One line holds the names only (the full text wraps into two).
      {full, 90, 20, {"Base ROM"}, 1.0, false},
      // A text too wide for the label's font, but not for one of 0.9 or 0.8 times its size.
      {{"Base=0x08000000"}, 140, 40, {"Base=0x08000000"}, 0.9, false},
      {{"Base=0x08000000"}, 125, 40, {"Base=0x08000000"}, 0.8, false},
      // Nothing fits even in the smallest font: the last text, its lines joined into the one
      // line there is room for, to be elided.
      {full, 20, 16, {"Base ROM"}, 0.8, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.texts.front() + " in " + std::to_string(row.width) + "x" +
                 std::to_string(row.height));
    const window::Fitting fit = window::fitTexts(row.texts, row.width, row.height, kTenPixels);
    EXPECT_EQ(fit.lines, row.lines);
    EXPECT_EQ(fit.scale, row.scale);
    EXPECT_EQ(fit.elide, row.elide);
  }
  EXPECT_TRUE(window::fitTexts({}, 100, 20, kTenPixels).lines.empty());
  // Blanks in a row make no empty words.
  EXPECT_EQ(window::fitTexts({"a  b "}, 100, 20, kTenPixels).lines,
            std::vector<std::string>{"a b"});
}

// --- Both languages -------------------------------------------------------------------------

// The long texts of the About window in lines of any width: broken only between phrases (after a
// blank, after "．" or "，", where a word begins after hiragana), never inside a word, and each
// line as wide as the room allows.
TEST(WrapText, BreaksWhereTheLanguageAllows) {
  // A character of three or more bytes in UTF-8 (kana, kanji, full-width signs) is 2 units wide,
  // any other 1.
  const window::TextMeasure measure{[](const std::string& text, double) {
                                      int width = 0;
                                      for (unsigned char c : text)
                                        width += c < 0x80 ? 1 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
                                      return width;
                                    },
                                    [](double) { return 1; }};
  const std::string disclaimer =
      "警告: ... このソフトは製作途上のβバージョンです．このソフトを使用して発生した損害について，"
      "作者はこれを保証しません．";
  EXPECT_EQ(
      window::wrapText(disclaimer, 36, measure),
      (std::vector<std::string>{"警告: ... このソフトは製作途上の", "βバージョンです．このソフトを",
                                "使用して発生した損害について，", "作者はこれを保証しません．"}));
  EXPECT_EQ(window::wrapText("ROMライターに使用するソースファイルの形式を変更するソフトです．", 40,
                             measure),
            (std::vector<std::string>{"ROMライターに使用するソースファイルの",
                                      "形式を変更するソフトです．"}));
  EXPECT_EQ(window::wrapText("Warning: ... This software is a beta version.", 20, measure),
            (std::vector<std::string>{"Warning: ... This", "software is a beta", "version."}));
  // A word wider than the room is broken between its characters.
  EXPECT_EQ(window::wrapText("ソースファイル", 6, measure),
            (std::vector<std::string>{"ソース", "ファイ", "ル"}));
  for (int width = 14; width <= 80; ++width) {
    SCOPED_TRACE(width);
    std::string joined;
    for (const std::string& line : window::wrapText(disclaimer, width, measure)) {
      EXPECT_LE(measure.width(line, 1), width) << line;
      for (const char* closing : {"．", "，"}) EXPECT_NE(line.rfind(closing, 0), 0u) << line;
      joined += line;
      EXPECT_EQ(line.find("バージ"), line.find("バージョン"));
    }
    for (const char* word : {"バージョン", "損害", "ソフト", "使用"})
      EXPECT_NE(joined.find(word), std::string::npos) << word;
    std::string plain = disclaimer;
    plain.erase(std::remove(plain.begin(), plain.end(), ' '), plain.end());
    joined.erase(std::remove(joined.begin(), joined.end(), ' '), joined.end());
    EXPECT_EQ(joined, plain);
  }
}

class EnglishWindow : public WindowModelTest {
 protected:
  void SetUp() override { window::text::setLanguage(Language::English); }
  void TearDown() override { window::text::setLanguage(Language::Japanese); }
};

TEST_F(EnglishWindow, TheModelsTextsAreEnglish) {
  load();
  EXPECT_EQ(screen().sourceLabel, "File to convert");
  drop(makeFile(tmp_ / "ROM.BIN", kBinary));
  EXPECT_EQ(screen().sourceLabel, "File to convert [BIN]");
  EXPECT_EQ(screen().destinationLabel, "Destination file name [HEX]");
  model_.convert();
  ASSERT_EQ(view_.boxes.size(), 1u);
  EXPECT_EQ(
      view_.boxes[0].text,
      "Binary to Intel HEX conversion finished.\rData size: 4 bytes\rConversion time: 0:00:00\r"
      "Sum of the data bytes: 000000018F");
  model_.openAbout();
  ASSERT_TRUE(view_.about);
  EXPECT_EQ(view_.about->caption, "About ZAM");
  EXPECT_EQ(view_.about->version, "Version 0.72.0");
  EXPECT_EQ(window::romSizeChoices().front(), "Automatic");
  EXPECT_EQ(shown(window::entryOf({})), "0x00000000 Automatic 0xFF 32");
  window::SettingsEntry e = window::entryOf({});
  e.fill = "x";
  EXPECT_EQ(window::checkEntry(e).message, "The fill byte is not valid.\rPlease give 0 to 0xFF.");
  ConversionSettings all;
  all.allRecords = all.linear = true;
  all.base = 0x10000;
  all.romSize = 2 << 20;
  all.fill = 0;
  all.recordLength = 16;
  EXPECT_EQ(
      window::settingsInForce(all),
      (std::vector<std::string>{"All-records Base=0x00010000 ROM=2M Fill=0x00 Length=16 Linear",
                                "All-records Base ROM Fill Length Linear"}));
  EXPECT_EQ(window::settingsInForceDetails(all),
            "Settings:\nAlso read start address and record count records\n"
            "Base address: 0x00010000\nROM size: 2M\nFill byte: 0x00\nRecord length: 16 bytes\n"
            "Intel HEX addresses with type 04 records only");
}

}  // namespace
}  // namespace zam

namespace zam {
namespace {

// The ROM set and the byte swap of the settings: stored like the others, shown among those in
// force; the destination box names the first chip and the summary gives every chip's line.
TEST_F(WindowModelTest, ARomSetWritesEachChipAndItsLineInTheSummary) {
  store_.values = {{"RomSet", "2"}, {"ByteSwap", "2"}};
  load();
  EXPECT_EQ(model_.settings().chips, 2u);
  EXPECT_EQ(model_.settings().swap, 2u);
  EXPECT_EQ(screen().settingsInForce,
            (std::vector<std::string>{"ROMセット2 スワップ2", "ROMセット スワップ"}));
  EXPECT_EQ(screen().settingsInForceDetails,
            "設定:\nROMセット: 2チップ\nバイトスワップ: 2バイト単位");
  drop(makeFile(tmp_ / "PROG.HEX", ":0400000001020304F2\r\n" + kEndRecord));
  EXPECT_EQ(screen().destination, "PROG-0.bin");
  model_.convert();
  ASSERT_EQ(view_.boxes.size(), 1u);
  EXPECT_EQ(view_.boxes[0].text,
            "HEX to Bin 変換終了．\r出力データサイズ: 65,536Byte\r変換時間: 0:00:00\r"
            "トータルサム: 0000FEFC0E\r"
            "PROG-0.bin: 32,768Byte サム: 00007F7E08\rPROG-1.bin: 32,768Byte サム: 00007F7E06");
  // Swapped in words of two bytes, then split: the even chip has 02 04, the odd one 01 03.
  EXPECT_EQ(test::readFile(tmp_ / "PROG-0.bin").substr(0, 3), std::string("\x02\x04\xFF", 3));
  EXPECT_EQ(test::readFile(tmp_ / "PROG-1.bin").substr(0, 3), std::string("\x01\x03\xFF", 3));
  EXPECT_EQ(test::readFile(tmp_ / "PROG-1.bin").size(), 32768u);

  // Back to one chip from the dialog: the box names the one destination again, and the swap
  // alone still applies.
  view_.settingsDialog = [&](const ConversionSettings& current) {
    window::SettingsEntry e = window::entryOf(current);
    e.chips = 1;
    return window::checkEntry(e).settings;
  };
  model_.openSettings();
  EXPECT_EQ(store_.values["RomSet"], "1");
  EXPECT_EQ(store_.values["ByteSwap"], "2");
  EXPECT_EQ(screen().destination, "PROG.bin");
  // Values the store would not hold give the defaults.
  store_.values = {{"RomSet", "3"}, {"ByteSwap", "x"}};
  load();
  EXPECT_TRUE(model_.settings().isDefault());
}

}  // namespace
}  // namespace zam
