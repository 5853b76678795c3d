// The contract of the file system seam (core/os/file_system.h), held against the real system:
// the same cases run on POSIX and on Windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/os/file_system.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#endif

namespace zam::os {
namespace {
namespace fs = std::filesystem;

// A name that is a character device on this system.
#ifdef _WIN32
const fs::path kNullDevice = L"NUL";
#else
const fs::path kNullDevice = "/dev/null";
#endif

// A fresh folder of its own for each test, removed afterwards. No test changes the current
// folder: every name is absolute.
class Scratch {
 public:
  Scratch() {
    std::random_device random;
    for (;;) {
      path_ = fs::temp_directory_path() / ("zam-os-" + std::to_string(random()));
      if (fs::create_directory(path_)) break;
    }
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  fs::path operator/(const fs::path& name) const { return path_ / name; }

 private:
  fs::path path_;
};

void put(const fs::path& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << bytes;
}

std::string get(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The folder's entries as UTF-8, sorted.
std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(utf8(e.path().filename()));
  std::sort(out.begin(), out.end());
  return out;
}

bool validUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
    if (n == 9 || i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n + 1;
  }
  return true;
}

// A failure carries the system's code and its words, as one line of UTF-8.
void expectWorded(const Error& err) {
  EXPECT_NE(err.code, 0);
  EXPECT_FALSE(err.reason.empty());
  EXPECT_TRUE(validUtf8(err.reason)) << err.reason;
  if (!err.reason.empty()) {
    EXPECT_EQ(err.reason.find_first_of("\r\n"), std::string::npos) << err.reason;
    EXPECT_NE(err.reason.back(), ' ');
  }
}

std::string readAll(File& f) {
  std::string out;
  char buf[4096];
  for (;;) {
    int64_t n = f.read(buf, sizeof buf);
    if (n <= 0) {
      EXPECT_EQ(n, 0) << "read failed: " << f.error().reason;
      return out;
    }
    out.append(buf, static_cast<size_t>(n));
  }
}

FileSystem& sys() { return systemFileSystem(); }

TEST(OsFileSystem, OpenReadGivesTheLengthAndReadAtLeavesThePosition) {
  Scratch dir;
  put(dir / "src.bin", "hello world");
  uint64_t length = 0;
  Error err;
  auto f = sys().openRead(dir / "src.bin", length, err);
  ASSERT_TRUE(f) << err.reason;
  EXPECT_FALSE(err);
  EXPECT_EQ(length, 11u);
  char buf[16] = {};
  ASSERT_EQ(f->read(buf, 5), 5);
  EXPECT_EQ(std::string(buf, 5), "hello");
  ASSERT_TRUE(f->readAt(6, buf, 5));
  EXPECT_EQ(std::string(buf, 5), "world");
  EXPECT_EQ(readAll(*f), " world") << "readAt moved the position";
  EXPECT_EQ(f->read(buf, 5), 0);
  EXPECT_FALSE(f->readAt(8, buf, 5)) << "a read past the end";
  expectWorded(f->error());
}

TEST(OsFileSystem, OpenReadTakesOnlyRegularFiles) {
  Scratch dir;
  fs::create_directory(dir / "folder");
  const std::pair<const char*, fs::path> cases[] = {
      {"missing", dir / "missing.bin"},
      {"folder", dir / "folder"},
      {"missing folder", dir / "none" / "x.bin"},
      {"device", kNullDevice},
  };
  for (const auto& [name, path] : cases) {
    SCOPED_TRACE(name);
    uint64_t length = 7;
    Error err;
    EXPECT_FALSE(sys().openRead(path, length, err));
    expectWorded(err);
  }
}

TEST(OsFileSystem, InspectTellsWhatANameStandsFor) {
  Scratch dir;
  put(dir / "file.bin", "x");
  fs::create_directory(dir / "folder");
  const std::tuple<const char*, fs::path, NodeKind> cases[] = {
      {"regular file", dir / "file.bin", NodeKind::Regular},
      {"folder", dir / "folder", NodeKind::Directory},
      {"missing in a folder that is there", dir / "missing.bin", NodeKind::Missing},
      {"character device", kNullDevice, NodeKind::Stream},
  };
  for (const auto& [name, path, kind] : cases) {
    SCOPED_TRACE(name);
    Error err;
    Node node = sys().inspect(path, err);
    EXPECT_FALSE(err) << err.reason;
    EXPECT_EQ(node.kind, kind);
    if (kind == NodeKind::Regular || kind == NodeKind::Directory) {
      std::error_code ec;
      EXPECT_TRUE(fs::equivalent(node.target, path, ec)) << utf8(node.target);
    }
  }
}

TEST(OsFileSystem, InspectFollowsSymbolicLinks) {
  Scratch dir;
  fs::create_directory(dir / "real");
  put(dir / "real" / "rom.bin", "x");
  std::error_code ec;
#ifdef _WIN32
  // Without the privilege, only a system in developer mode makes links.
  if (!CreateSymbolicLinkW((dir / "link.bin").c_str(), (dir / "real" / "rom.bin").c_str(),
                           SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
    GTEST_SKIP() << "no symbolic links here (error " << GetLastError() << ")";
  // wine makes links that it cannot follow.
  HANDLE probe = CreateFileW((dir / "link.bin").c_str(), FILE_READ_ATTRIBUTES, 7, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (probe == INVALID_HANDLE_VALUE)
    GTEST_SKIP() << "this system does not follow the links it makes (error " << GetLastError()
                 << ")";
  CloseHandle(probe);
#else
  fs::create_symlink(dir / "real" / "rom.bin", dir / "link.bin", ec);
  if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
#endif
  Error err;
  Node node = sys().inspect(dir / "link.bin", err);
  EXPECT_FALSE(err) << err.reason;
  EXPECT_EQ(node.kind, NodeKind::Regular);
  EXPECT_EQ(node.target.filename(), fs::path("rom.bin"));
  EXPECT_TRUE(fs::equivalent(node.target.parent_path(), dir / "real", ec)) << utf8(node.target);
}

#ifndef _WIN32
TEST(OsFileSystem, InspectCallsAFifoAStream) {
  Scratch dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  Error err;
  EXPECT_EQ(sys().inspect(dir / "fifo", err).kind, NodeKind::Stream);
  EXPECT_FALSE(err) << err.reason;
}
#endif

// A temporary destination through its life: created, written, then placed or dropped; `before`
// is what the destination held before the run ("" for none).
TEST(OsFileSystem, TempFileTakesTheDestinationsPlaceOnlyWhenPlaced) {
  struct Case {
    const char* name;
    const char* before;  // nullptr: no earlier destination
    bool placed;
  };
  const Case cases[] = {
      {"placed over an earlier destination", "old", true},
      {"placed as a new destination", nullptr, true},
      {"dropped: the earlier destination stays", "old", false},
      {"dropped: no destination appears", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch dir;
    fs::path dest = dir / "rom.hex";
    if (c.before) put(dest, c.before);
    {
      Error err;
      auto t = sys().createTemp(dest, err);
      ASSERT_TRUE(t) << err.reason;
      ASSERT_TRUE(t->write("new ", 4));
      ASSERT_TRUE(t->write("data", 4));
      EXPECT_EQ(fs::exists(dest), c.before != nullptr) << "the destination before place()";
      if (c.before) {
        EXPECT_EQ(get(dest), c.before);
      }
      if (c.placed) {
        ASSERT_TRUE(t->place(dest)) << t->error().reason;
      }
    }
    if (c.placed) {
      EXPECT_EQ(get(dest), "new data");
    } else if (c.before) {
      EXPECT_EQ(get(dest), c.before);
    }
    std::vector<std::string> left;
    if (c.placed || c.before) left.push_back("rom.hex");
    EXPECT_EQ(entries(dir.path()), left) << "only the destination is left";
  }
}

TEST(OsFileSystem, FailedPlaceLeavesTheDestinationAndRemovesTheTempFile) {
  Scratch dir;
  // A folder of the destination's name cannot be replaced by a file.
  fs::path dest = dir / "rom.hex";
  fs::create_directory(dest);
  put(dest / "inside.txt", "kept");
  Error err;
  auto t = sys().createTemp(dest, err);
  ASSERT_TRUE(t) << err.reason;
  ASSERT_TRUE(t->write("new", 3));
  EXPECT_FALSE(t->place(dest));
  expectWorded(t->error());
  t.reset();
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"rom.hex"});
  EXPECT_EQ(get(dest / "inside.txt"), "kept");
}

TEST(OsFileSystem, EveryTempFileIsANewFile) {
  Scratch dir;
  fs::path dest = dir / "rom.hex";
  Error err;
  auto a = sys().createTemp(dest, err);
  auto b = sys().createTemp(dest, err);
  ASSERT_TRUE(a && b) << err.reason;
  ASSERT_TRUE(a->write("first", 5));
  ASSERT_TRUE(b->write("second", 6));
  ASSERT_TRUE(a->place(dest));
  EXPECT_EQ(get(dest), "first");
  ASSERT_TRUE(b->place(dest));
  EXPECT_EQ(get(dest), "second");
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"rom.hex"});
}

// The longest name that the folder holds still gets its temporary file (under a shorter name).
TEST(OsFileSystem, TempFileFitsTheLongestDestinationName) {
  Scratch dir;
  size_t longest = sys().maxNameLength(dir.path());
  ASSERT_GE(longest, 255u);
  const std::string name(255, 'n');
  fs::path dest = dir / name;
  Error err;
  auto t = sys().createTemp(dest, err);
  ASSERT_TRUE(t) << err.reason;
  ASSERT_TRUE(t->write("x", 1));
  ASSERT_TRUE(t->place(dest)) << t->error().reason;
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{name});
}

TEST(OsFileSystem, WorkFileHoldsWhatIsWrittenAtAnyOffsetAndLeavesNothing) {
  Scratch dir;
  {
    Error err;
    auto w = sys().createWorkFile(dir.path(), err);
    ASSERT_TRUE(w) << err.reason;
    ASSERT_TRUE(w->writeAt(1 << 20, "bank1", 5));
    ASSERT_TRUE(w->writeAt(0, "bank0", 5));
    char buf[5];
    ASSERT_TRUE(w->readAt(1 << 20, buf, 5));
    EXPECT_EQ(std::string(buf, 5), "bank1");
    ASSERT_TRUE(w->readAt(0, buf, 5));
    EXPECT_EQ(std::string(buf, 5), "bank0");
    EXPECT_FALSE(w->readAt((1 << 20) + 1, buf, 5)) << "a read past the end";
  }
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{});
}

#ifndef _WIN32
// A work file that holds the finished image becomes the temporary file's content, cut to the
// length given, and is placed as the destination; a temporary file already written, or a work
// file on another file system, is refused and stays usable. (Windows copies instead.)
TEST(OsFileSystem, AWorkFileHoldingTheImageBecomesTheDestination) {
  Scratch dir;
  put(dir / "rom.bin", "EARLIER");
  Error err;
  auto t = sys().createTemp(dir / "rom.bin", err);
  ASSERT_TRUE(t) << err.reason;
  auto w = sys().createWorkFile(dir.path(), err);
  ASSERT_TRUE(w) << err.reason;
  ASSERT_TRUE(w->writeAt(0, "imagetail", 9));
  ASSERT_TRUE(t->adopt(w, 5));
  EXPECT_FALSE(w) << "the work file was taken";
  ASSERT_TRUE(t->place(dir / "rom.bin")) << t->error().reason;
  EXPECT_EQ(get(dir / "rom.bin"), "image");
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"rom.bin"});

  auto written = sys().createTemp(dir / "rom.bin", err);
  auto work = sys().createWorkFile(dir.path(), err);
  ASSERT_TRUE(written && work);
  ASSERT_TRUE(written->write("x", 1));
  ASSERT_TRUE(work->writeAt(0, "bank", 4));
  EXPECT_FALSE(written->adopt(work, 4)) << "a temporary file with content";
  ASSERT_TRUE(work);
  char buf[4];
  ASSERT_TRUE(work->readAt(0, buf, 4));
  EXPECT_EQ(std::string(buf, 4), "bank");
  ASSERT_TRUE(written->place(dir / "rom.bin"));
  EXPECT_EQ(get(dir / "rom.bin"), "x");

  struct stat shm, here;
  if (::stat("/dev/shm", &shm) == 0 && ::stat(dir.path().c_str(), &here) == 0 &&
      shm.st_dev != here.st_dev) {
    auto elsewhere = sys().createWorkFile("/dev/shm", err);
    auto temp = sys().createTemp(dir / "rom.bin", err);
    ASSERT_TRUE(elsewhere && temp);
    EXPECT_FALSE(temp->adopt(elsewhere, 0)) << "a work file on another file system";
    EXPECT_TRUE(elsewhere);
  }
}
#endif

#ifndef _WIN32
// The regular files that the descriptors of process `pid` ("self" for this one) hold open and
// that no name reaches, each as its device and inode, with at least `bytes` in them.
std::vector<std::pair<dev_t, ino_t>> unreachableFiles(const std::string& pid, off_t bytes) {
  std::vector<std::pair<dev_t, ino_t>> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/" + pid + "/fd", ec)) {
    struct stat st;
    if (::stat(e.path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 0 &&
        st.st_size >= bytes)
      out.emplace_back(st.st_dev, st.st_ino);
  }
  return out;
}

// Whether any process of the machine holds that file open.
bool heldAnywhere(std::pair<dev_t, ino_t> file) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const std::string pid = e.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    for (const auto& held : unreachableFiles(pid, 0))
      if (held == file) return true;
  }
  return false;
}

// A large file of a run that is discarded (a work file, a temporary file never placed) is let
// go at once: this process keeps no descriptor of it nor any child process, and within seconds
// no process holds it, so that its space is free again.
TEST(OsFileSystem, ALargeDiscardedFileLeavesNothingOpen) {
  if (!fs::exists("/proc/self/fd")) GTEST_SKIP() << "open files are read from /proc";
  Scratch dir;
  const std::string block(1 << 20, 'x');
  for (bool temporary : {false, true}) {
    SCOPED_TRACE(temporary ? "a temporary file" : "a work file");
    Error err;
    std::unique_ptr<File> file;
    if (temporary)
      file = sys().createTemp(dir / "rom.hex", err);
    else
      file = sys().createWorkFile(dir.path(), err);
    ASSERT_TRUE(file) << err.reason;
    for (int i = 0; i < 80; ++i) ASSERT_TRUE(file->write(block.data(), block.size()));
    const auto written = unreachableFiles("self", 80 << 20);
    ASSERT_EQ(written.size(), 1u) << "the file just written, unnamed";
    file.reset();
    EXPECT_TRUE(unreachableFiles("self", 80 << 20).empty());
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a child process left to be waited for";
    EXPECT_EQ(errno, ECHILD);
    bool held = true;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         held && std::chrono::steady_clock::now() < until;) {
      held = heldAnywhere(written.front());
      if (held) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(held) << "a process still holds the discarded file";
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{});
  }
}
#endif

// The folder that a death test's child works in. The child runs the test from its start again
// (on Windows always: a new process), so the parent hands its folder down in the environment.
constexpr char kDeathFolder[] = "ZAM_OS_TEST_DEATH_FOLDER";

void setDeathFolder(const std::string& value) {
#ifdef _WIN32
  _putenv_s(kDeathFolder, value.c_str());
#else
  if (value.empty())
    ::unsetenv(kDeathFolder);
  else
    ::setenv(kDeathFolder, value.c_str(), 1);
#endif
}

// A run that ends at once (a console closed, a second interrupt) calls removeRunFilesNow() and
// exits without unwinding: no temporary or work file may outlive it.
TEST(OsFileSystemDeathTest, RemoveRunFilesNowLeavesOnlyTheEarlierDestination) {
  std::optional<Scratch> own;
  fs::path dir;
  if (const char* inherited = std::getenv(kDeathFolder); inherited && *inherited) {
    dir = pathFromUtf8(inherited);  // the child
  } else {
    own.emplace();
    dir = own->path();
    setDeathFolder(utf8(dir));
  }
  fs::path dest = dir / "rom.hex";
  if (own) put(dest, "old");
  EXPECT_EXIT(
      {
        Error err;
        auto t = sys().createTemp(dest, err);
        auto w = sys().createWorkFile(dir, err);
        if (!t || !w || !t->write("new", 3) || !w->writeAt(0, "bank", 4)) std::_Exit(1);
        put(dir / "child ran", "");
        removeRunFilesNow();
        std::_Exit(3);
      },
      testing::ExitedWithCode(3), "");
  setDeathFolder("");
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"child ran", "rom.hex"}));
  EXPECT_EQ(get(dest), "old");
}

// A character device to write into: as root a node of the null device made in `folder`, so
// that no test writes into the machine's own devices as root; else the system's.
fs::path writableNullDevice(const fs::path& folder) {
#ifdef _WIN32
  (void)folder;
  return kNullDevice;
#else
  if (::geteuid() != 0) return kNullDevice;
  const fs::path node = folder / "null";
  if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) return {};
  return node;
#endif
}

TEST(OsFileSystem, StreamOpensForWritingWithoutCreatingAFile) {
  Scratch dir;
  Scratch devices;
  const fs::path device = writableNullDevice(devices.path());
  if (device.empty()) GTEST_SKIP() << "no device node can be made here";
  Error err;
  auto s = sys().openStream(device, err);
  ASSERT_TRUE(s) << err.reason;
  EXPECT_TRUE(s->write("S804000000FB\r\n", 14));
  EXPECT_TRUE(s->sync()) << "a device that cannot be synced counts as synced";
  EXPECT_FALSE(s->error());

  EXPECT_FALSE(sys().openStream(dir / "absent", err));
  expectWorded(err);
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{});
}

TEST(OsFileSystem, JapaneseNamesConvertBothWays) {
  const std::string source = "日本語のファイル.bin";
  const std::string dest = "変換後ファイル.hex";
  EXPECT_EQ(utf8(pathFromUtf8(source)), source);
  Scratch dir;
  put(dir / pathFromUtf8(source), "data");
  uint64_t length = 0;
  Error err;
  auto f = sys().openRead(dir / pathFromUtf8(source), length, err);
  ASSERT_TRUE(f) << err.reason;
  EXPECT_EQ(length, 4u);
  auto t = sys().createTemp(dir / pathFromUtf8(dest), err);
  ASSERT_TRUE(t) << err.reason;
  ASSERT_TRUE(t->write("out", 3));
  ASSERT_TRUE(t->place(dir / pathFromUtf8(dest))) << t->error().reason;
  std::vector<std::string> both{source, dest};
  std::sort(both.begin(), both.end());
  EXPECT_EQ(entries(dir.path()), both);
  EXPECT_EQ(sys().inspect(dir / pathFromUtf8(dest), err).kind, NodeKind::Regular);
}

TEST(OsFileSystem, TempFolderIsAFolder) {
  Error err;
  EXPECT_EQ(sys().inspect(sys().tempFolder(), err).kind, NodeKind::Directory);
  EXPECT_FALSE(err) << err.reason;
}

#ifdef _WIN32
// Folders deeper than MAX_PATH (260 UTF-16 units), which the plain Win32 names cannot reach.
TEST(OsFileSystem, NamesLongerThanMaxPathWork) {
  Scratch dir;
  std::wstring deep = L"\\\\?\\" + fs::absolute(dir.path()).native();
  std::vector<std::wstring> folders;
  while (deep.size() < 300) {
    deep += L"\\" + std::wstring(60, L'd');
    ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr)) << GetLastError();
    folders.push_back(deep);
  }
  fs::path folder(deep.substr(4));
  Error err;
  auto t = sys().createTemp(folder / "rom.hex", err);
  ASSERT_TRUE(t) << err.reason;
  ASSERT_TRUE(t->write("data", 4));
  ASSERT_TRUE(t->place(folder / "rom.hex")) << t->error().reason;
  uint64_t length = 0;
  auto f = sys().openRead(folder / "rom.hex", length, err);
  ASSERT_TRUE(f) << err.reason;
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(sys().inspect(folder / "rom.hex", err).kind, NodeKind::Regular);
  f.reset();
  EXPECT_TRUE(DeleteFileW((deep + L"\\rom.hex").c_str()));
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) RemoveDirectoryW(it->c_str());
}

// The device names in any case, and pipes (never opened: that would connect to them). CON is a
// stream only where the process has a console, which a test run need not have.
TEST(OsFileSystem, DeviceAndPipeNamesAreStreams) {
  const wchar_t* names[] = {L"nul", L"\\\\.\\pipe\\zam-none"};
  for (const wchar_t* name : names) {
    SCOPED_TRACE(utf8(name));
    Error err;
    EXPECT_EQ(sys().inspect(name, err).kind, NodeKind::Stream);
  }
}
#endif

}  // namespace
}  // namespace zam::os
