// The file system of POSIX systems (Linux first: unnamed temporary files through O_TMPFILE).
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "core/os/file_system.h"

namespace zam::os {
namespace {
namespace fs = std::filesystem;

Error errorOf(int code) { return Error{code, std::generic_category().message(code)}; }

// ---- The names that exist only while a run needs them ----
//
// Every file or folder that this file system creates under a name (a temporary file where
// O_TMPFILE is refused, the name a finished temporary file takes just before its rename, a
// private folder and its work file) is entered here for as long as the name exists, so that a
// signal handler can remove them all. The table is fixed and static: the handler neither
// allocates nor locks; it reads the entries' states and calls unlink() and rmdir(), both
// async-signal-safe.
constexpr int kNames = 64;
constexpr size_t kNameRoom = PATH_MAX;

enum NameState : int { kFree = 0, kFilling = 1, kLiveFile = 2, kLiveFolder = 3 };

// Constant-initialized (zero, in .bss): no start-up code writes the table, so a process that
// names no file never touches its pages, and a handler finds it ready from the first instant.
constinit std::atomic<int> gStates[kNames] = {};
constinit char gPaths[kNames][kNameRoom] = {};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the states");

// Enters a name that has just been created; -1 when the table is full or the name too long
// (the name is then removed by the normal ways only).
int enterName(const std::string& path, bool folder) {
  if (path.size() >= kNameRoom) return -1;
  for (int i = 0; i < kNames; ++i) {
    int expected = kFree;
    if (!gStates[i].compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(gPaths[i], path.c_str(), path.size() + 1);
    gStates[i].store(folder ? kLiveFolder : kLiveFile);
    return i;
  }
  return -1;
}

// Whether the latest run's result has replaced its destination (resultInPlace): its rename is
// under way while kPlacing, which only another thread can see (the renaming one holds the
// signals back meanwhile).
enum PlaceState : int { kNotPlaced = 0, kPlacing = 1, kPlaced = 2 };
constinit std::atomic<int> gPlaced = kNotPlaced;

void forgetName(int& index) {
  if (index >= 0) gStates[index].store(kFree);
  index = -1;
}

// Holds back every signal that can be caught while a name is created and entered, or removed
// and forgotten, so that a handler never sees a name that exists but is not entered, nor one
// entered that is already someone else's.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

void removeName(const std::string& path, int& index, bool folder) {
  SignalsHeld held;
  if (folder)
    ::rmdir(path.c_str());
  else
    ::unlink(path.c_str());
  forgetName(index);
}

// Six characters for an exclusive name: a run of the same process or of another one that
// takes the same name gets EEXIST and tries the next.
std::string nameSuffix() {
  static std::atomic<uint64_t> counter{0};
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t x = (static_cast<uint64_t>(::getpid()) << 40) ^ static_cast<uint64_t>(ts.tv_nsec) ^
               (static_cast<uint64_t>(ts.tv_sec) << 20) ^
               (counter.fetch_add(1) * 0x9E3779B97F4A7C15);
  // splitmix64's finaliser spreads the bits.
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EB;
  x ^= x >> 31;
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string out(6, 'A');
  for (char& c : out) {
    c = kChars[x % 62];
    x /= 62;
  }
  return out;
}

constexpr int kNameTries = 100;

size_t nameMax(const fs::path& folder) {
  long n = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return n > 0 ? static_cast<size_t>(n) : SIZE_MAX;  // no limit, or none known
}

// A hidden name in `folder` for a file that becomes `dest`: ".~<dest's name>.XXXXXX", or
// ".~zam.XXXXXX" where the folder cannot hold the longer one (or `shortName` asks for it).
fs::path hiddenName(const fs::path& folder, const fs::path& dest, bool shortName) {
  std::string name = ".~" + dest.filename().native() + "." + nameSuffix();
  if (shortName || name.size() > nameMax(folder)) name = ".~zam." + nameSuffix();
  return folder / name;
}

fs::path folderOf(const fs::path& path) {
  fs::path folder = path.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// An absolute name, so that a later change of the current folder cannot move what it names.
fs::path absoluteName(const fs::path& path) {
  std::error_code ec;
  fs::path out = fs::absolute(path, ec);
  return ec ? path : out;
}

// ---- Letting go of a file that no name reaches ----
//
// The system frees a file's blocks at its last close, and for a file of gigabytes that takes a
// good part of a second on ext4 and tmpfs alike (a third of a second for the 1.4 GB of Intel HEX
// that a cancelled run had written), which the process would spend after its cancel before the
// prompt or the window came back. A run's discarded file that large is therefore handed to a
// short-lived process of its own, which closes it, and with it frees the blocks, while this one
// goes on.

// From this much allocated space on, a file is let go by a process of its own; below it the
// close takes less than a fork does.
constexpr long long kLetGoAsideBytes = 64LL << 20;

// Closes every descriptor but `keep` (in the child, where only system calls may be made).
void closeAllBut(int keep) {
#ifdef SYS_close_range
  if ((keep == 0 || ::syscall(SYS_close_range, 0u, static_cast<unsigned>(keep - 1), 0u) == 0) &&
      ::syscall(SYS_close_range, static_cast<unsigned>(keep + 1), ~0u, 0u) == 0)
    return;
#endif
  long most = ::sysconf(_SC_OPEN_MAX);
  if (most < 0 || most > (1 << 20)) most = 1 << 20;
  for (int fd = 0; fd < most; ++fd)
    if (fd != keep) ::close(fd);
}

// Closes `fd`, a regular file whose name (if it had one) is gone. A large one is held by a
// grandchild process that closes every other descriptor it inherited (so that no pipe, terminal
// or display connection waits for it), then this one, and ends; this process waits only for the
// child between them, which ends at once, so that no process of its own is left unreaped. All
// signals are held back in the two new processes, which make system calls only. Where a fork
// fails the descriptor is closed here.
void letGo(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 0 ||
      static_cast<long long>(st.st_blocks) * 512 < kLetGoAsideBytes) {
    ::close(fd);
    return;
  }
  pid_t child;
  {
    SignalsHeld held;
    child = ::fork();
    if (child == 0) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
      const pid_t grandchild = ::_Fork();
#else
      const pid_t grandchild = ::fork();
#endif
      if (grandchild == 0) {
        closeAllBut(fd);
        ::close(fd);
      }
      ::_exit(0);
    }
  }
  ::close(fd);
  if (child > 0)
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// The operations on an open descriptor that every kind of file shares.
template <class Base>
class FdFile : public Base {
 public:
  explicit FdFile(int fd) : fd_(fd) {}
  ~FdFile() override { closeFd(); }
  FdFile(const FdFile&) = delete;
  FdFile& operator=(const FdFile&) = delete;

  int64_t read(void* data, size_t n) override {
    size_t done = 0;
    while (done < n) {
      ssize_t r = ::read(fd_, static_cast<char*>(data) + done, n - done);
      if (r < 0) {
        if (errno == EINTR) continue;
        fail(errno);
        return -1;
      }
      if (r == 0) break;
      done += static_cast<size_t>(r);
    }
    return static_cast<int64_t>(done);
  }

  bool write(const void* data, size_t n) override {
    size_t done = 0;
    while (done < n) {
      ssize_t w = ::write(fd_, static_cast<const char*>(data) + done, n - done);
      if (w < 0) {
        if (errno == EINTR) continue;
        return fail(errno);
      }
      done += static_cast<size_t>(w);
    }
    return true;
  }

  bool readAt(uint64_t offset, void* data, size_t n) override {
    size_t done = 0;
    while (done < n) {
      ssize_t r = ::pread(fd_, static_cast<char*>(data) + done, n - done,
                          static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        return fail(errno);
      }
      if (r == 0) return fail(EIO);  // shorter than the caller wrote it
      done += static_cast<size_t>(r);
    }
    return true;
  }

  bool writeAt(uint64_t offset, const void* data, size_t n) override {
    size_t done = 0;
    while (done < n) {
      ssize_t w = ::pwrite(fd_, static_cast<const char*>(data) + done, n - done,
                           static_cast<off_t>(offset + done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return fail(errno);
      }
      done += static_cast<size_t>(w);
    }
    return true;
  }

  bool sync() override {
    if (::fsync(fd_) == 0) return true;
    // Pipes, terminals and some devices cannot be synced; there is nothing to make durable.
    if (errno == EINVAL || errno == EROFS || errno == ENOTSUP) return true;
    return fail(errno);
  }

  const Error& error() const override { return error_; }

 protected:
  bool fail(int code) {
    if (!error_) error_ = errorOf(code);
    return false;
  }
  // Closes the descriptor of a file that is being discarded and that no name reaches any more.
  void letGoFd() {
    if (fd_ >= 0) letGo(fd_);
    fd_ = -1;
  }
  // Closes the descriptor; false (with the error kept) when the close reports a failure.
  bool closeFd() {
    if (fd_ < 0) return true;
    int r = ::close(fd_);
    fd_ = -1;
    return r == 0 || errno == EINTR || fail(errno);
  }
  int fd_;
  Error error_;
};

#ifdef O_TMPFILE
// Whether an unnamed file can be linked under a name later: linkat() reaches it through
// /proc/self/fd, which a system without /proc lacks.
bool linkable(int fd) {
  std::string proc = "/proc/self/fd/" + std::to_string(fd);
  struct stat a, b;
  return ::stat(proc.c_str(), &a) == 0 && ::fstat(fd, &b) == 0 && a.st_ino == b.st_ino &&
         a.st_dev == b.st_dev;
}

// O_TMPFILE is refused by file systems without it (and old kernels) with these codes.
bool tmpfileRefused(int code) { return code == EOPNOTSUPP || code == EINVAL || code == EISDIR; }
#endif

class PlainFile final : public FdFile<File> {
 public:
  using FdFile::FdFile;
};

// A work file: unnamed, or the only file of a private folder of the run.
class WorkFile final : public FdFile<File> {
 public:
  explicit WorkFile(int fd) : FdFile(fd) {}
  WorkFile(int fd, fs::path folder, int folderIndex, fs::path file, int fileIndex)
      : FdFile(fd),
        folder_(std::move(folder)),
        file_(std::move(file)),
        folderIndex_(folderIndex),
        fileIndex_(fileIndex) {}
  bool unnamed() const { return file_.empty(); }
  int descriptor() const { return fd_; }
  // Gives the descriptor away; the object is closed from then on.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  ~WorkFile() override {
    // The name first, so that nothing reaches the file once it is let go.
    if (!file_.empty()) removeName(file_.native(), fileIndex_, false);
    letGoFd();
    if (!folder_.empty()) removeName(folder_.native(), folderIndex_, true);
  }

 private:
  fs::path folder_, file_;
  int folderIndex_ = -1, fileIndex_ = -1;
};

class PosixTempFile final : public FdFile<TempFile> {
 public:
  // `name` is empty for an unnamed (O_TMPFILE) file.
  PosixTempFile(int fd, fs::path folder, fs::path name, int index)
      : FdFile(fd), folder_(std::move(folder)), name_(std::move(name)), index_(index) {}
  // A temporary file that was not placed goes: its name (if it has one) first, then its
  // descriptor (a placed one has closed its descriptor already).
  ~PosixTempFile() override {
    if (!name_.empty()) removeName(name_.native(), index_, false);
    letGoFd();
  }

  // An unnamed work file of the same file system becomes this file: it gets this file's mode
  // (the earlier destination's, or what the umask left of 0666), is cut to length, and is
  // linked under the destination's name by place() as this file would have been.
  bool adopt(std::unique_ptr<File>& work, uint64_t length) override {
#ifdef O_TMPFILE
    auto* other = dynamic_cast<WorkFile*>(work.get());
    if (fd_ < 0 || !name_.empty() || !other || !other->unnamed()) return false;
    const int fd = other->descriptor();
    struct stat own, theirs;
    if (::fstat(fd_, &own) != 0 || ::fstat(fd, &theirs) != 0 || own.st_dev != theirs.st_dev ||
        own.st_size != 0 || !linkable(fd))
      return false;
    // The mode first: a failed cut then leaves the work file's content whole.
    if (::fchmod(fd, own.st_mode & 07777) != 0 || ::ftruncate(fd, static_cast<off_t>(length)) != 0)
      return false;
    ::close(fd_);
    fd_ = other->release();
    work.reset();
    return true;
#else
    (void)work;
    (void)length;
    return false;
#endif
  }

  bool place(const fs::path& dest) override {
    if (fd_ < 0) return fail(EBADF);
    bool ok = sync();
    if (ok && name_.empty()) ok = giveName(dest);
    ok = closeFd() && ok;
    if (ok) {
      SignalsHeld held;
      gPlaced.store(kPlacing);
      if (::rename(name_.c_str(), dest.c_str()) == 0) {
        forgetName(index_);
        name_.clear();
        gPlaced.store(kPlaced);
      } else {
        ok = fail(errno);
        gPlaced.store(kNotPlaced);
      }
    }
    if (!ok) {
      if (!name_.empty()) removeName(name_.native(), index_, false);
      name_.clear();
      return false;
    }
    // The rename itself is made durable too; where the folder cannot be synced it stays as
    // durable as the system makes it.
    int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    return true;
  }

 private:
  // Links the unnamed file under a fresh hidden name beside dest, for the one rename over it.
  bool giveName(const fs::path& dest) {
    std::string proc = "/proc/self/fd/" + std::to_string(fd_);
    bool shortName = false;
    for (int i = 0; i < kNameTries; ++i) {
      fs::path name = hiddenName(folder_, dest, shortName);
      SignalsHeld held;
      if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        name_ = name;
        index_ = enterName(name.native(), false);
        return true;
      }
      if (errno == ENAMETOOLONG && !shortName) {
        shortName = true;
        continue;
      }
      if (errno != EEXIST) return fail(errno);
    }
    return fail(EEXIST);
  }

  fs::path folder_;
  fs::path name_;
  int index_ = -1;
};

class PosixFileSystem final : public FileSystem {
 public:
  std::unique_ptr<File> openRead(const fs::path& path, uint64_t& length, Error& err) override {
    length = 0;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      err = errorOf(errno);
      return nullptr;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      err = errorOf(errno);
      ::close(fd);
      return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
      err = errorOf(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
      ::close(fd);
      return nullptr;
    }
    length = static_cast<uint64_t>(st.st_size);
    return std::make_unique<PlainFile>(fd);
  }

  Node inspect(const fs::path& path, Error& err) override {
    Node node;
    node.target = resolved(path);
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
      node.kind = S_ISREG(st.st_mode)                           ? NodeKind::Regular
                  : S_ISDIR(st.st_mode)                         ? NodeKind::Directory
                  : S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) ? NodeKind::Stream
                                                                : NodeKind::Other;
      return node;
    }
    int code = errno;
    node.kind = NodeKind::Missing;
    // Missing is a name whose folder is there; a missing folder is an error of its own.
    struct stat folder;
    if (code == ENOENT && ::stat(folderOf(node.target).c_str(), &folder) == 0 &&
        S_ISDIR(folder.st_mode))
      return node;
    err = errorOf(code);
    return node;
  }

  size_t maxNameLength(const fs::path& folder) override { return nameMax(folder); }

  std::unique_ptr<TempFile> createTemp(const fs::path& dest, Error& err) override {
    fs::path target = absoluteName(dest);
    fs::path folder = folderOf(target);
    // An earlier file's mode is kept; a new file gets the mode that the umask leaves of 0666,
    // as the system gives it at the creation.
    struct stat st;
    bool earlier = ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    const mode_t createMode = earlier ? 0600 : 0666;
#ifdef O_TMPFILE
    // Opened for reading too: a run may read back a part it wrote before it writes it again.
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, createMode);
    if (fd >= 0 && linkable(fd)) {
      if (earlier) ::fchmod(fd, st.st_mode & 07777);
      return std::make_unique<PosixTempFile>(fd, folder, fs::path(), -1);
    }
    if (fd >= 0) {
      ::close(fd);
    } else if (!tmpfileRefused(errno)) {
      err = errorOf(errno);
      return nullptr;
    }
#endif
    bool shortName = false;
    for (int i = 0; i < kNameTries; ++i) {
      fs::path name = hiddenName(folder, target, shortName);
      SignalsHeld held;
      int named =
          ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
      if (named >= 0) {
        int index = enterName(name.native(), false);
        if (earlier) ::fchmod(named, st.st_mode & 07777);
        return std::make_unique<PosixTempFile>(named, folder, name, index);
      }
      if (errno == ENAMETOOLONG && !shortName) {
        shortName = true;
        continue;
      }
      if (errno != EEXIST) {
        err = errorOf(errno);
        return nullptr;
      }
    }
    err = errorOf(EEXIST);
    return nullptr;
  }

  std::unique_ptr<File> openStream(const fs::path& path, Error& err) override {
    int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      err = errorOf(errno);
      return nullptr;
    }
    // The name may have become another kind of file since it was inspected; only a device or
    // a pipe is written into without a temporary file.
    struct stat st;
    if (::fstat(fd, &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
      ::close(fd);
      err = errorOf(EINVAL);
      return nullptr;
    }
    return std::make_unique<PlainFile>(fd);
  }

  std::unique_ptr<File> openStandardOutput(Error& err) override { return standard(1, err); }
  std::unique_ptr<File> openStandardInput(Error& err) override { return standard(0, err); }

  std::unique_ptr<File> createWorkFile(const fs::path& where, Error& err) override {
    fs::path folder = absoluteName(where.empty() ? fs::path(".") : where);
#ifdef O_TMPFILE
    // Linkable (no O_EXCL), so that a work file that ends up holding the whole destination can
    // become it (TempFile::adopt) rather than be copied into it.
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return std::make_unique<WorkFile>(fd);
    if (!tmpfileRefused(errno)) {
      err = errorOf(errno);
      return nullptr;
    }
#endif
    SignalsHeld held;
    std::string pattern = (folder / ".~zam.XXXXXX").native();
    if (!::mkdtemp(pattern.data())) {
      err = errorOf(errno);
      return nullptr;
    }
    int folderIndex = enterName(pattern, true);
    fs::path file = fs::path(pattern) / "work";
    int named = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (named < 0) {
      err = errorOf(errno);
      ::rmdir(pattern.c_str());
      forgetName(folderIndex);
      return nullptr;
    }
    int fileIndex = enterName(file.native(), false);
    return std::make_unique<WorkFile>(named, fs::path(pattern), folderIndex, file, fileIndex);
  }

  fs::path tempFolder() override {
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? fs::path(dir) : fs::path("/tmp");
  }

 private:
  // A descriptor of the process, duplicated so that closing the file leaves it open.
  static std::unique_ptr<File> standard(int fd, Error& err) {
    int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (own < 0) {
      err = errorOf(errno);
      return nullptr;
    }
    return std::make_unique<PlainFile>(own);
  }

  // The name with the symbolic links of its last part followed, as far as they lead; a link
  // whose target is missing gives the target's name. The folders on the way stay as written:
  // the system follows their links when the name is used. A link of /proc that stands for an
  // open pipe or socket (its text "pipe:[N]", no path) leads nowhere further by name: the name
  // reached so far is kept, and the system follows it to what it stands for.
  static fs::path resolved(const fs::path& path) {
    fs::path name = path;
    for (int hops = 0; hops < 40; ++hops) {
      struct stat st;
      if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
      std::string target(PATH_MAX, '\0');
      ssize_t n = ::readlink(name.c_str(), target.data(), target.size());
      if (n <= 0 || static_cast<size_t>(n) >= target.size()) break;
      target.resize(static_cast<size_t>(n));
      fs::path next(target);
      if (!next.is_absolute() && ::stat(name.c_str(), &st) == 0 &&
          (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) &&
          ::lstat((name.parent_path() / next).c_str(), &st) != 0)
        break;
      name = next.is_absolute() ? next : name.parent_path() / next;
    }
    return name;
  }
};

}  // namespace

FileSystem& systemFileSystem() {
  static PosixFileSystem system;
  return system;
}

bool resultInPlace() noexcept {
  // A rename takes microseconds; a second is far more than it needs.
  for (int i = 0; i < 1000 && gPlaced.load() == kPlacing; ++i) {
    struct timespec ms = {0, 1000000};
    ::nanosleep(&ms, nullptr);
  }
  return gPlaced.load() == kPlaced;
}

void forgetResultInPlace() noexcept { gPlaced.store(kNotPlaced); }

void removeRunFilesNow() noexcept {
  // Files first: a private folder goes once its work file has gone.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < kNames; ++i) {
      int state = gStates[i].load();
      if (pass == 0 && state == kLiveFile) ::unlink(gPaths[i]);
      if (pass == 1 && state == kLiveFolder) ::rmdir(gPaths[i]);
    }
  }
}

}  // namespace zam::os
