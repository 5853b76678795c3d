// The process seam on POSIX systems: signal handlers that only touch lock-free atomics and make
// async-signal-safe calls.
#if defined(__linux__)
#include <sched.h>
#endif
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "core/os/file_system.h"
#include "core/os/process.h"
#include "core/os/quit_request.h"

namespace zam::os {
namespace {

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<unsigned>::is_always_lock_free &&
                  std::atomic<bool>::is_always_lock_free,
              "the signal handlers need lock-free atomics");

// The console's state, shared with its handlers.
std::atomic<bool> cancelAsked{false};
std::atomic<unsigned> polls{0};
std::atomic<unsigned> pollsAtLastLook{0};
std::atomic<bool> runEnded{false};
std::atomic<bool> hintShown{false};
char hintText[512];
size_t hintLength = 0;

void writeAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    data += w;
    n -= static_cast<size_t>(w);
  }
}

// Ends the process from a signal handler: the run's named files go, then the signal is raised
// again with its default action so that the parent sees what ended the program (a shell shows
// 128 + its number). SIGQUIT would dump core by default; it ends with that status instead.
// Once the run's result has replaced its destination nothing of it can be undone: the program
// then ends with the status of success, which is what happened, so that 128 + a signal's
// number always means that the earlier destination is still there.
[[noreturn]] void stopNow(int sig) {
  removeRunFilesNow();
  if (resultInPlace()) ::_exit(0);
  if (sig != SIGQUIT) {
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(sig);
  }
  ::_exit(128 + sig);
}

void onInterrupt(int) {
  if (cancelAsked.exchange(true)) stopNow(SIGINT);
  int saved = errno;
  pollsAtLastLook.store(polls.load());
  ::alarm(1);
  errno = saved;
}

// A second after a Ctrl+C, and every second after that while poll points still come: the hint
// once no poll point came in the last second.
void onAlarm(int) {
  if (runEnded.load() || hintShown.load()) return;
  int saved = errno;
  unsigned now = polls.load();
  if (pollsAtLastLook.exchange(now) != now) {
    ::alarm(1);
  } else {
    hintShown.store(true);
    writeAll(STDERR_FILENO, hintText, hintLength);
  }
  errno = saved;
}

void onEnd(int sig) { stopNow(sig); }

void onQuitRequest(int sig) {
  if (!quit::ask()) stopNow(sig);
}

// Installs the handler unless the signal was ignored when the program started (nohup, a job
// started in the background by a shell without job control): an ignored signal stays ignored.
void handle(int sig, void (*handler)(int)) {
  struct sigaction old;
  if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sa.sa_flags = SA_RESTART;
  // One handler at a time: an ending never interrupts another handler half-way.
  sigemptyset(&sa.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM}) sigaddset(&sa.sa_mask, s);
  ::sigaction(sig, &sa, nullptr);
}

}  // namespace

void setUpConsole() {}

std::vector<std::string> programArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

bool stderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

bool isStandardOutput(const std::filesystem::path& path) {
  struct stat named, out;
  return ::stat(path.c_str(), &named) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 &&
         named.st_dev == out.st_dev && named.st_ino == out.st_ino;
}

void ignoreBrokenPipe() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = SIG_IGN;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGPIPE, &sa, nullptr);
}

void installConsoleInterrupts(const char* hint) {
  hintLength = std::min(std::strlen(hint), sizeof hintText);
  std::memcpy(hintText, hint, hintLength);
  handle(SIGALRM, onAlarm);
  handle(SIGINT, onInterrupt);
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) handle(sig, onEnd);
}

bool cancelRequested() { return cancelAsked.load(); }

void notePoll() { polls.fetch_add(1); }

void consoleRunEnded() {
  runEnded.store(true);
  ::alarm(0);
}

void installQuitRequests() {
  for (int sig : {SIGTERM, SIGHUP}) handle(sig, onQuitRequest);
}

unsigned availableProcessors() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return static_cast<unsigned>(CPU_COUNT(&set));
#endif
  long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<unsigned>(n) : 1u;
}

}  // namespace zam::os
