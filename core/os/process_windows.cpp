// The process seam on Windows: the console's control handler runs on a thread of its own, which
// the system starts for each event; it only touches lock-free atomics and the file system's list
// of named run files (removeRunFilesNow, under that list's own lock), and ends the process with
// TerminateProcess, which runs no code of the main thread's.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/os/file_system.h"
#include "core/os/process.h"
#include "core/os/quit_request.h"

namespace zam::os {
namespace {

// The statuses of the POSIX build: 128 + SIGINT, SIGHUP (the console went away), SIGTERM.
constexpr UINT kInterrupted = 130;
constexpr UINT kConsoleClosed = 129;
constexpr UINT kTerminated = 143;

std::atomic<bool> cancelAsked{false};
std::atomic<unsigned> polls{0};
std::atomic<bool> runEnded{false};
char hintText[512];
size_t hintLength = 0;

UINT savedOutputCodePage = 0;

void restoreCodePage() {
  if (savedOutputCodePage != 0) SetConsoleOutputCP(savedOutputCodePage);
}

// Once the run's result has replaced its destination nothing of it can be undone: the program
// then ends with the status of success, which is what happened.
[[noreturn]] void stopNow(UINT status) {
  removeRunFilesNow();
  if (resultInPlace()) status = 0;
  restoreCodePage();
  TerminateProcess(GetCurrentProcess(), status);
  ExitProcess(status);
}

UINT statusFor(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      return kInterrupted;
    case CTRL_CLOSE_EVENT:
      return kConsoleClosed;
    default:
      return kTerminated;
  }
}

// Started by the first Ctrl+C: the hint once a second passes without a poll point.
DWORD WINAPI watchPolls(LPVOID) {
  unsigned seen = polls.load();
  for (;;) {
    Sleep(1000);
    if (runEnded.load()) return 0;
    unsigned now = polls.load();
    if (now == seen) break;
    seen = now;
  }
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), hintText, static_cast<DWORD>(hintLength), &written,
            nullptr);
  return 0;
}

BOOL WINAPI onConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) stopNow(statusFor(event));
  if (cancelAsked.exchange(true)) stopNow(kInterrupted);
  HANDLE watcher = CreateThread(nullptr, 0, watchPolls, nullptr, 0, nullptr);
  if (watcher) CloseHandle(watcher);
  return TRUE;
}

BOOL WINAPI onQuitEvent(DWORD event) {
  if (!quit::ask()) stopNow(statusFor(event));
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  // The system ends the process when this returns (a closed console waits five seconds at most):
  // meanwhile the window cancels its run and closes.
  for (int i = 0; i < 45 && quit::pending(); ++i) Sleep(100);
  removeRunFilesNow();
  return TRUE;
}

}  // namespace

void setUpConsole() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  UINT page = GetConsoleOutputCP();
  if (page != 0 && page != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
    savedOutputCodePage = page;
    std::atexit(restoreCodePage);
  }
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(err, &mode)) SetConsoleMode(err, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

std::vector<std::string> programArguments(int, char**) {
  std::vector<std::string> out;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return out;
  for (int i = 1; i < count; ++i) out.push_back(utf8(std::filesystem::path(wide[i])));
  LocalFree(wide);
  return out;
}

bool stderrIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) &&
         (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool isStandardOutput(const std::filesystem::path&) { return false; }

void ignoreBrokenPipe() {}  // a write to a closed pipe fails with an error here anyway

void installConsoleInterrupts(const char* hint) {
  hintLength = std::min(std::strlen(hint), sizeof hintText);
  std::memcpy(hintText, hint, hintLength);
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

bool cancelRequested() { return cancelAsked.load(); }

void notePoll() { polls.fetch_add(1); }

void consoleRunEnded() { runEnded.store(true); }

void installQuitRequests() { SetConsoleCtrlHandler(onQuitEvent, TRUE); }

unsigned availableProcessors() {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    unsigned n = 0;
    for (; process != 0; process &= process - 1) ++n;
    return n;
  }
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<unsigned>(info.dwNumberOfProcessors) : 1u;
}

}  // namespace zam::os
