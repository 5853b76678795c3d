// What a run does to the files around it (Linux): its work files and its temporary destination
// are its own (runs at the same time in one folder never meet, names planted where bank files
// once lay are never opened, a read-only source folder converts), and a destination that is a
// symbolic link, a FIFO or a device is written as such.
#include <fcntl.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/texts.h"
#include "support/failing_file_system.h"
#include "support/files.h"
#include "support/ihex_run.h"
#include "support/srec_records.h"
#include "support/unnamed_files.h"

namespace zam {
namespace {
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
constexpr size_t kMiB = 1048576;

// Intel HEX of an image that visits its banks in turn, 64 KiB at a time (segment 0 of every
// bank, then segment 1 of every bank, ...): every type-04 record leaves a bank and enters one
// seen before, so the reader saves and reloads banks all the way through.
std::string interleavedHex(const Bytes& image) {
  const size_t banks = image.size() / kMiB;
  std::string out;
  for (size_t seg = 0; seg < 16; ++seg) {
    for (size_t bank = 0; bank < banks; ++bank) {
      out += test::ihexLinear(static_cast<uint16_t>(bank * 16 + seg));
      const size_t base = bank * kMiB + seg * 65536;
      for (size_t at = 0; at < 65536; at += 32) {
        Bytes data(image.begin() + base + at, image.begin() + base + at + 32);
        out += test::ihexRecord(0x00, static_cast<uint16_t>(at), data);
      }
    }
  }
  return out + test::kIhexEnd;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// A child process that runs `inChild` and then zam with `args` in `folder`, as a shell there
// would, with no locale variables (so that it speaks Japanese); its output goes to out<tag>.txt
// and err<tag>.txt beside the folder. inChild returns false to end the child with status 77.
pid_t startZam(const fs::path& folder, const std::vector<std::string>& args,
               const std::string& tag = "", const std::function<bool()>& inChild = {}) {
  std::vector<std::string> argv = {ZAM_CLI};
  argv.insert(argv.end(), args.begin(), args.end());
  const std::string outPath = (folder.parent_path() / ("out" + tag + ".txt")).string();
  const std::string errPath = (folder.parent_path() / ("err" + tag + ".txt")).string();
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  int o = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int e = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(o, 1);
  ::dup2(e, 2);
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) ::unsetenv(name);
  if (::chdir(folder.c_str()) != 0) ::_exit(127);
  if (inChild && !inChild()) ::_exit(77);
  std::vector<char*> cargs;
  for (auto& a : argv) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  ::execv(cargs[0], cargs.data());
  ::_exit(127);
}

// The exit status, or -1 after killing a child that has not ended within `seconds`.
int waitFor(pid_t pid, int seconds = 120) {
  int status = 0;
  for (int i = 0; i < seconds * 100; ++i) {
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

// A scratch folder with the run's folder inside it: zam's output files (out*.txt, err*.txt)
// lie beside the run's folder, so the run's folder holds only what the test puts there.
struct Scratch {
  test::TempFolder top;
  fs::path run;
  Scratch() : run(top / "run") { fs::create_directory(run); }
  fs::path operator/(const fs::path& name) const { return run / name; }
  std::string err(const std::string& tag = "") const {
    return test::readFile(top / ("err" + tag + ".txt"));
  }
};

// Eight runs at once in one folder, on sources that each need several banks: seven sources, the
// first of them converted twice (to two destinations). Each run gives the image it gives alone,
// and the folder holds the sources and the destinations only; also where the system has no
// unnamed files and every work file has a name.
TEST(WorkFiles, EightRunsAtOnceInOneFolderEachGiveTheirOwnImage) {
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "named work files (no O_TMPFILE)" : "unnamed work files");
    Scratch dir;
    std::vector<Bytes> images;
    std::vector<std::string> names;
    const size_t mib[] = {2, 3, 4, 2, 3, 4, 3};
    for (size_t i = 0; i < std::size(mib); ++i) {
      images.push_back(test::randomBytes(mib[i] * kMiB, static_cast<uint32_t>(100 + i)));
      names.push_back("rom" + std::to_string(i) + ".hex");
      test::writeFile(dir / names.back(), interleavedHex(images.back()));
    }
    struct Run {
      size_t source;
      std::string dest;
      pid_t pid = -1;
    };
    std::vector<Run> runs;
    for (size_t i = 0; i < images.size(); ++i)
      runs.push_back({i, "out" + std::to_string(i) + ".bin"});
    runs.push_back({0, "again.bin"});
    for (auto& r : runs) {
      r.pid = startZam(dir.run, {"-q", "-o", r.dest, names[r.source]}, r.dest,
                       named ? std::function<bool()>(test::refuseUnnamedFiles) : nullptr);
    }
    std::vector<std::string> expected = names;
    for (auto& r : runs) {
      SCOPED_TRACE(r.dest);
      EXPECT_EQ(waitFor(r.pid), 0) << dir.err(r.dest);
      EXPECT_TRUE(test::readBytes(dir / r.dest) == images[r.source])
          << "not the image of its source";
      expected.push_back(r.dest);
    }
    EXPECT_EQ(test::listFolder(dir.run), sorted(expected));
  }
}

// Where bank files once lay: a regular file, a symbolic link to a file outside the folder and a
// FIFO under the names ~[0].tmp, ~[1].tmp and ~[2].tmp. A run with four banks beside them
// never opens any of them (the system reports no open, no change), and they stay as they were.
TEST(WorkFiles, FilesPlantedUnderBankNamesAreNeverOpened) {
  Scratch dir;
  fs::create_directory(dir.top / "outside");
  const fs::path target = dir.top / "outside" / "target";
  test::writeFile(dir / "~[0].tmp", "PLANTED");
  test::writeFile(target, "TARGET");
  fs::create_symlink(target, dir / "~[1].tmp");
  ASSERT_EQ(::mkfifo((dir / "~[2].tmp").c_str(), 0600), 0);
  const Bytes image = test::randomBytes(4 * kMiB, 7);
  test::writeFile(dir / "rom.hex", interleavedHex(image));

  int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  const uint32_t any =
      IN_OPEN | IN_ACCESS | IN_MODIFY | IN_ATTRIB | IN_CLOSE | IN_DELETE_SELF | IN_MOVE_SELF;
  for (const char* name : {"~[0].tmp", "~[1].tmp", "~[2].tmp"})  // ~[1].tmp: its target
    ASSERT_GE(::inotify_add_watch(watch, (dir / name).c_str(), any), 0) << name;

  pid_t pid = startZam(dir.run, {"-q", "-o", "rom.bin", "rom.hex"});
  EXPECT_EQ(waitFor(pid, 60), 0) << "a run that opens the FIFO waits for ever";
  char events[4096];
  EXPECT_LT(::read(watch, events, sizeof events), 0) << "a planted file was touched";
  ::close(watch);

  EXPECT_TRUE(test::readBytes(dir / "rom.bin") == image);
  EXPECT_EQ(test::readFile(dir / "~[0].tmp"), "PLANTED");
  EXPECT_TRUE(fs::is_symlink(dir / "~[1].tmp"));
  EXPECT_EQ(fs::read_symlink(dir / "~[1].tmp"), target);
  EXPECT_EQ(test::readFile(target), "TARGET");
  EXPECT_TRUE(fs::is_fifo(dir / "~[2].tmp"));
  EXPECT_EQ(test::listFolder(dir.run),
            (std::vector<std::string>{"rom.bin", "rom.hex", "~[0].tmp", "~[1].tmp", "~[2].tmp"}));
  EXPECT_EQ(test::listFolder(dir.top / "outside"), std::vector<std::string>{"target"});
}

// A destination named like a bank file is a name like any other: the image is kept.
TEST(WorkFiles, ADestinationNamedLikeABankFileConverts) {
  Scratch dir;
  const Bytes image = test::randomBytes(3 * kMiB, 8);
  test::writeFile(dir / "rom.hex", interleavedHex(image));
  for (const char* dest : {"~[0].tmp", "~[2].tmp"}) {
    SCOPED_TRACE(dest);
    EXPECT_EQ(waitFor(startZam(dir.run, {"-q", "-o", dest, "rom.hex"})), 0) << dir.err();
    EXPECT_TRUE(test::readBytes(dir / dest) == image);
  }
  EXPECT_EQ(test::listFolder(dir.run),
            (std::vector<std::string>{"rom.hex", "~[0].tmp", "~[2].tmp"}));
}

// A source in a folder that cannot be written (a CD, a mounted image) converts to a destination
// elsewhere: the work file lies in the destination's folder. As root the folder is made a
// read-only mount in a private mount namespace; otherwise its write permission is taken away.
TEST(WorkFiles, ASourceInAReadOnlyFolderConverts) {
  Scratch dir;
  const fs::path ro = dir / "ro";
  fs::create_directory(ro);
  fs::create_directory(dir / "out");
  const Bytes image = test::randomBytes(3 * kMiB, 9);
  test::writeFile(ro / "rom.hex", interleavedHex(image));
  std::function<bool()> readOnly;
  if (::geteuid() == 0) {
    readOnly = [ro] {
      if (::unshare(CLONE_NEWNS) != 0 ||
          ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount(ro.c_str(), ro.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
          ::mount(nullptr, ro.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        std::fprintf(stderr, "no read-only mount here: %s\n", std::strerror(errno));
        return false;
      }
      return true;
    };
  } else {
    fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec);
  }
  const auto probe = [ro] {
    int fd = ::open((ro / "probe").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return true;
    ::close(fd);
    ::unlink((ro / "probe").c_str());
    std::fprintf(stderr, "the folder can still be written\n");
    return false;
  };
  pid_t pid = startZam(dir.run, {"-q", "-o", "out/rom.bin", "ro/rom.hex"}, "",
                       [&] { return (!readOnly || readOnly()) && probe(); });
  int status = waitFor(pid);
  if (status == 77) GTEST_SKIP() << dir.err();
  EXPECT_EQ(status, 0) << dir.err();
  EXPECT_TRUE(test::readBytes(dir / "out/rom.bin") == image);
  EXPECT_EQ(test::listFolder(ro), std::vector<std::string>{"rom.hex"});
  EXPECT_EQ(test::listFolder(dir / "out"), std::vector<std::string>{"rom.bin"});
}

// A FIFO destination is opened and written into, never replaced; the test reads it. A source
// with several banks keeps its work file in TMPDIR, which is empty again afterwards.
TEST(Destinations, AFifoIsWrittenStraightInto) {
  Scratch dir;
  const Bytes image = test::randomBytes(3 * kMiB, 10);
  test::writeFile(dir / "rom.hex", interleavedHex(image));
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  // A second name of the FIFO, to end the test's read even when the run never writes into it.
  const fs::path spare = dir.top / "spare";
  fs::create_hard_link(dir / "pipe", spare);
  const fs::path tmp = dir.top / "tmp";
  fs::create_directory(tmp);
  pid_t pid = startZam(dir.run, {"-q", "-o", "pipe", "rom.hex"}, "",
                       [tmp] { return ::setenv("TMPDIR", tmp.c_str(), 1) == 0; });
  std::string got;
  std::thread reader([&] { got = test::readFile(spare); });  // to the writer's end
  EXPECT_EQ(waitFor(pid), 0) << dir.err();
  int end = ::open(spare.c_str(), O_WRONLY | O_NONBLOCK);
  if (end >= 0) ::close(end);
  reader.join();
  EXPECT_TRUE(got == std::string(image.begin(), image.end()));
  EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
  EXPECT_EQ(test::listFolder(dir.run), (std::vector<std::string>{"pipe", "rom.hex"}));
  EXPECT_TRUE(test::listFolder(tmp).empty());
}

// The Motorola S reader writes banks out while it still reads where the destination can be
// written again at any place; into a FIFO it cannot: a source in any order, with a record that
// comes back to a bank left long before, converts whole into a FIFO all the same.
TEST(Destinations, AMotorolaSSourceInAnyOrderConvertsWholeIntoAFifo) {
  Scratch dir;
  std::vector<uint8_t> image(24 * 65536, 0xFF);
  std::string source;
  auto put = [&](uint32_t address, size_t n, uint32_t seed) {
    const Bytes data = test::randomBytes(n, seed);
    std::copy(data.begin(), data.end(), image.begin() + address);
    source += test::srecRecord('2', address, data) + "\r\n";
  };
  for (uint32_t bank = 0; bank < 24; ++bank)
    for (uint32_t at = 0; at < 65536; at += 4096) put(bank * 65536 + at, 32, bank * 16 + at);
  put(65536 + 100, 32, 7);  // back into bank 1, long written out where it could be
  put(5, 16, 8);            // and into bank 0
  source += "S804000000FB\r\n";
  test::writeFile(dir / "rom.mot", source);
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  const fs::path spare = dir.top / "spare";
  fs::create_hard_link(dir / "pipe", spare);
  std::string got;
  std::thread reader([&] { got = test::readFile(spare); });
  test::ConvertRun r(dir.run, "rom.mot", "pipe", Target::Binary, SourceKind::MotorolaS);
  r.frame.setOutputWhileReading(true);
  EXPECT_EQ(r.run(), RunEnding::Succeeded) << r.onlyMessage();
  int end = ::open(spare.c_str(), O_WRONLY | O_NONBLOCK);
  if (end >= 0) ::close(end);
  reader.join();
  image.resize(2 << 20, 0xFF);  // the ROM size of 24 banks
  EXPECT_TRUE(got == std::string(image.begin(), image.end()));
  EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
}

// zam run in `folder` with `input` on its standard input and a pipe as its standard output,
// which the test reads: the status and what went to standard output and to standard error.
struct Piped {
  int status;
  std::string out, err;
};
Piped zamPiped(const fs::path& folder, const std::vector<std::string>& args,
               const std::string& input = "", const std::function<bool()>& inChild = {}) {
  int in[2], out[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0) return {-1, "", "no pipe"};
  const fs::path errPath = folder.parent_path() / "err-piped.txt";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    int e = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(e, 2);
    for (int fd : {in[0], in[1], out[0], out[1], e}) ::close(fd);
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) ::unsetenv(name);
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    if (inChild && !inChild()) ::_exit(77);
    std::vector<std::string> argv = {ZAM_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargs;
    for (auto& a : argv) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    ::execv(cargs[0], cargs.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  std::thread writer([&] {
    for (size_t at = 0; at < input.size();) {
      ssize_t w = ::write(in[1], input.data() + at, input.size() - at);
      if (w <= 0) break;
      at += static_cast<size_t>(w);
    }
    ::close(in[1]);
  });
  Piped r{0, "", ""};
  char buf[65536];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) r.out.append(buf, size_t(n));
  ::close(out[0]);
  writer.join();
  r.status = waitFor(pid);
  r.err = test::readFile(errPath);
  return r;
}

// The lines of the summary box of a run in a folder: the box's lines as zam gives them.
std::string summaryOf(const fs::path& folder, const std::vector<std::string>& args) {
  return test::readFile([&] {
    EXPECT_EQ(waitFor(startZam(folder, args, "-summary")), 0);
    return folder.parent_path() / "out-summary.txt";
  }());
}

// An image in each form in the run's folder: rom.bin (random bytes), rom.hex and rom.mot (what
// zam writes of it) and image.bin (rom.hex read back: the image padded to its ROM size).
void writeEachForm(const Scratch& dir, uint32_t seed) {
  test::writeFile(dir / "rom.bin", test::randomBytes(300000, seed));
  ASSERT_EQ(waitFor(startZam(dir.run, {"-q", "-o", "rom.hex", "rom.bin"})), 0);
  ASSERT_EQ(waitFor(startZam(dir.run, {"-q", "-t", "mot", "-o", "rom.mot", "rom.bin"})), 0);
  ASSERT_EQ(waitFor(startZam(dir.run, {"-q", "-o", "image.bin", "rom.hex"})), 0);
}

// Standard output as the destination, also when it is a pipe: named "-", /proc/self/fd/1, or a
// link to it as /dev/stdout is. It takes the image alone: the summary goes to standard error.
TEST(Destinations, StandardOutputTakesTheImageAlone) {
  Scratch dir;
  ASSERT_NO_FATAL_FAILURE(writeEachForm(dir, 14));
  fs::create_symlink("/proc/self/fd/1", dir.top / "stdout");
  const auto before = test::listFolder(dir.run);
  struct Case {
    std::vector<std::string> args;
    const char* want;  // the file whose bytes standard output gets
  };
  const std::string link = (dir.top / "stdout").string();
  const Case cases[] = {
      {{"-o", "-", "rom.hex"}, "image.bin"},
      {{"-o", "/proc/self/fd/1", "rom.hex"}, "image.bin"},
      {{"-o", link, "rom.hex"}, "image.bin"},
      {{"-o", "-", "rom.bin"}, "rom.hex"},
      {{"-o", link, "-t", "mot", "rom.bin"}, "rom.mot"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-q"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(args[2] + " " + args.back());
    Piped r = zamPiped(dir.run, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == test::readFile(dir / c.want)) << "standard output is not the image";
    std::vector<std::string> plain = {"-q", "-o", "again"};
    plain.insert(plain.end(), c.args.begin() + 2, c.args.end());
    EXPECT_EQ(r.err, summaryOf(dir.run, plain)) << "the summary, on standard error";
    fs::remove(dir / "again");
    EXPECT_EQ(test::listFolder(dir.run), before);
  }
  // /dev/stdout itself; as root only in a mount namespace of its own, with a /dev of its own,
  // so that the machine's /dev is not what the run writes to.
  std::function<bool()> ownDev;
  if (::geteuid() == 0) {
    ownDev = [] {
      if (::unshare(CLONE_NEWNS) != 0 ||
          ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount("tmpfs", "/dev", "tmpfs", 0, "size=64k") != 0 ||
          ::symlink("/proc/self/fd/1", "/dev/stdout") != 0) {
        std::fprintf(stderr, "no /dev of its own here: %s\n", std::strerror(errno));
        return false;
      }
      return true;
    };
  }
  Piped r = zamPiped(dir.run, {"-q", "-o", "/dev/stdout", "rom.hex"}, "", ownDev);
  if (r.status == 77) GTEST_SKIP() << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out == test::readFile(dir / "image.bin"));
  EXPECT_EQ(test::listFolder(dir.run), before);
}

// "-" as the source reads standard input: Intel HEX, Motorola S or a binary image, recognised
// as a file is, into the image a file gives; a record's error names "-". A file named "-" is
// still a file when it is named so that it is one ("./-").
TEST(Sources, StandardInputIsReadAsAFileIs) {
  Scratch dir;
  ASSERT_NO_FATAL_FAILURE(writeEachForm(dir, 15));
  const auto before = test::listFolder(dir.run);
  struct Case {
    const char* source;
    std::vector<std::string> options;
    const char* want;
  };
  const Case cases[] = {
      {"rom.hex", {}, "image.bin"},
      {"rom.mot", {}, "image.bin"},
      {"rom.bin", {}, "rom.hex"},
      {"rom.bin", {"-t", "mot"}, "rom.mot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    std::vector<std::string> args = {"-q"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    std::vector<std::string> toFile = args, toOutput = args;
    for (auto* a : {&toFile, &toOutput}) a->insert(a->end(), {"-o", a == &toFile ? "out" : "-"});
    toFile.push_back("-");
    toOutput.push_back("-");
    Piped r = zamPiped(dir.run, toFile, test::readFile(dir / c.source));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> plain = args;
    plain.insert(plain.end(), {"-o", "again", c.source});
    EXPECT_EQ(r.out, summaryOf(dir.run, plain));
    EXPECT_TRUE(test::readFile(dir / "out") == test::readFile(dir / c.want));
    Piped through = zamPiped(dir.run, toOutput, test::readFile(dir / c.source));
    EXPECT_EQ(through.status, 0) << through.err;
    EXPECT_TRUE(through.out == test::readFile(dir / c.want));
    for (const char* name : {"out", "again"}) fs::remove(dir / name);
    EXPECT_EQ(test::listFolder(dir.run), before);
  }
  Piped bad = zamPiped(dir.run, {"-q", "-o", "out", "-"},
                       ":0100000001FE\r\n:0100000001FF\r\n:00000001FF\r\n");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, std::string("- 2") + text::kChecksumError + "\n" + text::kAbort + "\n");
  EXPECT_EQ(test::listFolder(dir.run), before);
  Piped noDest = zamPiped(dir.run, {"-q", "-"}, "");
  EXPECT_EQ(noDest.status, 2);
  EXPECT_EQ(noDest.err.rfind("zam: a SOURCE of - (standard input) needs -o DEST\n", 0), 0u);

  fs::copy_file(dir / "rom.bin", dir / "-");
  EXPECT_EQ(zamPiped(dir.run, {"-q", "./-"}, "not read").status, 0);
  EXPECT_TRUE(test::readFile(dir / "-.hex") == test::readFile(dir / "rom.hex"));
}

// A character device made with mknod in a scratch folder (root only): /dev/null's device takes
// the image and stays a device; /dev/full's refuses it with the write error, and nothing is
// removed.
TEST(Destinations, ACharacterDeviceIsWrittenStraightInto) {
  if (::geteuid() != 0) GTEST_SKIP() << "mknod needs root";
  Scratch dir;
  test::writeFile(dir / "rom.bin", test::randomBytes(300000, 11));
  struct Case {
    const char* name;
    unsigned minor;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"null", 3, 0, ""},
      {"full", 7, 1, std::string("full ") + text::kWriteError + "\n" + text::kAbort + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path node = dir / c.name;
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, c.minor)) != 0)
      GTEST_SKIP() << "mknod: " << std::strerror(errno);
    int fd = ::open(node.c_str(), O_WRONLY);
    if (fd < 0) GTEST_SKIP() << "devices cannot be opened here: " << std::strerror(errno);
    ::close(fd);
    EXPECT_EQ(waitFor(startZam(dir.run, {"-q", "-o", c.name, "rom.bin"})), c.status);
    EXPECT_EQ(dir.err(), c.err);
    struct stat st;
    ASSERT_EQ(::stat(node.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(st.st_rdev, makedev(1, c.minor));
  }
  EXPECT_EQ(test::listFolder(dir.run), (std::vector<std::string>{"full", "null", "rom.bin"}));
}

// A symbolic link is followed: the file it names is replaced in that file's folder (its mode
// kept), or made where the link points to nothing; the link stays as it was.
TEST(Destinations, ASymbolicLinkIsFollowed) {
  struct Case {
    const char* what;
    bool targetExists;
    bool chain;  // link -> link -> target
  };
  const Case cases[] = {
      {"a link to a file", true, false},
      {"a link to nothing", false, false},
      {"a link to a link to a file", true, true},
  };
  const Bytes source = test::randomBytes(200000, 12);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempFolder dir;
    const fs::path here = dir / "here", there = dir / "there";
    fs::create_directory(here);
    fs::create_directory(there);
    test::writeFile(here / "rom.bin", source);
    if (c.targetExists) {
      test::writeFile(there / "rom.hex", "EARLIER");
      ::chmod((there / "rom.hex").c_str(), 0640);
    }
    std::vector<std::string> inHere = {"rom.bin", "rom.hex"};
    std::vector<std::string> inThere = {"rom.hex"};
    if (c.chain) {
      fs::create_symlink("rom.hex", there / "link");
      fs::create_symlink("../there/link", here / "rom.hex");
      inThere.push_back("link");
    } else {
      fs::create_symlink("../there/rom.hex", here / "rom.hex");
    }
    const fs::path link = fs::read_symlink(here / "rom.hex");

    // The same source converted to a plain name gives the bytes to expect.
    test::ConvertRun plain(dir.path(), "here/rom.bin", "plain.hex", Target::IntelHex,
                           SourceKind::None);
    ASSERT_EQ(plain.run(), RunEnding::Succeeded);
    test::ConvertRun r(dir.path(), "here/rom.bin", "here/rom.hex", Target::IntelHex,
                       SourceKind::None);
    EXPECT_EQ(r.run(), RunEnding::Succeeded);
    EXPECT_TRUE(fs::is_symlink(here / "rom.hex"));
    EXPECT_EQ(fs::read_symlink(here / "rom.hex"), link);
    EXPECT_EQ(test::readFile(there / "rom.hex"), test::readFile(dir / "plain.hex"));
    struct stat st;
    ASSERT_EQ(::stat((there / "rom.hex").c_str(), &st), 0);
    mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, c.targetExists ? 0640u : (0666u & ~mask));
    EXPECT_EQ(test::listFolder(here), sorted(inHere));
    EXPECT_EQ(test::listFolder(there), sorted(inThere));
  }
}

// A destination with other hard links is replaced by a new file: the other names keep the old
// contents.
TEST(Destinations, AHardLinkedDestinationIsReplacedByANewFile) {
  test::TempFolder dir;
  test::writeFile(dir / "rom.bin", test::randomBytes(1000, 13));
  test::writeFile(dir / "rom.hex", "EARLIER");
  fs::create_hard_link(dir / "rom.hex", dir / "other.hex");
  test::ConvertRun r(dir.path(), "rom.bin", "rom.hex", Target::IntelHex, SourceKind::None);
  EXPECT_EQ(r.run(), RunEnding::Succeeded);
  EXPECT_NE(test::readFile(dir / "rom.hex"), "EARLIER");
  EXPECT_EQ(test::readFile(dir / "other.hex"), "EARLIER");
  EXPECT_EQ(fs::hard_link_count(dir / "rom.hex"), 1u);
}

// Names that cannot become the destination are refused before the source is opened, naming
// what was given: a link to the source, a folder, a name ending in a separator, a socket, a
// name longer than the folder holds. Nothing is created.
TEST(Destinations, NamesThatCannotWorkAreRefusedBeforeReading) {
  Scratch dir;
  test::writeFile(dir / "rom.bin", "abc");
  fs::create_directory(dir / "sub");
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sockPath = (dir / "sock").string();
  ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, sockPath.c_str(), sockPath.size() + 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  fs::create_symlink("rom.bin", dir / "alias");
  const std::string longName = std::string(256, 'n');
  const std::string cannot = std::string(" ") + text::kCannotCreate + "\r";
  const std::pair<std::string, std::string> cases[] = {
      {"alias", std::string(text::kDestinationIsSource) + "\r" + text::kChooseAnotherName},
      {"sub", "sub" + cannot + text::kAbort},
      {"sub/", "sub/" + cannot + text::kAbort},
      {"new/", "new/" + cannot + text::kAbort},
      {"sock", "sock" + cannot + text::kAbort},
      {longName, longName + cannot + text::kNameTooLong},
      {"sub/" + longName, longName + cannot + text::kNameTooLong},
  };
  const auto before = test::listFolder(dir.run);
  for (const auto& [dest, box] : cases) {
    SCOPED_TRACE(dest);
    test::ConvertRun r(dir.run, "rom.bin", dest, Target::IntelHex, SourceKind::None);
    test::FailingFileSystem files;
    r.frame.slots().setFileSystem(files);
    EXPECT_EQ(r.run(), RunEnding::Failed);
    ASSERT_EQ(r.host.messages().size(), 1u);
    EXPECT_EQ(r.host.messages()[0].text, box);
    EXPECT_EQ(files.count("openRead"), 0) << "the source was opened";
    EXPECT_EQ(files.count("createTemp"), 0);
    EXPECT_EQ(test::listFolder(dir.run), before);
    EXPECT_TRUE(test::listFolder(dir / "sub").empty());
  }
  ::close(sock);

  // zam says so on standard error, with status 1 (its -o is made absolute: the box still names
  // what was given).
  const std::pair<std::string, std::string> given[] = {
      {longName, longName + " " + text::kCannotCreate + "\n" + text::kNameTooLong + "\n"},
      {"new/", std::string("new/ ") + text::kCannotCreate + "\n" + text::kAbort + "\n"},
  };
  for (const auto& [dest, err] : given) {
    SCOPED_TRACE(dest);
    EXPECT_EQ(waitFor(startZam(dir.run, {"-q", "-o", dest, "rom.bin"})), 1);
    EXPECT_EQ(dir.err(), err);
    EXPECT_EQ(test::listFolder(dir.run), before);
  }
}

// Where the system has no unnamed files, every file and folder that a run names (a temporary
// destination, a work file in its private folder) is listed for removal: removeRunFilesNow(),
// as a signal handler calls it, leaves the folder as it was.
TEST(WorkFiles, NamedFilesAreAllRemovedAtOnceOnRequest) {
  test::TempFolder dir;
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (!test::refuseUnnamedFiles()) ::_exit(77);
    os::FileSystem& files = os::systemFileSystem();
    os::Error err;
    auto temp = files.createTemp(dir / "out.bin", err);
    auto work = files.createWorkFile(dir.path(), err);
    if (!temp || !work || !temp->write("x", 1) || !work->writeAt(0, "y", 1)) ::_exit(2);
    const auto during = test::listFolder(dir.path());
    if (during.size() != 2) ::_exit(3);
    bool tempNamed = false, workFolder = false;
    for (const auto& name : during) {
      tempNamed |= name.rfind(".~out.bin.", 0) == 0 && fs::is_regular_file(dir / name);
      workFolder |= fs::is_directory(dir / name) &&
                    test::listFolder(dir / name) == std::vector<std::string>{"work"};
    }
    if (!tempNamed || !workFolder) ::_exit(4);
    os::removeRunFilesNow();
    ::_exit(test::listFolder(dir.path()).empty() ? 0 : 5);
  }
  int status = waitFor(pid);
  if (status == 77) GTEST_SKIP() << "no seccomp filter here";
  EXPECT_EQ(status, 0) << "2: not created, 3: not two names, 4: not the names expected, "
                          "5: not all removed";
}

}  // namespace
}  // namespace zam
