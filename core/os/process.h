#pragma once

// The operating system as the two programs meet it as processes: the console, the interrupt
// keys and the requests to end. A POSIX and a Windows implementation stand behind it, so that
// the command line and the window hold no system call of their own.
//
// Whatever ends the program at once first removes the files of the run that have a name
// (removeRunFilesNow of the file system), so that the earlier destination stays as it was and
// nothing of the run is left behind.
#include <filesystem>
#include <string>
#include <vector>

namespace zam::os {

// Console output in UTF-8 whatever the console's code page, and a console that takes the escape
// sequences of the progress bar (Windows; the code page is given back when the program ends).
// On Windows standard output and standard error also write their bytes as they are given, so a
// line ends in "\n" there as everywhere (the C run-time would make it "\r\n"). Nothing
// elsewhere, where the terminal takes the bytes as they are.
void setUpConsole();

// The program's arguments after its name, in UTF-8: on Windows from the wide command line (argv
// is in the ANSI code page there, which loses Japanese names), elsewhere argv as it is.
std::vector<std::string> programArguments(int argc, char** argv);

// The processors that this process may run on (its affinity where the system has one), at
// least 1.
unsigned availableProcessors();

// Whether standard error is a terminal (the console draws its progress bar there only then).
bool stderrIsTerminal();

// Whether `path`, its links followed, is the file that standard output writes to (the pipe, the
// terminal or the file behind /dev/stdout). Windows names standard output by no path: false.
bool isStandardOutput(const std::filesystem::path& path);

// Writing to a pipe whose reader has gone fails as any failed write does instead of ending the
// process (SIGPIPE ignored), so that the exit status says how the run ended.
void ignoreBrokenPipe();

// --- The console ---------------------------------------------------------------------------

// Installs the console's interrupt handling for the rest of the process's life:
// - the first Ctrl+C asks the run to cancel: cancelRequested() turns true and stays so, and the
//   run acts on it at its next poll point. When a second passes without a poll point (a source
//   may have none for a long time), `hint` (copied; a line of its own) goes to standard error,
//   once;
// - a second Ctrl+C, SIGTERM, SIGHUP and SIGQUIT end the process at once with the status
//   128 + the signal's number (SIGINT 130, SIGHUP 129, SIGQUIT 131, SIGTERM 143). SIGINT,
//   SIGHUP and SIGTERM are raised again with their default action, so a shell or a script's
//   caller sees what ended the program; SIGQUIT ends it with the status, without a core dump.
// On Windows Ctrl+C and Ctrl+Break ask for the cancel and a second one ends at once with 130;
// closing the console ends at once with 129, a logoff or a shutdown with 143.
void installConsoleInterrupts(const char* hint);
bool cancelRequested();
// The run reached a poll point. While poll points come, the hint is kept back.
void notePoll();
// The run has ended: no hint any more.
void consoleRunEnded();

// --- The window ----------------------------------------------------------------------------

// Installs the window's handling of the requests to end: SIGTERM and SIGHUP (on Windows the
// console's Ctrl+C, Ctrl+Break, close, logoff and shutdown events, when a console is attached)
// ask the program to quit as a close of its window would; a second one before that quit has been
// carried out ends the process at once as the console's do.
void installQuitRequests();
// True once for each request that came: the window then closes as its close box would.
bool takeQuitRequest();
// The window has closed: the request taken has been carried out.
void quitCarriedOut();

}  // namespace zam::os
