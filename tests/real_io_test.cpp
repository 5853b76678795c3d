// zam against the real file system, not a test seam: a file-size limit and a full disk make the
// system's own writes fail, the destination gets the mode the system gives it, and a source
// that exists but cannot be read is refused. Each run is a child process, so that its limits,
// user and mount namespace stay its own.
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/files.h"

namespace zam {
namespace {
namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

// What the child process is given besides its arguments.
struct Limits {
  rlim_t fileSize = RLIM_INFINITY;  // RLIMIT_FSIZE; SIGXFSZ is ignored, so a write gets EFBIG
  mode_t umask = 022;
  bool asNobody = false;  // runs as the user nobody (the caller is root)
  std::string program = ZAM_CLI;
};

struct Result {
  int status;
  std::string out, err;
};

// Runs zam with the arguments from a shell in the folder; standard output and error are kept.
Result zamWith(const fs::path& folder, const Limits& limits, std::vector<std::string> args) {
  args.insert(args.begin(), limits.program);
  pid_t pid = ::fork();
  if (pid < 0) return {-1, "", "fork failed"};
  if (pid == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(123);
    int out = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int err = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int in = ::open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0) ::_exit(124);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::dup2(in, 0);
    // The lines checked here are the Japanese ones, whatever the caller's locale.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) ::unsetenv(name);
    ::signal(SIGXFSZ, SIG_IGN);
    ::umask(limits.umask);
    if (limits.asNobody &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
      ::_exit(125);
    if (limits.fileSize != RLIM_INFINITY) {
      struct rlimit rl = {limits.fileSize, limits.fileSize};
      if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(126);
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  Result r{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
           test::readFile(folder / "stdout.txt"), test::readFile(folder / "stderr.txt")};
  fs::remove(folder / "stdout.txt");
  fs::remove(folder / "stderr.txt");
  return r;
}

Result zam(const fs::path& folder, std::vector<std::string> args) {
  return zamWith(folder, Limits{}, std::move(args));
}

const char kWriteErrorOfRomHex[] =
    "rom.hex の書き込み中にエラーが発生しました．\n変換後ファイルは変更されていません．\n";
const char kWriteErrorOfRomMot[] =
    "rom.mot の書き込み中にエラーが発生しました．\n変換後ファイルは変更されていません．\n";
const char kWriteErrorOfRomBin[] =
    "rom.bin の書き込み中にエラーが発生しました．\n変換後ファイルは変更されていません．\n";
// The work file of the Intel HEX reader, which lies in the destination's folder (@DIR@ here),
// with the system's reason.
const char kWorkFileTooLarge[] =
    "@DIR@ の一時ファイルの書き込み中にエラーが発生しました．\nFile too large\n";
const char kWorkFileNoSpace[] =
    "@DIR@ の一時ファイルの書き込み中にエラーが発生しました．\nNo space left on device\n";

// The text with @DIR@ replaced by the folder.
std::string inFolder(std::string text, const fs::path& folder) {
  size_t at = text.find("@DIR@");
  if (at != std::string::npos) text.replace(at, 5, folder.string());
  return text;
}

// Writes `name` in the folder as a source holding an image of `size` random bytes: the image
// itself for a .bin name, else the Intel HEX or Motorola S text that zam writes of it.
void makeSource(const fs::path& folder, const std::string& name, size_t size) {
  auto image = test::randomBytes(size, static_cast<uint32_t>(size));
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bin") == 0) {
    test::writeFile(folder / name, image);
    return;
  }
  test::writeFile(folder / "image.dat", image);
  const bool mot = name.compare(name.size() - 4, 4, ".mot") == 0;
  ASSERT_EQ(zam(folder, {"-q", "-t", mot ? "mot" : "hex", "-o", name, "image.dat"}).status, 0);
  fs::remove(folder / "image.dat");
}

// A file-size limit makes the destination's (or the work file's) writes fail for real: the run
// ends with the write error and status 1, no truncated destination is left and an earlier one
// stays. Without the limit the same run succeeds.
TEST(RealIo, AFileSizeLimitFailsTheRunAndKeepsTheEarlierDestination) {
  struct Case {
    const char* what;
    const char* source;
    size_t imageSize;
    const char* target;  // -t, for a binary source
    const char* dest;
    rlim_t limit;
    const char* err;
  };
  const Case cases[] = {
      {"Intel HEX, the output fits one buffer: the last flush fails", "rom.bin", 40000, "hex",
       "rom.hex", 50000, kWriteErrorOfRomHex},
      {"Intel HEX, the output spans buffers: a write during the run fails", "rom.bin", 600000,
       "hex", "rom.hex", 100000, kWriteErrorOfRomHex},
      {"Motorola S", "rom.bin", 600000, "mot", "rom.mot", 100000, kWriteErrorOfRomMot},
      {"Intel HEX to binary, one bank", "rom.hex", 100000, nullptr, "rom.bin", 65536,
       kWriteErrorOfRomBin},
      {"Intel HEX to binary, a bank in the work file", "rom.hex", 1280 * 1024, nullptr, "rom.bin",
       500000, kWorkFileTooLarge},
      {"Motorola S to binary", "rom.mot", 200000, nullptr, "rom.bin", 100000, kWriteErrorOfRomBin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempFolder dir;
    makeSource(dir.path(), c.source, c.imageSize);
    const std::string source = test::readFile(dir / c.source);
    test::writeFile(dir / c.dest, "EARLIER");
    const auto before = test::listFolder(dir.path());
    std::vector<std::string> args = {"-q", "-o", c.dest};
    if (c.target) args.insert(args.end(), {"-t", c.target});
    args.push_back(c.source);

    Result r = zamWith(dir.path(), Limits{c.limit}, args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, inFolder(c.err, dir.path()));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(test::listFolder(dir.path()), before) << "a file was left behind";
    EXPECT_EQ(test::readFile(dir / c.dest), "EARLIER");
    EXPECT_TRUE(test::readFile(dir / c.source) == source);

    Result free = zam(dir.path(), args);
    EXPECT_EQ(free.status, 0) << free.err;
    EXPECT_NE(test::readFile(dir / c.dest), "EARLIER");
    EXPECT_EQ(test::listFolder(dir.path()), before);
  }
}

// Runs `scenario` in a child process, in the folder, in which the folder's "disk" is a tmpfs of
// `bytes` that this process alone sees. The child's exit status comes back; 99 when no private
// mount namespace or tmpfs could be made.
int onSmallDisk(const fs::path& folder, size_t bytes, const std::function<int()>& scenario) {
  fs::create_directory(folder / "disk");
  pid_t pid = ::fork();
  if (pid < 0) return 99;
  if (pid == 0) {
    const std::string options = "size=" + std::to_string(bytes);
    if (::chdir(folder.c_str()) != 0 || ::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", "disk", "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
      ::_exit(99);
    int status = 98;
    try {
      status = scenario();
    } catch (...) {
    }
    ::_exit(status);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += n + "\n";
  return out;
}

// A real full disk (a small tmpfs in a private mount namespace, so it needs root): for the
// destination, and for the work file of the Intel HEX reader, which lies beside the
// destination. The same runs on a disk with room succeed, so each failure is the disk's.
TEST(RealIo, AFullDiskFailsTheRunAndLosesNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "a private tmpfs needs root";
  // Bank 0 holds a byte and bank 2 another, so the reader keeps 1 MiB banks in its work file.
  const std::string threeBanks =
      ":0100000001FE\r\n:020000040020DA\r\n:0100000002FD\r\n:00000001FF\r\n";
  // Banks 0 to 2 in address order: the work file holds the image and becomes the destination,
  // so the run needs room for the image once (a copy would need it twice).
  const std::string inOrder =
      ":0100000001FE\r\n:020000040010EA\r\n:020000040020DA\r\n"
      ":0100000002FD\r\n:00000001FF\r\n";
  struct Case {
    const char* what;
    size_t diskBytes;
    std::vector<std::pair<std::string, std::string>> onDisk;  // files put there first
    std::vector<std::string> args;
    int status;
    std::string err;
    std::vector<std::string> diskAfter;
    const char* kept;  // the text of the disk's first file afterwards, when it is checked
  };
  const Case cases[] = {
      {"Intel HEX onto a full disk",
       64 * 1024,
       {{"rom.hex", "EARLIER"}},
       {"-q", "-o", "disk/rom.hex", "rom.bin"},
       1,
       kWriteErrorOfRomHex,
       {"rom.hex"},
       "EARLIER"},
      {"Intel HEX onto a disk with room",
       2 << 20,
       {{"rom.hex", "EARLIER"}},
       {"-q", "-o", "disk/rom.hex", "rom.bin"},
       0,
       "",
       {"rom.hex"},
       nullptr},
      {"binary from Motorola S onto a full disk",
       64 * 1024,
       {{"rom.bin", "EARLIER"}},
       {"-q", "-o", "disk/rom.bin", "rom.mot"},
       1,
       kWriteErrorOfRomBin,
       {"rom.bin"},
       "EARLIER"},
      {"binary from Motorola S onto a disk with room",
       1 << 20,
       {{"rom.bin", "EARLIER"}},
       {"-q", "-o", "disk/rom.bin", "rom.mot"},
       0,
       "",
       {"rom.bin"},
       nullptr},
      {"the work file of banks on a full disk",
       512 * 1024,
       {{"out.bin", "EARLIER"}},
       {"-q", "-o", "disk/out.bin", "src.hex"},
       1,
       kWorkFileNoSpace,
       {"out.bin"},
       "EARLIER"},
      {"the work file of banks on a disk with room",
       8 << 20,
       {{"out.bin", "EARLIER"}},
       {"-q", "-o", "disk/out.bin", "src.hex"},
       0,
       "",
       {"out.bin"},
       nullptr},
      {"banks in address order on a disk with room for the image once",
       (3 << 20) + (256 << 10),
       {},
       {"-q", "-o", "disk/out.bin", "ordered.hex"},
       0,
       "",
       {"out.bin"},
       nullptr},
      {"banks in address order on a disk without room for the image",
       (2 << 20) + (512 << 10),
       {},
       {"-q", "-o", "disk/out.bin", "ordered.hex"},
       1,
       kWorkFileNoSpace,
       {},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempFolder dir;
    makeSource(dir.path(), "rom.bin", 200000);
    makeSource(dir.path(), "rom.mot", 200000);
    test::writeFile(dir / "src.hex", threeBanks);
    test::writeFile(dir / "ordered.hex", inOrder);
    // The child works in the folder, so its names are relative to it.
    int status = onSmallDisk(dir.path(), c.diskBytes, [&] {
      for (const auto& [name, text] : c.onDisk) test::writeFile("disk/" + name, text);
      Result r = zam(".", c.args);
      // The disk goes with this process: what the test checks is copied out of it.
      test::writeFile("zam-err.txt", r.err);
      test::writeFile("disk-listing.txt", joined(test::listFolder("disk")));
      if (!c.diskAfter.empty())
        test::writeFile("disk-kept.txt", test::readFile("disk/" + c.diskAfter.at(0)));
      else
        test::writeFile("disk-kept.txt", "");
      return r.status;
    });
    if (status == 99) GTEST_SKIP() << "no private mount namespace with a tmpfs here";
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(test::readFile(dir / "zam-err.txt"), inFolder(c.err, dir / "disk"));
    EXPECT_EQ(test::readFile(dir / "disk-listing.txt"), joined(c.diskAfter)) << "a file was left";
    if (c.kept) {
      EXPECT_EQ(test::readFile(dir / "disk-kept.txt"), c.kept);
    }
    EXPECT_EQ(test::listFolder(dir.path()),
              (std::vector<std::string>{"disk", "disk-kept.txt", "disk-listing.txt", "ordered.hex",
                                        "rom.bin", "rom.mot", "src.hex", "zam-err.txt"}))
        << "a file was left beside the disk";
    if (c.status == 0 && c.args[2] == "disk/out.bin") {
      std::vector<uint8_t> want(3 << 20, 0xFF);
      want[0] = 1;
      want[2 << 20] = 2;
      EXPECT_TRUE(test::readBytes(dir / "disk-kept.txt") == want);
    }
  }
}

// A new destination gets the mode that a new file gets (0666 less the umask); an earlier one
// that it replaces keeps its own mode. Also for the Intel HEX reader's image of two banks in
// address order, which its work file becomes.
TEST(RealIo, TheDestinationsModeIsThatOfANewFileOrOfTheEarlierOne) {
  struct Case {
    mode_t umask;
    int earlier;  // the mode of an earlier destination, or -1 for none
    mode_t want;
  };
  const Case cases[] = {
      {022, -1, 0644},   {027, -1, 0640},   {0, -1, 0666},     {077, -1, 0600},
      {022, 0600, 0600}, {077, 0664, 0664}, {022, 0755, 0755}, {0, 0640, 0640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("umask " + std::to_string(c.umask) + ", earlier " + std::to_string(c.earlier));
    test::TempFolder dir;
    test::writeFile(dir / "rom.bin", std::string("\x01\x02", 2));
    if (c.earlier >= 0) {
      test::writeFile(dir / "rom.hex", "EARLIER");
      ASSERT_EQ(::chmod((dir / "rom.hex").c_str(), static_cast<mode_t>(c.earlier)), 0);
    }
    Limits limits;
    limits.umask = c.umask;
    Result r = zamWith(dir.path(), limits, {"-q", "rom.bin"});
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat st;
    ASSERT_EQ(::stat((dir / "rom.hex").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.want);
    EXPECT_EQ(test::readFile(dir / "rom.hex"),
              ":020000020000FC\r\n:020000000102FB\r\n:00000001FF\r\n");

    test::writeFile(dir / "two.hex",
                    ":0100000001FE\r\n:020000040010EA\r\n:0100000002FD\r\n:00000001FF\r\n");
    if (c.earlier >= 0) {
      test::writeFile(dir / "two.bin", "EARLIER");
      ASSERT_EQ(::chmod((dir / "two.bin").c_str(), static_cast<mode_t>(c.earlier)), 0);
    }
    r = zamWith(dir.path(), limits, {"-q", "two.hex"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(::stat((dir / "two.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.want) << "two.bin";
    std::vector<uint8_t> want(2 << 20, 0xFF);
    want[0] = 1;
    want[1 << 20] = 2;
    EXPECT_TRUE(test::readBytes(dir / "two.bin") == want);
    EXPECT_EQ(test::listFolder(dir.path()),
              (std::vector<std::string>{"rom.bin", "rom.hex", "two.bin", "two.hex"}));
  }
}

// Whether the user nobody can enter `folder` (every folder on its way included).
bool nobodyCanEnter(const fs::path& folder) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
      ::_exit(2);
    ::_exit(::access(folder.c_str(), X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A source that is there but cannot be read: status 1 and the box's lines on standard error.
// Root reads every file, so as root the run is made as the user nobody, with a copy of zam in a
// folder that nobody can enter, wherever the build lies (a clone under /root, say).
TEST(RealIo, ASourceThatCannotBeReadEndsWithStatus1) {
  struct Case {
    mode_t mode;
    int status;
    const char* err;
  };
  const Case cases[] = {
      {0000, 1, "src.bin を開けません．\n処理を中断します．\n"},
      {0644, 0, ""},  // the same run with a readable source succeeds
  };
  const bool asNobody = ::geteuid() == 0;
  struct Folder {
    fs::path path;
    ~Folder() {
      std::error_code ec;
      if (!path.empty()) fs::remove_all(path, ec);
    }
  } owned;  // the folders of the runs, and zam's copy, when they are nobody's
  fs::path& top = owned.path;
  if (asNobody) {
    for (const fs::path& candidate : {fs::temp_directory_path(), fs::path("/tmp"),
                                      fs::path("/var/tmp"), fs::path("/dev/shm")}) {
      if (!fs::is_directory(candidate) || !nobodyCanEnter(candidate)) continue;
      top = test::makeFolder(candidate, "zamtest-nobody-");
      break;
    }
    if (top.empty()) GTEST_SKIP() << "no folder that the user nobody can enter";
    ASSERT_EQ(::chmod(top.c_str(), 0755), 0);
    fs::copy_file(ZAM_CLI, top / "zam");
    ASSERT_EQ(::chmod((top / "zam").c_str(), 0755), 0);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    test::TempFolder scratch;
    const fs::path dir = asNobody ? test::makeFolder(top, "run-") : scratch.path();
    Limits limits;
    limits.asNobody = asNobody;
    if (asNobody) limits.program = (top / "zam").string();
    // nobody must be able to enter the folder and write the destination there.
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    test::writeFile(dir / "src.bin", std::string("\x01\x02", 2));
    ASSERT_EQ(::chmod((dir / "src.bin").c_str(), c.mode), 0);
    Result r = zamWith(dir, limits, {"-q", "src.bin"});
    if (r.status == 125) GTEST_SKIP() << "cannot run as the user nobody";
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out.empty(), c.status != 0);
    EXPECT_EQ(fs::exists(dir / "src.hex"), c.status == 0);
  }
}

}  // namespace
}  // namespace zam
