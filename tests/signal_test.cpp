// How zam ends when signals come in the middle of a run, and with a closed standard output.
#include <fcntl.h>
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

namespace zam {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char kHint[] =
    "zam: the cancel waits for the next point where the run can stop; press Ctrl+C again to stop "
    "at once\n";

// An Intel HEX text of `data` from address 0 with type-04 records only, as objcopy writes an
// image of 1 MiB and more: the reader has no poll point in it.
std::string hexWithoutSegments(const std::vector<uint8_t>& data) {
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
// is, given signals and let go on.
class Child {
 public:
  explicit Child(const std::vector<std::string>& args) {
    pid_ = ::fork();
    if (pid_ != 0) return;
    int out = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(err, 2);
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
  long long bytesRead() const {
    std::ifstream io("/proc/" + std::to_string(pid_) + "/io");
    std::string key;
    long long value = -1;
    while (io >> key >> value)
      if (key == "rchar:") return value;
    return -1;
  }

  // Stops the process once it has read `bytes`: false when it ended first.
  bool stopAfterReading(long long bytes) {
    for (auto until = std::chrono::steady_clock::now() + 60s;
         std::chrono::steady_clock::now() < until;) {
      long long read = bytesRead();
      if (read < 0) break;
      if (read >= bytes) {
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

  void signal(int sig) const { ::kill(pid_, sig); }

  // Lets a stopped process go on until it has handled the signals pending for it and is back at
  // its work (it reads on), then stops it again.
  void deliverPending() {
    const long long before = bytesRead();
    ::kill(pid_, SIGCONT);
    for (auto until = std::chrono::steady_clock::now() + 10s;
         (pending() || bytesRead() == before) && std::chrono::steady_clock::now() < until;)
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

 private:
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

  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
};

std::string describe(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// SIGTERM, SIGHUP, SIGQUIT and a second Ctrl+C end a run at once, in the middle of its work:
// nothing of the run is left in the folder (hidden files included), the earlier destination is
// as it was, nothing is printed but the hint, and the status is 128 + the signal's number.
TEST(Signals, EndTheRunAtOnceAndLeaveNothing) {
  if (!std::ifstream("/proc/self/io")) GTEST_SKIP() << "the run's progress is read from /proc";
  test::TempFolder dir(test::TempFolder::Current::Enter);
  // Tens of MiB of Intel HEX without a poll point (Ctrl+C cannot be honoured before the end),
  // and a binary image converted to Intel HEX (poll points every 64 KiB).
  const std::vector<uint8_t> image = test::randomBytes(16 << 20, 7);
  test::writeFile("ROM.hex", hexWithoutSegments(image));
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
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each run in a folder of its own, with the source and an earlier destination. A busy
    // machine may keep the test from stopping the run in its middle: it then starts again.
    const fs::path work = "run" + std::to_string(n++);
    const fs::path dest = work / row.dest;
    std::unique_ptr<Child> child;
    for (int attempt = 0; attempt < 5 && !child; ++attempt) {
      fs::remove_all(work);
      fs::create_directory(work);
      fs::create_hard_link(row.source, work / row.source);
      test::writeFile(dest, earlier);
      auto started =
          std::make_unique<Child>(std::vector<std::string>{"-q", (work / row.source).string()});
      if (started->stopAfterReading(8 << 20)) child = std::move(started);
    }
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
  ASSERT_EQ(test::runProgram({ZAM_CLI, "-q", "-o", "again.hex", "ROM.BIN"}, "/dev/null"), 0);
  EXPECT_EQ(converted, test::readFile("again.hex"));
}

}  // namespace
}  // namespace zam
