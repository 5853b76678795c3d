/*
 * Gives tests scratch folders, whole-file reads and writes, and a way to run another program and
 * get its exit status. TempFolder gets its folder from makeFolder and removes it when destroyed;
 * readBytes builds on readFile. runProgram has two bodies, chosen at compile time: on Windows,
 * quoted builds the command line and inheritable the three standard handles for CreateProcessW;
 * elsewhere fork and execvp pass the arguments as they are. The current directory is state of the
 * whole process, so a TempFolder that entered its folder affects relative paths everywhere until
 * it is destroyed.
 */
#include "support/files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "core/os/file_system.h"

namespace zam::test {
namespace fs = std::filesystem;

fs::path makeFolder(const fs::path& parent, const std::string& prefix) {
#ifdef _WIN32
  // The temporary folder is the user's own on Windows; a new name is all it takes.
  std::random_device random;
  fs::path path;
  // create_directory returns false when the name already exists, so a collision draws another
  // number; other failures throw and end the loop.
  do {
    path = parent / (prefix + std::to_string(random()));
  } while (!fs::create_directory(path));
  return path;
#else
  // mkdtemp overwrites the six X's in place, so the pattern must be a writable string, and
  // afterwards it holds the real name.
  std::string pattern = (parent / (prefix + "XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed in " + parent.string());
  return pattern;
#endif
}

TempFolder::TempFolder(Current current) {
  path_ = makeFolder(fs::temp_directory_path(), "zamtest-");
  if (current == Current::Enter) {
    previous_ = fs::current_path();
    fs::current_path(path_);
  }
}

// Uses the error_code overloads because a destructor must not throw. The folder is left first,
// since Windows refuses to delete a current directory. The loop restores a subfolder's permissions
// before increment descends into it.
TempFolder::~TempFolder() {
  std::error_code ec;
  if (!previous_.empty()) fs::current_path(previous_, ec);
  // Give back write permission that a test may have taken away, so the folder can go.
  for (auto it = fs::recursive_directory_iterator(path_, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  // The iterator visits only what is inside, so the folder itself needs its own call.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

// Binary mode keeps "\n" from becoming "\r\n" on Windows; existing content is replaced.
void writeFile(const fs::path& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void writeFile(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as "", the same as an empty one.
std::string readFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<uint8_t> readBytes(const fs::path& p) {
  std::string s = readFile(p);
  return std::vector<uint8_t>(s.begin(), s.end());
}

// The standard fixes mt19937's output, so a seed gives the same bytes on any platform. The top
// byte of each 32-bit draw is taken: 0xAB123456 gives 0xAB.
std::vector<uint8_t> randomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(n);
  for (auto& b : out) b = static_cast<uint8_t>(rng() >> 24);
  return out;
}

std::vector<std::string> listFolder(const fs::path& p) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(p)) out.push_back(os::utf8(e.path().filename()));
  std::sort(out.begin(), out.end());
  return out;
}

std::string peerAbsence(const std::string& path, const char* name) {
#ifdef _WIN32
  (void)path;
  return std::string(name) + " is a Linux program: the Windows build's tests do not run it";
#else
  // CMake's find_program stores a value ending in NOTFOUND when its search fails.
  if (path.empty() || path.find("NOTFOUND") != std::string::npos)
    return std::string(name) + " not found";
  return "";
#endif
}

#ifdef _WIN32

namespace {

// One argument as the C run-time's parser (CommandLineToArgvW) reads it back.
std::wstring quoted(const std::wstring& arg) {
  // An empty argument must be quoted, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  for (size_t i = 0;; ++i) {
    // Backslashes are special only before a quote, so each run is counted until what follows it is
    // known.
    size_t backslashes = 0;
    while (i < arg.size() && arg[i] == L'\\') {
      ++i;
      ++backslashes;
    }
    if (i == arg.size()) {
      // The closing quote comes next, so the run is doubled: two trailing backslashes become four.
      out.append(backslashes * 2, L'\\');
      break;
    }
    if (arg[i] == L'"') {
      // Doubled, plus one to escape the quote itself: one backslash and a quote become three
      // backslashes and a quote.
      out.append(backslashes * 2 + 1, L'\\');
    } else {
      out.append(backslashes, L'\\');
    }
    out.push_back(arg[i]);
  }
  out.push_back(L'"');
  return out;
}

// A handle that the child inherits: the named file (created; a relative name is taken in the
// child's folder, as the child would), NUL, or a copy of ours.
HANDLE inheritable(const std::string& file, const fs::path& folder, DWORD access, DWORD disposition,
                   DWORD ours) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  // Zero for ours means there is no handle to copy, so an empty name then selects NUL. The
  // fallback below passes zero too, which ends the recursion after one step.
  if (!file.empty() || ours == 0) {
    std::wstring name =
        file.empty() ? std::wstring(L"NUL") : (folder / os::pathFromUtf8(file)).native();
    return CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  HANDLE copy = INVALID_HANDLE_VALUE;
  HANDLE mine = GetStdHandle(ours);
  if (mine == nullptr || mine == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), mine, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS))
    return inheritable("", {}, access, OPEN_EXISTING, 0);
  return copy;
}

}  // namespace

// The locale variables do not reach the program: on Windows its language is the user's display
// language, whatever the environment says.
int runProgram(const std::vector<std::string>& argv, const std::string& stdoutFile,
               const std::string& stderrFile, const fs::path& folder, const Locale&) {
  if (argv.empty()) return -1;
  std::wstring program = os::pathFromUtf8(argv[0]).native();
  // A program named with a folder is taken from there (a forward-slash name too, which a
  // cross build gives); a bare name is looked up on the PATH.
  std::wstring application;
  if (program.find_first_of(L"/\\") != std::wstring::npos) {
    // With no buffer the call returns the size including the terminating null; the second call
    // returns the length without it, hence the second resize.
    DWORD n = GetFullPathNameW(program.c_str(), 0, nullptr, nullptr);
    application.resize(n);
    n = GetFullPathNameW(program.c_str(), n, application.data(), nullptr);
    application.resize(n);
  }
  std::wstring line;
  for (const std::string& arg : argv) {
    if (!line.empty()) line += L' ';
    line += quoted(os::pathFromUtf8(arg).native());
  }
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = inheritable("", {}, GENERIC_READ, OPEN_EXISTING, 0);
  si.hStdOutput = inheritable(stdoutFile, folder, GENERIC_WRITE, CREATE_ALWAYS, STD_OUTPUT_HANDLE);
  si.hStdError = inheritable(stderrFile, folder, GENERIC_WRITE, CREATE_ALWAYS, STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into the command line, so it gets the string's own buffer.
  BOOL started = CreateProcessW(application.empty() ? nullptr : application.c_str(), line.data(),
                                nullptr, nullptr, TRUE, 0, nullptr,
                                folder.empty() ? nullptr : folder.c_str(), &si, &pi);
  // The child has its own copies by now; ours are closed whether or not it started.
  for (HANDLE h : {si.hStdInput, si.hStdOutput, si.hStdError})
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  if (!started) return -1;
  CloseHandle(pi.hThread);
  DWORD status = 0;
  bool waited = WaitForSingleObject(pi.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                GetExitCodeProcess(pi.hProcess, &status);
  CloseHandle(pi.hProcess);
  return waited ? static_cast<int>(status) : -1;
}

#else

int runProgram(const std::vector<std::string>& argv, const std::string& stdoutFile,
               const std::string& stderrFile, const fs::path& folder, const Locale& locale) {
  pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    auto redirect = [](const std::string& file, int fd) {
      if (file.empty()) return;
      int f = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (f >= 0) {
        ::dup2(f, fd);
        ::close(f);
      }
    };
    // Comes before the redirections, so that relative output names are taken in the new folder.
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(127);
    redirect(stdoutFile, 1);
    redirect(stderrFile, 2);
    // Cleared before the given ones are set, so nothing of the caller's locale shows through.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) ::unsetenv(name);
    for (const auto& [name, value] : locale) ::setenv(name.c_str(), value.c_str(), 1);
    // With an empty standard input the program cannot wait for the terminal.
    int devnull = ::open("/dev/null", O_RDONLY);
    if (devnull >= 0) ::dup2(devnull, 0);
    // The pointers refer to argv's strings, which stay alive until execvp replaces the process;
    // execvp needs the closing null.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) < 0) return -1;
  // Follows the shell's convention: a program killed by signal 9 gives 137, and 127 means that the
  // folder or the program could not be used.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

#endif

// "a\nb" and "a\nb\n" both give "zam: a\nzam: b\n"; an empty text gives "", and an empty line in
// the middle still gets its prefix.
std::string zamErrorLines(const std::string& lines) {
  std::string out;
  size_t from = 0;
  while (from < lines.size()) {
    const size_t end = lines.find('\n', from);
    out += "zam: " + lines.substr(from, end == std::string::npos ? end : end - from) + "\n";
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return out;
}

}  // namespace zam::test
