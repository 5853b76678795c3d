// How zam ends when signals come in the middle of a run, and with a closed standard output.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/unnamed_files.h"

namespace zam {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char kHint[] =
    "zam: the cancel waits for the next point where the run can stop; press Ctrl+C again to stop "
    "at once\n";

// An Intel HEX text of `data` from address 0 with a type-02 record first and then type-04
// records only: the reader polls at the type-02 records of a source that has them, so its only
// poll point is at the start.
std::string hexWithOnePollPoint(const std::vector<uint8_t>& data) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(data.size() / 32 * 77 + data.size() / 0x10000 * 17 + 16);
  auto record = [&](std::vector<uint8_t> bytes) {
    unsigned sum = 0;
    for (uint8_t b : bytes) sum += b;
    bytes.push_back(static_cast<uint8_t>(0x100 - (sum & 0xFF)));
    out += ':';
    for (uint8_t b : bytes) {
      out += kDigits[b >> 4];
      out += kDigits[b & 15];
    }
    out += "\r\n";
  };
  record({2, 0, 0, 2, 0, 0});
  for (size_t base = 0; base < data.size(); base += 0x10000) {
    record({2, 0, 0, 4, static_cast<uint8_t>(base >> 24), static_cast<uint8_t>(base >> 16)});
    for (size_t off = 0; off < 0x10000 && base + off < data.size(); off += 32) {
      std::vector<uint8_t> r = {32, static_cast<uint8_t>(off >> 8), static_cast<uint8_t>(off), 0};
      r.insert(r.end(), data.begin() + static_cast<long>(base + off),
               data.begin() + static_cast<long>(base + off + 32));
      record(std::move(r));
    }
  }
  out += ":00000001FF\r\n";
  return out;
}

// zam as a child process whose course the test holds in its hands: it can be stopped where it
// is, given signals and let go on. `inChild` runs in the child before zam starts (and may end
// it with status 77 when it cannot do what it should).
class Child {
 public:
  explicit Child(const std::vector<std::string>& args,
                 const std::function<void()>& inChild = nullptr) {
    pid_ = ::fork();
    if (pid_ != 0) return;
    int out = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (inChild) inChild();
    std::vector<char*> argv{const_cast<char*>(ZAM_CLI)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(ZAM_CLI, argv.data());
    ::_exit(127);
  }
  ~Child() {
    if (!ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // Bytes the process has read so far (the source and nothing else), -1 once it has gone.
  long long bytesRead() const { return ioCount("rchar:"); }

  // Bytes the process has written so far, -1 once it has gone.
  long long bytesWritten() const { return ioCount("wchar:"); }

  // Stops the process once it has read (or written) `bytes`: false when it ended first.
  bool stopAfterReading(long long bytes) { return stopAfter("rchar:", bytes); }
  bool stopAfterWriting(long long bytes) { return stopAfter("wchar:", bytes); }

 private:
  long long ioCount(const char* which) const {
    std::ifstream io("/proc/" + std::to_string(pid_) + "/io");
    std::string key;
    long long value = -1;
    while (io >> key >> value)
      if (key == which) return value;
    return -1;
  }

  bool stopAfter(const char* which, long long bytes) {
    for (auto until = std::chrono::steady_clock::now() + 60s;
         std::chrono::steady_clock::now() < until;) {
      long long done = ioCount(which);
      if (done < 0) break;
      if (done >= bytes) {
        ::kill(pid_, SIGSTOP);
        int status = 0;
        if (::waitpid(pid_, &status, WUNTRACED) != pid_) return false;
        if (WIFSTOPPED(status)) return true;
        ended_ = true;
        status_ = status;
        return false;
      }
      std::this_thread::sleep_for(50us);
    }
    return false;
  }

 public:
  // Not once the process has been waited for: its number may already be another process's (a
  // test running beside this one), which the signal would hit instead.
  void signal(int sig) const {
    if (!ended_) ::kill(pid_, sig);
  }

  // Lets a stopped process go on until it has handled the signals pending for it and is back at
  // its work (it reads on), then stops it again.
  void deliverPending() {
    if (ended_) return;
    const long long read = bytesRead(), written = bytesWritten();
    ::kill(pid_, SIGCONT);
    for (auto until = std::chrono::steady_clock::now() + 10s;
         (pending() || (bytesRead() == read && bytesWritten() == written)) &&
         std::chrono::steady_clock::now() < until;)
      std::this_thread::yield();
    ::kill(pid_, SIGSTOP);
    int status = 0;
    ::waitpid(pid_, &status, WUNTRACED);
    if (!WIFSTOPPED(status)) {
      ended_ = true;
      status_ = status;
    }
  }

  int wait() {
    if (!ended_) {
      ::kill(pid_, SIGCONT);
      ::waitpid(pid_, &status_, 0);
      ended_ = true;
    }
    return status_;
  }

  // Whether a signal other than SIGCONT waits for the process.
  bool pending() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    unsigned long long mask = 0;
    while (std::getline(status, line))
      if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0)
        mask |= std::stoull(line.substr(7), nullptr, 16);
    return (mask & ~(1ULL << (SIGCONT - 1))) != 0;
  }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
};

std::string describe(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// Whether a child process can make the system refuse unnamed files (a seccomp filter).
bool unnamedFilesCanBeRefused() {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(test::refuseUnnamedFiles() ? 0 : 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A folder of its own for a run of zam on `source` (a hard link), with an earlier destination;
// the child is started by `start` and stopped in its middle by `stop`. A busy machine may keep
// the test from stopping the run in its middle: it then starts again. Null when it never could.
std::unique_ptr<Child> runStoppedInItsMiddle(const fs::path& work, const std::string& source,
                                             const fs::path& dest, const std::string& earlier,
                                             const std::function<std::unique_ptr<Child>()>& start,
                                             const std::function<bool(Child&)>& stop) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    fs::remove_all(work);
    fs::create_directory(work);
    fs::create_hard_link(source, work / source);
    test::writeFile(dest, earlier);
    std::unique_ptr<Child> child = start();
    if (stop(*child)) return child;
  }
  return nullptr;
}

// SIGTERM, SIGHUP, SIGQUIT and a second Ctrl+C end a run at once, in the middle of its work:
// nothing of the run is left in the folder (hidden files included), the earlier destination is
// as it was, nothing is printed but the hint, and the status is 128 + the signal's number. Also
// where the system has no unnamed files and the run's temporary files all have names.
TEST(Signals, EndTheRunAtOnceAndLeaveNothing) {
  if (!std::ifstream("/proc/self/io")) GTEST_SKIP() << "the run's progress is read from /proc";
  test::TempFolder dir(test::TempFolder::Current::Enter);
  // Tens of MiB of Intel HEX with one poll point at its start (Ctrl+C cannot be honoured
  // before the end), and a binary image converted to Intel HEX (poll points every 64 KiB).
  const std::vector<uint8_t> image = test::randomBytes(16 << 20, 7);
  test::writeFile("ROM.hex", hexWithOnePollPoint(image));
  test::writeFile("IMAGE.BIN", test::randomBytes(24 << 20, 8));
  const std::string earlier = "the earlier destination\n";

  struct Row {
    const char* name;
    const char* source;
    const char* dest;
    // What the test does to the stopped child in the middle of its run.
    std::function<void(Child&)> act;
    int status;  // as waitpid gives it: the signal that ended the process, or exit << 8
    std::string err;
  };
  auto send = [](int sig) { return [sig](Child& c) { c.signal(sig); }; };
  const Row rows[] = {
      {"SIGTERM, Intel HEX", "ROM.hex", "ROM.bin", send(SIGTERM), SIGTERM, ""},
      {"SIGHUP, Intel HEX", "ROM.hex", "ROM.bin", send(SIGHUP), SIGHUP, ""},
      {"SIGQUIT, Intel HEX", "ROM.hex", "ROM.bin", send(SIGQUIT), 131 << 8, ""},
      {"SIGTERM, binary to Intel HEX", "IMAGE.BIN", "IMAGE.hex", send(SIGTERM), SIGTERM, ""},
      {"SIGHUP, binary to Intel HEX", "IMAGE.BIN", "IMAGE.hex", send(SIGHUP), SIGHUP, ""},
      {"Ctrl+C twice, Intel HEX", "ROM.hex", "ROM.bin",
       [](Child& c) {
         c.signal(SIGINT);
         c.deliverPending();
         c.signal(SIGINT);
       },
       SIGINT, ""},
      // The first Ctrl+C waits for a poll point that does not come: after a second without
      // one, the hint says how to stop at once.
      {"Ctrl+C, a second, Ctrl+C, Intel HEX", "ROM.hex", "ROM.bin",
       [](Child& c) {
         c.signal(SIGINT);
         c.deliverPending();
         std::this_thread::sleep_for(1200ms);
         c.deliverPending();
         c.signal(SIGINT);
       },
       SIGINT, kHint},
  };
  const bool canRefuse = unnamedFilesCanBeRefused();
  int n = 0;
  for (bool named : {false, true}) {
    if (named && !canRefuse) GTEST_SKIP() << "no seccomp filter here: no runs with named files";
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (named ? ", named files" : ""));
      const fs::path work = "run" + std::to_string(n++);
      const fs::path dest = work / row.dest;
      auto child = runStoppedInItsMiddle(
          work, row.source, dest, earlier,
          [&] {
            return std::make_unique<Child>(
                std::vector<std::string>{"-q", (work / row.source).string()}, [named] {
                  if (named && !test::refuseUnnamedFiles()) ::_exit(77);
                });
          },
          [](Child& c) { return c.stopAfterReading(8 << 20); });
      ASSERT_TRUE(child) << "the run ended each time before it could be stopped";
      row.act(*child);
      const int status = child->wait();
      EXPECT_EQ(describe(status), describe(row.status));
      EXPECT_EQ(test::readFile("stdout.txt"), "");
      EXPECT_EQ(test::readFile("stderr.txt"), row.err);
      EXPECT_EQ(test::readFile(dest), earlier);
      std::vector<std::string> expected = {row.dest, row.source};
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(test::listFolder(work), expected);
    }
  }
}

// One Ctrl+C after the run's last poll point, or in a long fill up to the ROM size, is honoured
// before the result replaces the destination: the cancel, status 130, the earlier destination
// as it was and nothing of the run left.
TEST(Signals, ACtrlCAfterTheLastPollPointIsHonouredBeforeTheDestinationIsReplaced) {
  if (!std::ifstream("/proc/self/io")) GTEST_SKIP() << "the run's progress is read from /proc";
  test::TempFolder dir(test::TempFolder::Current::Enter);
  test::writeFile("ROM.hex", hexWithOnePollPoint(test::randomBytes(16 << 20, 7)));
  test::writeFile("SMALL.hex", ":020000020000FC\r\n:0100000001FE\r\n:00000001FF\r\n");
  const std::string earlier = "the earlier destination\n";
  const struct {
    const char* name;
    const char* source;
    std::vector<std::string> options;
    bool byWrites;  // stopped once it has written so much, else read
  } rows[] = {
      {"Intel HEX with one poll point", "ROM.hex", {}, false},
      {"a fill up to 64M", "SMALL.hex", {"--rom-size", "64M"}, true},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path work = "run" + std::to_string(n++);
    const fs::path dest = work / "out.bin";
    std::vector<std::string> args = {"-q", "-o", dest.string()};
    args.insert(args.end(), row.options.begin(), row.options.end());
    args.push_back((work / row.source).string());
    auto child = runStoppedInItsMiddle(
        work, row.source, dest, earlier, [&] { return std::make_unique<Child>(args); },
        [&](Child& c) {
          return row.byWrites ? c.stopAfterWriting(16 << 20) : c.stopAfterReading(8 << 20);
        });
    ASSERT_TRUE(child) << "the run ended each time before it could be stopped";
    child->signal(SIGINT);
    EXPECT_EQ(describe(child->wait()), "exit 130");
    EXPECT_EQ(test::readFile("stdout.txt").rfind("変換中止します．\n経過時間 ", 0), 0u)
        << test::readFile("stdout.txt");
    EXPECT_EQ(test::readFile(dest), earlier);
    std::vector<std::string> expected = {"out.bin", row.source};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(test::listFolder(work), expected);
  }
}

// A Ctrl+C in a run whose output has grown large ends it as ever (the cancel's lines, status 130,
// the earlier destination as it was and nothing of the run left, also where every file of the
// run has a name), and its standard output and error, pipes here, end with the process: the
// discarded output is freed by a process of its own, which keeps none of them open.
TEST(Signals, ACancelledLargeRunLeavesNothingAndItsPipesEndWithIt) {
  if (!std::ifstream("/proc/self/io")) GTEST_SKIP() << "the run's progress is read from /proc";
  test::TempFolder dir(test::TempFolder::Current::Enter);
  test::writeFile("IMAGE.BIN", test::randomBytes(40 << 20, 11));  // about 113 MB of Intel HEX
  const std::string earlier = "the earlier destination\n";
  const bool canRefuse = unnamedFilesCanBeRefused();
  for (bool named : {false, true}) {
    if (named && !canRefuse) GTEST_SKIP() << "no seccomp filter here: no runs with named files";
    SCOPED_TRACE(named ? "named files" : "unnamed files");
    const fs::path work = named ? "named" : "unnamed";
    // zam's standard output and error are pipes, made anew for each start.
    int out[2] = {-1, -1}, err[2] = {-1, -1};
    auto child = runStoppedInItsMiddle(
        work, "IMAGE.BIN", work / "IMAGE.hex", earlier,
        [&] {
          for (int fd : {out[0], err[0]})
            if (fd >= 0) ::close(fd);  // an earlier start's
          EXPECT_EQ(::pipe(out), 0);
          EXPECT_EQ(::pipe(err), 0);
          auto started = std::make_unique<Child>(
              std::vector<std::string>{"-q", (work / "IMAGE.BIN").string()}, [&] {
                ::dup2(out[1], 1);
                ::dup2(err[1], 2);
                for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
                if (named && !test::refuseUnnamedFiles()) ::_exit(77);
              });
          ::close(out[1]);
          ::close(err[1]);
          return started;
        },
        // Interrupted once it has written most of its output.
        [](Child& c) { return c.stopAfterWriting(96 << 20); });
    ASSERT_TRUE(child) << "the run ended each time before it could be stopped";
    child->signal(SIGINT);
    const int status = child->wait();
    // Both pipes reach their end: no process holds them once zam has gone.
    std::string said[2];
    const int ends[2] = {out[0], err[0]};
    for (int i = 0; i < 2; ++i) {
      for (;;) {
        pollfd p{ends[i], POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 10000), 1) << "the pipe stays open after zam has ended";
        char buf[4096];
        const ssize_t n = ::read(ends[i], buf, sizeof buf);
        if (n <= 0) break;
        said[i].append(buf, static_cast<size_t>(n));
      }
      ::close(ends[i]);
    }
    EXPECT_EQ(describe(status), "exit 130");
    EXPECT_EQ(said[0].rfind("変換中止します．\n経過時間 ", 0), 0u) << said[0];
    EXPECT_EQ(said[1], "");
    EXPECT_EQ(test::readFile(work / "IMAGE.hex"), earlier);
    EXPECT_EQ(test::listFolder(work), (std::vector<std::string>{"IMAGE.BIN", "IMAGE.hex"}));
  }
}

// A signal that comes once the new image has replaced the destination (here while the summary
// waits for room in a full pipe) undoes nothing: zam ends with the status of the success it
// was, so that 128 + a signal's number always means that the earlier destination is there.
TEST(Signals, ASignalAfterTheResultIsInPlaceEndsWithSuccess) {
  test::TempFolder dir(test::TempFolder::Current::Enter);
  test::writeFile("ROM.BIN", test::randomBytes(100000, 10));
  ASSERT_EQ(test::runProgram({ZAM_CLI, "-q", "-o", "want.hex", "ROM.BIN"}, "out.txt"), 0);
  const std::string want = test::readFile("want.hex");
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(sig));
    test::writeFile("ROM.hex", "EARLIER");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The pipe is filled up: the summary's line cannot be written until the test reads.
    ASSERT_EQ(::fcntl(fds[1], F_SETFL, O_NONBLOCK), 0);
    const std::string block(4096, 'x');
    while (::write(fds[1], block.data(), block.size()) > 0) {
    }
    ASSERT_EQ(::fcntl(fds[1], F_SETFL, 0), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      ::dup2(fds[1], 1);
      ::execl(ZAM_CLI, ZAM_CLI, "-q", "ROM.BIN", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    for (auto until = std::chrono::steady_clock::now() + 60s;
         test::readFile("ROM.hex") != want && std::chrono::steady_clock::now() < until;)
      std::this_thread::sleep_for(1ms);
    ASSERT_EQ(test::readFile("ROM.hex"), want) << "the run did not put its image in place";
    ::kill(pid, sig);
    std::string drained;
    char buf[65536];
    for (ssize_t r; (r = ::read(fds[0], buf, sizeof buf)) > 0;)
      drained.append(buf, static_cast<size_t>(r));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(describe(status), "exit 0");
    EXPECT_EQ(test::readFile("ROM.hex"), want);
    EXPECT_EQ(test::listFolder("."),
              (std::vector<std::string>{"ROM.BIN", "ROM.hex", "out.txt", "want.hex"}));
  }
}

// A signal that was ignored when zam started (nohup, a job in the background of a shell without
// job control) stays ignored: the run goes on and converts, Ctrl+C included.
TEST(Signals, ASignalIgnoredAtTheStartStaysIgnored) {
  if (!std::ifstream("/proc/self/io")) GTEST_SKIP() << "the run's progress is read from /proc";
  test::TempFolder dir(test::TempFolder::Current::Enter);
  test::writeFile("IMAGE.BIN", test::randomBytes(24 << 20, 8));
  ASSERT_EQ(test::runProgram({ZAM_CLI, "-q", "-o", "want.hex", "IMAGE.BIN"}, "out.txt"), 0);
  const std::string want = test::readFile("want.hex");
  int n = 0;
  for (int sig : {SIGHUP, SIGTERM, SIGQUIT, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    const fs::path work = "run" + std::to_string(n++);
    const fs::path dest = work / "IMAGE.hex";
    auto child = runStoppedInItsMiddle(
        work, "IMAGE.BIN", dest, "EARLIER",
        [&] {
          return std::make_unique<Child>(
              std::vector<std::string>{"-q", (work / "IMAGE.BIN").string()},
              [sig] { ::signal(sig, SIG_IGN); });
        },
        [](Child& c) { return c.stopAfterReading(8 << 20); });
    ASSERT_TRUE(child) << "the run ended each time before it could be stopped";
    child->signal(sig);
    child->deliverPending();
    child->signal(sig);
    EXPECT_EQ(describe(child->wait()), "exit 0");
    EXPECT_EQ(test::readFile("stdout.txt").rfind("Bin to HEX 変換終了．\n", 0), 0u);
    EXPECT_EQ(test::readFile("stderr.txt"), "");
    EXPECT_TRUE(test::readFile(dest) == want);
    EXPECT_EQ(test::listFolder(work), (std::vector<std::string>{"IMAGE.BIN", "IMAGE.hex"}));
  }
}

// Standard input is copied before its first record is looked for: Ctrl+C during the copy
// cancels the run before it began (status 130, the cancel's lines), and nothing of it is left,
// neither a destination nor the copy, also where the copy has a name.
TEST(Signals, ACtrlCWhileStandardInputIsCopiedCancels) {
  if (!std::ifstream("/proc/self/io")) GTEST_SKIP() << "the run's progress is read from /proc";
  test::TempFolder dir(test::TempFolder::Current::Enter);
  const std::string text = hexWithOnePollPoint(test::randomBytes(1 << 20, 11));
  const bool canRefuse = unnamedFilesCanBeRefused();
  for (bool named : {false, true}) {
    if (named && !canRefuse) GTEST_SKIP() << "no seccomp filter here: no copy with a name";
    SCOPED_TRACE(named ? "a named copy" : "an unnamed copy");
    fs::remove_all("tmp");
    fs::create_directory("tmp");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    Child child({"-q", "-o", "out.bin", "-"}, [&] {
      ::dup2(fds[0], 0);
      ::close(fds[0]);
      ::close(fds[1]);
      ::setenv("TMPDIR", "tmp", 1);
      if (named && !test::refuseUnnamedFiles()) ::_exit(77);
    });
    ::close(fds[0]);
    ASSERT_EQ(::write(fds[1], text.data(), 100000), 100000);
    for (auto until = std::chrono::steady_clock::now() + 60s;
         child.bytesRead() < 100000 && std::chrono::steady_clock::now() < until;)
      std::this_thread::sleep_for(1ms);
    child.signal(SIGINT);
    for (auto until = std::chrono::steady_clock::now() + 60s;
         child.pending() && std::chrono::steady_clock::now() < until;)
      std::this_thread::sleep_for(1ms);
    // More of the source: the copy reads it and stops there, so that the rest of it finds no
    // reader (a failed write here, not the end of the test).
    struct sigaction ignore = {}, before = {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &before);
    for (size_t at = 100000; at < text.size();) {
      ssize_t w = ::write(fds[1], text.data() + at, text.size() - at);
      if (w <= 0) break;
      at += static_cast<size_t>(w);
    }
    ::close(fds[1]);
    ::sigaction(SIGPIPE, &before, nullptr);
    const int status = child.wait();
    EXPECT_EQ(describe(status), "exit 130");
    EXPECT_EQ(test::readFile("stdout.txt").rfind("変換中止します．\n経過時間 ", 0), 0u);
    EXPECT_FALSE(fs::exists("out.bin"));
    EXPECT_TRUE(test::listFolder("tmp").empty());
  }
}

// A reader of standard output that has gone (`zam ROM.BIN | true`) does not end the run: it
// converts and says so by its status.
TEST(Signals, ClosedStandardOutputDoesNotEndTheRun) {
  test::TempFolder dir(test::TempFolder::Current::Enter);
  test::writeFile("ROM.BIN", test::randomBytes(100000, 9));
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::execl(ZAM_CLI, ZAM_CLI, "-q", "ROM.BIN", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_EQ(describe(status), "exit 0");
  const std::string converted = test::readFile("ROM.hex");
  ASSERT_EQ(test::runProgram({ZAM_CLI, "-q", "-o", "again.hex", "ROM.BIN"}, "summary.txt"), 0);
  EXPECT_EQ(converted, test::readFile("again.hex"));
}

}  // namespace
}  // namespace zam
