// Broken disks for every converter: the file system under the slots is made to fail (a read
// error, a full disk, a work file that cannot be created, written or read back, a rename that
// fails) or the destination's folder is missing or closed. Each run must end with its error box and
// the failure ending, lose nothing (the source and an earlier destination stay as they were) and
// leave nothing behind.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/texts.h"
#include "support/failing_file_system.h"
#include "support/files.h"
#include "support/ihex_run.h"
#include "support/srec_records.h"

namespace zam {
namespace {
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Intel HEX of an image as the writers lay it out: a type-04 record at every MiB, a type-02
// record at every 64 KiB, 32 data bytes a record.
std::string intelHexOf(const Bytes& image) {
  std::string out;
  for (size_t at = 0; at < image.size(); at += 32) {
    if (at % 1048576 == 0) out += test::ihexLinear(static_cast<uint16_t>(at >> 16));
    if (at % 65536 == 0) out += test::ihexSegment(static_cast<uint16_t>((at >> 16) % 16 * 0x1000));
    Bytes data(image.begin() + at, image.begin() + std::min(at + 32, image.size()));
    out += test::ihexRecord(0x00, static_cast<uint16_t>(at), data);
  }
  return out + test::kIhexEnd;
}

// Motorola S of an image: S2 records of 32 data bytes and an S8 end.
std::string motorolaOf(const Bytes& image) { return test::srecS2Image(image); }

struct Converter {
  const char* name;
  Target target;
  SourceKind kind;
  const char* source;
  const char* dest;
  std::string text;  // the source's contents
};

const std::vector<Converter>& converters() {
  static const std::vector<Converter> all = [] {
    const Bytes image = test::randomBytes(1280 * 1024, 5);  // two banks of the Intel HEX reader
    const Bytes small(image.begin(), image.begin() + 300000);
    const std::string binary(image.begin(), image.end());
    return std::vector<Converter>{
        {"BinToHex", Target::IntelHex, SourceKind::None, "rom.bin", "rom.hex", binary},
        {"HexToBin", Target::Binary, SourceKind::IntelHex, "rom.hex", "rom.bin", intelHexOf(image)},
        {"BinToMot", Target::MotorolaS, SourceKind::None, "rom.bin", "rom.mot", binary},
        {"MotToBin", Target::Binary, SourceKind::MotorolaS, "rom.mot", "rom.bin",
         motorolaOf(small)},
    };
  }();
  return all;
}

struct Fault {
  const char* what;
  // Sets the fault up for a source of that length; may change the destination's name.
  std::function<void(test::Faults&, uint64_t sourceLength, std::string& dest)> arm;
  // The box's text for a source, a destination name and the run's folder.
  std::function<std::string(const std::string& source, const std::string& dest,
                            const fs::path& folder)>
      box;
  bool bankFilesOnly = false;      // only the Intel HEX reader keeps a work file
  bool needsClosedFolder = false;  // needs a folder that refuses new files (closedFoldersRefuse)
};

std::string readError(const std::string& s, const std::string&, const fs::path&) {
  return s + " " + text::kReadError + "\r" + text::kAbort;
}
std::string writeError(const std::string&, const std::string& d, const fs::path&) {
  return d + " " + text::kWriteError + "\r" + text::kDestUnchanged;
}
std::string cannotCreate(const std::string&, const std::string& d, const fs::path&) {
  return os::utf8(os::pathFromUtf8(d).filename()) + " " + text::kCannotCreate + "\r" + text::kAbort;
}
std::string cannotReplace(const std::string&, const std::string& d, const fs::path&) {
  return d + " " + text::kCannotReplace + "\r" + text::kDestUnchanged;
}
// A work file's box: its folder (the destination's) and the system's reason.
std::string workError(const fs::path& folder, const char* what, int code) {
  return os::utf8(folder) + " " + what + "\r" + test::reasonOf(code);
}
std::string workCreateError(const std::string&, const std::string&, const fs::path& folder) {
  return workError(folder, text::kWorkCreate, EACCES);
}
std::string workWriteError(const std::string&, const std::string&, const fs::path& folder) {
  return workError(folder, text::kWorkWrite, ENOSPC);
}
std::string workReadError(const std::string&, const std::string&, const fs::path& folder) {
  return workError(folder, text::kWorkRead, EIO);
}

const Fault kFaults[] = {
    {"a read error in the middle of the source",
     [](test::Faults& f, uint64_t n, std::string&) { f.readAt = static_cast<int64_t>(n / 2); },
     readError},
    {"a read error at the first byte of the source",
     [](test::Faults& f, uint64_t, std::string&) { f.readAt = 0; }, readError},
    {"a full disk after 100000 bytes of the destination",
     [](test::Faults& f, uint64_t, std::string&) { f.writeAt = 100000; }, writeError},
    {"a full disk at the first byte of the destination",
     [](test::Faults& f, uint64_t, std::string&) { f.writeAt = 0; }, writeError},
    {"the destination's folder does not exist",
     [](test::Faults&, uint64_t, std::string& d) { d = "gone/" + d; }, cannotCreate},
    {"the destination's folder is not writable",
     [](test::Faults&, uint64_t, std::string& d) { d = "closed/" + d; }, cannotCreate, false, true},
    {"the finished destination cannot be renamed into place",
     [](test::Faults& f, uint64_t, std::string&) { f.place = true; }, cannotReplace},
    {"the finished destination cannot be synced",
     [](test::Faults& f, uint64_t, std::string&) { f.sync = true; }, writeError},
    {"the work file cannot be created",
     [](test::Faults& f, uint64_t, std::string&) { f.workCreate = true; }, workCreateError, true},
    {"the first bank cannot be saved",
     [](test::Faults& f, uint64_t, std::string&) { f.workWrite = 0; }, workWriteError, true},
    {"the last bank cannot be saved",
     [](test::Faults& f, uint64_t, std::string&) { f.workWrite = 1; }, workWriteError, true},
    {"a bank cannot be read back", [](test::Faults& f, uint64_t, std::string&) { f.workRead = 0; },
     workReadError, true},
};

// Whether a folder without write permission refuses new files: not to root, and not on Windows,
// where a folder's read-only attribute does not stop them (the closed folder's row is left out).
bool closedFoldersRefuse() {
#ifdef _WIN32
  return false;
#else
  return ::geteuid() != 0;
#endif
}

TEST(FaultInjection, EveryConverterFailsCleanlyUnderEveryFault) {
  for (const Converter& c : converters()) {
    for (const Fault& f : kFaults) {
      if (f.bankFilesOnly && c.kind != SourceKind::IntelHex) continue;
      if (f.needsClosedFolder && !closedFoldersRefuse()) continue;
      SCOPED_TRACE(std::string(c.name) + ": " + f.what);
      test::TempFolder dir;
      test::writeFile(dir / c.source, c.text);
      test::writeFile(dir / c.dest, "EARLIER");
      fs::create_directory(dir / "closed");
      test::writeFile(dir / "closed" / c.dest, "EARLIER");
      fs::permissions(dir / "closed", fs::perms::owner_read | fs::perms::owner_exec);
      const auto before = test::listFolder(dir.path());

      std::string dest = c.dest;
      test::ConvertRun r(dir.path(), c.source, "", c.target, c.kind);
      test::FailingFileSystem files;
      r.frame.slots().setFileSystem(files);
      f.arm(files.faults, c.text.size(), dest);
      r.request.destination = dest;
      EXPECT_EQ(r.run(), RunEnding::Failed);

      auto boxes = r.host.messages();
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, f.box(c.source, dest, dir.path()));
      EXPECT_EQ(boxes[0].title, "Error");
      EXPECT_EQ(boxes[0].icon, Icon::Error);
      EXPECT_FALSE(r.host.cancelEnabled);
      EXPECT_FALSE(r.host.convertEnabled);
      EXPECT_EQ(test::listFolder(dir.path()), before) << "a file was left behind or lost";
      EXPECT_EQ(test::listFolder(dir / "closed"), std::vector<std::string>{c.dest});
      EXPECT_TRUE(test::readFile(dir / c.source) == c.text) << "the source changed";
      EXPECT_EQ(test::readFile(dir / c.dest), "EARLIER");
      EXPECT_EQ(test::readFile(dir / "closed" / c.dest), "EARLIER");
    }
  }
}

// The same sources convert when no fault is armed, so every failure above is the fault's.
TEST(FaultInjection, WithoutAFaultEveryConverterSucceeds) {
  for (const Converter& c : converters()) {
    SCOPED_TRACE(c.name);
    test::TempFolder dir;
    test::writeFile(dir / c.source, c.text);
    test::writeFile(dir / c.dest, "EARLIER");
    test::ConvertRun r(dir.path(), c.source, c.dest, c.target, c.kind);
    EXPECT_EQ(r.run(), RunEnding::Succeeded);
    EXPECT_NE(test::readFile(dir / c.dest), "EARLIER");
    std::vector<std::string> files = {c.dest, c.source};
    std::sort(files.begin(), files.end());
    EXPECT_EQ(test::listFolder(dir.path()), files);
  }
}

// The window runs many conversions with one frame: a run after one that failed to write starts
// afresh and writes its whole destination, the same as a run of its own.
TEST(FaultInjection, ARunAfterAFailedWriteInTheSameFrameWritesEverything) {
  for (const Converter& c : converters()) {
    SCOPED_TRACE(c.name);
    test::TempFolder dir;
    test::writeFile(dir / c.source, c.text);
    test::ConvertRun alone(dir.path(), c.source, "alone", c.target, c.kind);
    ASSERT_EQ(alone.run(), RunEnding::Succeeded);

    test::ConvertRun r(dir.path(), c.source, c.dest, c.target, c.kind);
    test::FailingFileSystem files;
    r.frame.slots().setFileSystem(files);
    for (int64_t at : {int64_t{0}, int64_t{300000}}) {
      files.faults = test::Faults{};
      files.faults.writeAt = at;
      EXPECT_EQ(r.run(), RunEnding::Failed) << "a full disk at " << at;
      files.faults = test::Faults{};
      r.host.calls.clear();
      EXPECT_EQ(r.run(), RunEnding::Succeeded);
      EXPECT_EQ(r.host.messages().size(), 1u);
      EXPECT_TRUE(test::readFile(dir / c.dest) == test::readFile(dir / "alone"))
          << "not the destination of a run of its own";
    }
  }
}

// A write that fails ends a writer's run at its next poll point: the rest of a long source is
// not converted for nothing before the box comes. The progress bar shows how far it went.
TEST(FaultInjection, AFailedWriteEndsAWriterAtItsNextPollPoint) {
  struct Case {
    const char* name;
    Target target;
    const char* dest;
  };
  const Case cases[] = {{"BinToHex", Target::IntelHex, "rom.hex"},
                        {"BinToMot", Target::MotorolaS, "rom.mot"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder dir;
    test::writeFile(dir / "rom.bin", "");
    fs::resize_file(dir / "rom.bin", 15 << 20);  // zeros
    test::ConvertRun r(dir.path(), "rom.bin", c.dest, c.target, SourceKind::None);
    test::FailingFileSystem files;
    files.faults.writeAt = 0;
    r.frame.slots().setFileSystem(files);
    EXPECT_EQ(r.run(), RunEnding::Failed);
    auto boxes = r.host.messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, std::string(c.dest) +
                                 " の書き込み中にエラーが発生しました．\r変換後ファイルは変更され"
                                 "ていません．");
    const auto values = r.host.values();
    const double furthest = *std::max_element(values.begin(), values.end());
    EXPECT_LT(furthest, r.host.maximum / 4) << "the run went on after its write had failed";
    EXPECT_EQ(test::listFolder(dir.path()), std::vector<std::string>{"rom.bin"});
  }
}

}  // namespace
}  // namespace zam
