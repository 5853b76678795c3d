// The progress bar on a real terminal: zam in a pseudo-terminal of a given width, and the console
// host redrawing its bar when the terminal is resized.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/console_host.h"
#include "core/os/process.h"
#include "support/files.h"

namespace zam {
namespace {

namespace fs = std::filesystem;

// Everything the master side of a pseudo-terminal reads until the other side has gone or
// nothing more comes.
std::string drain(int master) {
  std::string out;
  char buf[4096];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) break;
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO once the last process on the other side has closed it
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

// Runs zam in the folder with its standard streams on a terminal of `columns`; what it wrote.
std::string zamOnTerminal(const fs::path& folder, unsigned short columns,
                          const std::vector<std::string>& args) {
  winsize size{};
  size.ws_row = 24;
  size.ws_col = columns;
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    std::vector<char*> argv{const_cast<char*>(ZAM_CLI)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    char* env[] = {nullptr};
    ::execve(ZAM_CLI, argv.data(), env);
    ::_exit(127);
  }
  EXPECT_GT(pid, 0);
  if (pid <= 0) return "";
  const std::string out = drain(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  return out;
}

// The bars drawn: the pieces of the output that the carriage returns begin, up to the next line
// end or carriage return, that show a percentage.
std::vector<std::string> bars(const std::string& out) {
  std::vector<std::string> found;
  size_t at = 0;
  while ((at = out.find('\r', at)) != std::string::npos) {
    ++at;
    const size_t end = out.find_first_of("\r\n", at);
    const std::string piece = out.substr(at, end == std::string::npos ? end : end - at);
    if (piece.find('%') != std::string::npos) found.push_back(piece);
  }
  return found;
}

// In every width the bar takes what the line holds and leaves the last column free, so that it
// never wraps: 40 marks at most, fewer in a narrow pane, the percentage alone where no bar fits.
TEST(Terminal, TheProgressBarFitsTheTerminal) {
  test::TempFolder dir;
  test::writeFile(dir / "ROM.BIN", test::randomBytes(2 * 1048576, 3));
  struct Row {
    unsigned short columns;
    size_t length;  // of each bar drawn
    const char* last;
  };
  const Row rows[] = {
      {80, 47, "[########################################] 100%"},
      {40, 39, "[################################] 100%"},
      {9, 8, "[#] 100%"},
      {8, 4, "100%"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.columns);
    const std::string out = zamOnTerminal(dir.path(), row.columns, {"-o", "out.hex", "ROM.BIN"});
    const std::vector<std::string> drawn = bars(out);
    ASSERT_GE(drawn.size(), 2u) << out;
    for (const std::string& bar : drawn) EXPECT_EQ(bar.size(), row.length) << bar;
    EXPECT_EQ(drawn.back(), row.last);
    EXPECT_NE(out.find("Bin to HEX"), std::string::npos);
  }
}

// A resize while the bar is shown draws it again at once in the new width, over a cleared line,
// and every later bar keeps to it.
TEST(Terminal, TheProgressBarFollowsAResize) {
  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
  std::fflush(stderr);
  const int savedErr = ::dup(STDERR_FILENO);
  ASSERT_GE(::dup2(slave, STDERR_FILENO), 0);
  {
    ConsoleHost host(true);
    host.setProgressMaximum(100);
    host.setProgressValue(10);
    size.ws_col = 30;
    ::ioctl(master, TIOCSWINSZ, &size);
    // The resize signal, which the terminal sends to the programs it is the controlling
    // terminal of; this process is none of them.
    ::raise(SIGWINCH);
    host.pumpEvents();
    host.setProgressValue(50);
  }
  std::fflush(stderr);
  ::dup2(savedErr, STDERR_FILENO);
  ::close(savedErr);
  ::close(slave);
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<size_t>(n));
  ::close(master);
  EXPECT_EQ(out,
            "\r[####....................................]  10%"
            "\r\033[K\r[##....................]  10%"
            "\r[###########...........]  50%");
}

}  // namespace
}  // namespace zam
