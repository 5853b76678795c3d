#include <gtest/gtest.h>

#include "core/texts.h"
#include "support/failing_file_system.h"
#include "support/files.h"
#include "support/run.h"

namespace zam {
namespace {

using test::Harness;
using test::HostCall;

TEST(Sum, FoldsAndShowsTenDigits) {
  test::RecordingHost host;
  RunFrame frame(host);
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0000000000"},
      {255, "00000000FF"},
      {16777216, "0001000000"},
      {16777215, "0000FFFFFF"},
      {int64_t{4294967296} * 255, "FF00000000"},
  };
  for (auto [sum, text] : cases) {
    SCOPED_TRACE("sum " + std::to_string(sum));
    frame.state().sumLow = sum;
    frame.state().sumHigh = 0;
    frame.foldSum();
    EXPECT_LT(frame.state().sumLow, 16777216);
    EXPECT_EQ(frame.sumText(), text) << sum;
  }
}

TEST(Format, GroupsDigitsAndRendersElapsedTime) {
  EXPECT_EQ(groupedDecimal(0), "");
  EXPECT_EQ(groupedDecimal(7), "7");
  EXPECT_EQ(groupedDecimal(999), "999");
  EXPECT_EQ(groupedDecimal(1000), "1,000");
  EXPECT_EQ(groupedDecimal(1048577), "1,048,577");
  EXPECT_EQ(groupedDecimal(4294967296), "4,294,967,296");
  EXPECT_EQ(elapsedClock(0), "0:00:00");
  EXPECT_EQ(elapsedClock(65), "0:01:05");
  EXPECT_EQ(elapsedClock(25 * 3600 + 1), "25:00:01");
  EXPECT_EQ(elapsedClock(-5), "0:00:00");
}

TEST(Frame, SummaryOfAnEmptySourceAndItsElapsedTime) {
  test::TempFolder dir;
  test::writeFile(dir / "empty.bin", "");
  Harness h(dir.path(), "empty.bin", "empty.hex", Target::IntelHex);
  double now = 100;
  h.frame.setClock([&] { return now += 32.5; });  // start at 132.5, summary at 165
  h.convert();
  EXPECT_EQ(h.onlyMessage(),
            "Bin to HEX 変換終了．\rデータサイズ: Byte\r変換時間: 0:00:32\rトータルサム: "
            "0000000000");
  auto m = h.host.messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].icon, Icon::Information);
  EXPECT_EQ(m[0].title, "Finish!!");
  EXPECT_EQ(test::readFile(dir / "empty.hex"), ":00000001FF\r\n");
  EXPECT_FALSE(h.host.cancelEnabled);
  EXPECT_FALSE(h.host.convertEnabled);
  EXPECT_EQ(h.host.value, 0);
  EXPECT_EQ(h.frame.lastEnding(), RunEnding::Succeeded);
}

// The text readers' progress maximum counts whole 64 KiB units of the source: for a smaller one
// it is raised to 1, and the summary fills the bar to it (a maximum of 0 would show a bar that
// only says it is busy).
TEST(Frame, ASmallTextSourceGetsAProgressMaximumOf1) {
  const std::tuple<const char*, const char*, SourceKind> cases[] = {
      {"src.hex", ":00000001FF\r\n", SourceKind::IntelHex},
      {"src.mot", "S9030000FC\r\n", SourceKind::MotorolaS},
  };
  for (const auto& [name, text, kind] : cases) {
    SCOPED_TRACE(name);
    test::TempFolder dir;
    test::writeFile(dir / name, text);
    Harness h(dir.path(), name, "out.bin", Target::Binary);
    h.request.sourceKind = kind;
    h.convert();
    EXPECT_EQ(h.frame.lastEnding(), RunEnding::Succeeded);
    EXPECT_EQ(h.host.maximum, 1);
    EXPECT_EQ(h.host.values(), (std::vector<double>{0, 1, 0}));
  }
}

// Missing source: the writers end as a failure does (both buttons off), the readers only close
// their files (Cancel stays on); neither deletes a file of the destination's name.
TEST(Frame, MissingSourceDeletesNothing) {
  test::TempFolder dir;
  test::writeFile(dir / "keep.hex", "old");
  Harness h(dir.path(), "gone.bin", "keep.hex", Target::IntelHex);
  h.convert();
  EXPECT_EQ(h.onlyMessage(), "入力ファイルがありません");
  EXPECT_EQ(h.host.messages()[0].title, "Error");
  EXPECT_EQ(h.host.messages()[0].icon, Icon::Error);
  EXPECT_FALSE(h.host.cancelEnabled);
  EXPECT_FALSE(h.host.convertEnabled);
  EXPECT_EQ(test::readFile(dir / "keep.hex"), "old");
  EXPECT_EQ(h.frame.lastEnding(), RunEnding::NoInput);

  static const char* const kFirstLine = "x";
  static const Converter reader = {.params = {.kind = ConverterKind::Reader,
                                              .summaryFirstLine = &kFirstLine,
                                              .maxSourceLength = UINT64_MAX,
                                              .sizeRefusal = nullptr,
                                              .progressMaximum = [](uint64_t) { return 1.0; }},
                                   .work = [](RunFrame&) { return RunOutcome::done(); }};
  test::RecordingHost host;
  host.cancelEnabled = true;
  host.value = 3;
  RunFrame frame(host);
  RunRequest request;
  request.folder = dir.path();
  request.source = "gone.hex";
  request.destination = "keep.hex";
  frame.takeRequest(request);
  frame.run(reader);
  EXPECT_EQ(frame.lastEnding(), RunEnding::NoInput);
  EXPECT_TRUE(host.cancelEnabled);
  EXPECT_EQ(host.value, 3);
  EXPECT_EQ(host.count(HostCall::Pump), 0);
  EXPECT_EQ(test::readFile(dir / "keep.hex"), "old");
}

// Names that cannot work are refused before anything is touched.
TEST(Frame, RefusesBadDestinations) {
  test::TempFolder dir;
  test::writeFile(dir / "rom.bin", "abc");
  std::filesystem::create_hard_link(dir / "rom.bin", dir / "alias.bin");
  const std::pair<const char*, std::string> cases[] = {
      {"", "変換後ファイル名が指定されていません．\r処理を中断します．"},
      {"rom.bin",
       "変換後ファイル名に変換するファイルが指定されています．\r別のファイル名を指定し"
       "てください．"},
      {"./rom.bin",
       "変換後ファイル名に変換するファイルが指定されています．\r別のファイル名を指定"
       "してください．"},
      {"alias.bin",
       "変換後ファイル名に変換するファイルが指定されています．\r別のファイル名を指定"
       "してください．"},
      // The system's reason why it cannot be created on the second line.
      {"no/such/folder/out.hex",
       "out.hex を作成できません．\r" + test::reasonOfCreating(dir / "no/such/folder/out.hex")},
      {".", ". を作成できません．\r処理を中断します．"},
  };
  for (const auto& [dest, text] : cases) {
    SCOPED_TRACE(dest);
    Harness h(dir.path(), "rom.bin", dest, Target::IntelHex);
    h.convert();
    EXPECT_EQ(h.onlyMessage(), text) << dest;
    EXPECT_EQ(h.frame.lastEnding(), RunEnding::Failed);
    EXPECT_FALSE(h.host.convertEnabled);
    EXPECT_EQ(test::readFile(dir / "rom.bin"), "abc");
  }
  EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"alias.bin", "rom.bin"}));
}

// Read and write failures give their own boxes, keep the earlier destination and leave no
// temporary file behind.
TEST(Frame, ReadAndWriteFailuresLoseNothing) {
  struct Case {
    int64_t readAt, writeAt;
    bool commit;
    const char* text;
  };
  const Case cases[] = {
      {70000, -1, false, "rom.bin の読み込み中にエラーが発生しました．\r処理を中断します．"},
      {0, -1, false, "rom.bin の読み込み中にエラーが発生しました．\r処理を中断します．"},
      {-1, 1000, false,
       "rom.hex の書き込み中にエラーが発生しました．\r変換後ファイルは変更されていません．"},
      {-1, 500000, false,
       "rom.hex の書き込み中にエラーが発生しました．\r変換後ファイルは変更されていません．"},
      {-1, -1, true, "rom.hex を置き換えできません．\r変換後ファイルは変更されていません．"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("read fault at " + std::to_string(c.readAt) + ", write fault at " +
                 std::to_string(c.writeAt) + (c.commit ? ", placing fails" : ""));
    test::TempFolder dir;
    test::writeFile(dir / "rom.bin", test::randomBytes(300000, 7));
    test::writeFile(dir / "rom.hex", "earlier");
    Harness h(dir.path(), "rom.bin", "rom.hex", Target::IntelHex);
    test::FailingFileSystem files;
    files.faults.readAt = c.readAt;
    files.faults.writeAt = c.writeAt;
    files.faults.place = c.commit;
    h.frame.slots().setFileSystem(files);
    h.convert();
    EXPECT_EQ(h.onlyMessage(), c.text);
    EXPECT_EQ(h.host.messages().at(0).title, "Error");
    EXPECT_EQ(h.frame.lastEnding(), RunEnding::Failed);
    EXPECT_EQ(test::readFile(dir / "rom.hex"), "earlier");
    EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"rom.bin", "rom.hex"}));
  }
}

// The frame looks the run's names up through the run's file system, as it reads and writes
// through it: one that takes every destination for the source refuses it as the source, one that
// has lost the source finds no input, and the record errors' name is looked up there too.
TEST(Frame, LooksNamesUpThroughTheRunsFileSystem) {
  struct Seeing : test::FailingFileSystem {
    bool sameAlways = false;
    bool sourceGone = false;
    bool goneOnceOpen = false;  // the source is gone as soon as the run has opened it
    std::unique_ptr<os::File> openRead(const std::filesystem::path& path, uint64_t& length,
                                       os::Error& err) override {
      sourceGone = sourceGone || goneOnceOpen;
      return FailingFileSystem::openRead(path, length, err);
    }
    bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) override {
      return FailingFileSystem::sameFile(a, b) || sameAlways;
    }
    os::Node inspect(const std::filesystem::path& path, os::Error& err) override {
      os::Node node = FailingFileSystem::inspect(path, err);
      if (sourceGone && path.filename() == "rom.hex") node.kind = os::NodeKind::Missing;
      return node;
    }
  };
  test::TempFolder dir;
  test::writeFile(dir / "rom.hex", ":0100000001FE\r\n:0100010002FF\r\n:00000001FF\r\n");
  {
    Seeing files;
    files.sameAlways = true;
    Harness h(dir.path(), "rom.hex", "other.bin", Target::Binary, SourceKind::IntelHex);
    h.frame.slots().setFileSystem(files);
    h.convert();
    EXPECT_EQ(h.onlyMessage(),
              "変換後ファイル名に変換するファイルが指定されています．\r別のファイル名を指定"
              "してください．");
    EXPECT_EQ(files.count("sameFile"), 1);
  }
  {
    Seeing files;
    files.sourceGone = true;
    Harness h(dir.path(), "rom.hex", "other.bin", Target::Binary, SourceKind::IntelHex);
    h.frame.slots().setFileSystem(files);
    h.convert();
    EXPECT_EQ(h.onlyMessage(), "入力ファイルがありません");
    EXPECT_EQ(h.frame.lastEnding(), RunEnding::NoInput);
  }
  {
    // Gone once the run has begun: the checksum error of record 2 names no file.
    Seeing files;
    Harness h(dir.path(), "rom.hex", "other.bin", Target::Binary, SourceKind::IntelHex);
    h.frame.slots().setFileSystem(files);
    files.goneOnceOpen = true;
    h.convert();
    EXPECT_EQ(h.onlyMessage(), " 2行目チェックサムエラーです．\r処理を中断します．");
  }
  EXPECT_EQ(test::listFolder(dir.path()), std::vector<std::string>{"rom.hex"});
}

// A destination name as long as the file system allows still gets its temporary file.
TEST(Frame, TheLongestDestinationNameWorks) {
  test::TempFolder dir;
  test::writeFile(dir / "a.bin", "\x01");
  std::string name = std::string(251, 'd') + ".hex";
  Harness h(dir.path(), "a.bin", name, Target::IntelHex);
  h.convert();
  EXPECT_EQ(h.frame.lastEnding(), RunEnding::Succeeded);
  EXPECT_EQ(test::listFolder(dir.path()), (std::vector<std::string>{"a.bin", name}));
}

TEST(Frame, CancelInIdleHasNoEffectOnTheNextRun) {
  test::TempFolder dir;
  test::writeFile(dir / "a.bin", test::randomBytes(200000, 1));
  Harness h(dir.path(), "a.bin", "a.hex", Target::IntelHex);
  cancel(h.frame);
  EXPECT_EQ(h.frame.state().cancelCode, CancelCode::Requested);
  h.convert();
  EXPECT_EQ(h.frame.lastEnding(), RunEnding::Succeeded);
  EXPECT_EQ(h.host.messages().at(0).title, "Finish!!");
}

}  // namespace
}  // namespace zam
