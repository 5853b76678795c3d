// The file system seam on Windows: wide names through CreateFileW, a destination put in place
// with one MoveFileExW, work files that the system removes when they are closed.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "core/os/file_system.h"

namespace zam::os {
namespace fs = std::filesystem;

namespace {

// The longest file name that NTFS, exFAT, FAT32 (long names) and ReFS hold, in UTF-16 units.
constexpr size_t kMaxNameLength = 255;
// ReadFile and WriteFile take at most a DWORD; larger transfers go in steps of this.
constexpr size_t kMaxTransfer = size_t{1} << 30;

std::string toUtf8(const wchar_t* text, size_t n) {
  if (n == 0) return {};
  int size =
      WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), out.data(), size, nullptr, nullptr);
  return out;
}

// The system's words for an error code, in the user's language, as UTF-8 without the line end
// and the final full stop (as strerror words it on POSIX).
std::string reasonOf(DWORD code) {
  wchar_t buf[512];
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, 0, buf, static_cast<DWORD>(std::size(buf)), nullptr);
  while (n > 0 && (buf[n - 1] == L'\r' || buf[n - 1] == L'\n' || buf[n - 1] == L' ')) --n;
  if (n > 0 && buf[n - 1] == L'.') --n;
  if (n == 0) return "error " + std::to_string(code);
  return toUtf8(buf, n);
}

Error errorOf(DWORD code) {
  if (code == ERROR_SUCCESS) code = ERROR_GEN_FAILURE;  // a failure always carries a code
  return Error{static_cast<int>(code), reasonOf(code)};
}

Error lastError() { return errorOf(GetLastError()); }

bool startsWith(const std::wstring& s, const wchar_t* prefix) {
  return s.compare(0, std::wcslen(prefix), prefix) == 0;
}

bool startsWithNoCase(const std::wstring& s, const wchar_t* prefix) {
  size_t n = std::wcslen(prefix);
  return s.size() >= n && CompareStringOrdinal(s.c_str(), static_cast<int>(n), prefix,
                                               static_cast<int>(n), TRUE) == CSTR_EQUAL;
}

// A name in the system's device namespace: NUL, CON, COM1, \\.\pipe\...
bool isDeviceName(const std::wstring& name) { return startsWith(name, L"\\\\.\\"); }

// What CreateFileW is given for a path: the full path in the \\?\ form, which lifts the limit of
// MAX_PATH and is taken literally. The full path is the system's own reading of the name
// (GetFullPathNameW: separators, "." and "..", and the device names NUL, CON, COM1... which it
// turns into \\.\NUL and so on; those stay in the device namespace).
std::wstring systemName(const fs::path& path) {
  const std::wstring& in = path.native();
  if (in.empty() || startsWith(in, L"\\\\?\\") || isDeviceName(in)) return in;
  DWORD n = GetFullPathNameW(in.c_str(), 0, nullptr, nullptr);
  if (n == 0) return in;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(in.c_str(), n, full.data(), nullptr);
  if (n == 0 || n >= full.size()) return in;
  full.resize(n);
  if (isDeviceName(full)) return full;
  if (startsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// The ordinary spelling of a \\?\ name, for the paths this gives back.
fs::path plainPath(const std::wstring& name) {
  if (startsWithNoCase(name, L"\\\\?\\UNC\\")) return fs::path(L"\\\\" + name.substr(8));
  if (startsWith(name, L"\\\\?\\")) return fs::path(name.substr(4));
  return fs::path(name);
}

// A name part that no other run is likely to pick at the same moment; creating the file
// exclusively (CREATE_NEW) is what makes the name safe, this only avoids retries.
std::wstring uniquePart() {
  static std::atomic<uint64_t> counter{0};
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  uint64_t x = static_cast<uint64_t>(now.QuadPart) ^ (uint64_t{GetCurrentProcessId()} << 32) ^
               (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  // splitmix64's finaliser spreads the bits over the six characters taken below.
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  constexpr wchar_t kChars[] = L"0123456789abcdefghijklmnopqrstuv";
  std::wstring out(6, L'0');
  for (wchar_t& c : out) {
    c = kChars[x & 31];
    x >>= 5;
  }
  return out;
}

// The named temporary destination files not yet put in place or removed, for
// removeRunFilesNow(). A console control handler runs on a thread of its own, so a lock keeps
// the list whole; the files are opened with FILE_SHARE_DELETE, so the handler's DeleteFileW
// works while the run still holds them open.
class RunFiles {
 public:
  void add(const std::wstring& name) {
    std::lock_guard<std::mutex> hold(lock_);
    names_.push_back(name);
  }
  void remove(const std::wstring& name) {
    std::lock_guard<std::mutex> hold(lock_);
    for (size_t i = 0; i < names_.size(); ++i) {
      if (names_[i] == name) {
        names_.erase(names_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
    }
  }
  // Puts `from` in place over `to` unless removeAll() has already taken it, in one step with
  // respect to removeAll().
  bool move(const std::wstring& from, const std::wstring& to, DWORD& failure) {
    std::lock_guard<std::mutex> hold(lock_);
    bool listed = false;
    for (size_t i = 0; i < names_.size() && !listed; ++i) listed = names_[i] == from;
    if (!listed) {
      failure = ERROR_FILE_NOT_FOUND;  // removed by removeRunFilesNow()
      return false;
    }
    if (!MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      failure = GetLastError();
      return false;
    }
    for (size_t i = 0; i < names_.size(); ++i) {
      if (names_[i] == from) {
        names_.erase(names_.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    }
    placed_.store(true);
    return true;
  }
  // Whether a move has put a result in place since forgetPlaced(); a move under way is waited
  // for.
  bool placed() noexcept {
    std::lock_guard<std::mutex> hold(lock_);
    return placed_.load();
  }
  void forgetPlaced() noexcept { placed_.store(false); }
  void removeAll() noexcept {
    std::lock_guard<std::mutex> hold(lock_);
    for (const std::wstring& name : names_) DeleteFileW(name.c_str());
    names_.clear();
  }

 private:
  std::mutex lock_;
  std::vector<std::wstring> names_;
  std::atomic<bool> placed_{false};
};

RunFiles& runFiles() {
  static RunFiles files;
  return files;
}

// An open handle with the transfers of the seam. Files on a disk are read and written at a
// position of their own (an OVERLAPPED offset on a synchronous handle), so readAt() and
// writeAt() leave the current position alone; streams (the console, NUL, pipes) have none.
template <class Base>
class HandleFile : public Base {
 public:
  HandleFile(HANDLE handle, bool disk) : handle_(handle), disk_(disk) {}
  ~HandleFile() override { closeHandle(); }
  HandleFile(const HandleFile&) = delete;
  HandleFile& operator=(const HandleFile&) = delete;

  int64_t read(void* data, size_t n) override {
    size_t done = 0;
    while (done < n) {
      DWORD got = 0;
      if (!transfer(false, static_cast<char*>(data) + done, n - done, disk_, pos_, got)) {
        DWORD e = GetLastError();
        if (e == ERROR_HANDLE_EOF || e == ERROR_BROKEN_PIPE) break;  // the end of the data
        fail(e);
        return -1;
      }
      if (got == 0) break;
      done += got;
      pos_ += got;
    }
    return static_cast<int64_t>(done);
  }

  bool write(const void* data, size_t n) override {
    if (!writeFrom(static_cast<const char*>(data), n, disk_, pos_)) return false;
    pos_ += n;
    return true;
  }

  bool readAt(uint64_t offset, void* data, size_t n) override {
    if (!disk_) return fail(ERROR_NOT_SUPPORTED);
    size_t done = 0;
    while (done < n) {
      DWORD got = 0;
      if (!transfer(false, static_cast<char*>(data) + done, n - done, true, offset + done, got))
        return fail(GetLastError());
      if (got == 0) return fail(ERROR_HANDLE_EOF);
      done += got;
    }
    return true;
  }

  bool writeAt(uint64_t offset, const void* data, size_t n) override {
    if (!disk_) return fail(ERROR_NOT_SUPPORTED);
    return writeFrom(static_cast<const char*>(data), n, true, offset);
  }

  bool sync() override {
    if (!disk_ || handle_ == INVALID_HANDLE_VALUE) return true;
    if (FlushFileBuffers(handle_)) return true;
    return fail(GetLastError());
  }

  const Error& error() const override { return error_; }

 protected:
  // Keeps the first failure; always false.
  bool fail(DWORD code) {
    if (!error_) error_ = errorOf(code);
    return false;
  }

  // Closes the handle; false (and the failure kept) when the system reports an error.
  bool closeHandle() {
    if (handle_ == INVALID_HANDLE_VALUE) return true;
    bool ok = CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return ok || fail(GetLastError());
  }

 private:
  // One ReadFile or WriteFile of at most kMaxTransfer bytes, at `offset` when positioned.
  bool transfer(bool writing, char* data, size_t n, bool positioned, uint64_t offset,
                DWORD& moved) {
    if (handle_ == INVALID_HANDLE_VALUE) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    DWORD want = static_cast<DWORD>(n < kMaxTransfer ? n : kMaxTransfer);
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    OVERLAPPED* where = positioned ? &at : nullptr;
    return writing ? WriteFile(handle_, data, want, &moved, where) != 0
                   : ReadFile(handle_, data, want, &moved, where) != 0;
  }

  bool writeFrom(const char* data, size_t n, bool positioned, uint64_t offset) {
    if (error_) return false;
    size_t done = 0;
    while (done < n) {
      DWORD put = 0;
      if (!transfer(true, const_cast<char*>(data) + done, n - done, positioned, offset + done, put))
        return fail(GetLastError());
      if (put == 0) return fail(ERROR_WRITE_FAULT);
      done += put;
    }
    return true;
  }

  HANDLE handle_;
  bool disk_;
  uint64_t pos_ = 0;
  Error error_;
};

using PlainFile = HandleFile<File>;

// A new file beside the destination, under a name of its own until place() renames it over the
// destination.
class WindowsTempFile : public HandleFile<TempFile> {
 public:
  WindowsTempFile(HANDLE handle, std::wstring name)
      : HandleFile<TempFile>(handle, true), name_(std::move(name)) {
    runFiles().add(name_);
  }
  ~WindowsTempFile() override { discard(); }

  bool place(const fs::path& dest) override {
    if (done_) return fail(ERROR_INVALID_HANDLE);
    bool ok = !error() && sync();
    ok = closeHandle() && ok;
    DWORD failure = ERROR_SUCCESS;
    if (ok && !runFiles().move(name_, systemName(dest), failure)) ok = fail(failure);
    if (!ok) {
      discard();
      return false;
    }
    done_ = true;
    return true;
  }

 private:
  void discard() {
    if (done_) return;
    closeHandle();
    DeleteFileW(name_.c_str());
    runFiles().remove(name_);
    done_ = true;
  }

  std::wstring name_;
  bool done_ = false;
};

// The kind of an open handle: Stream for the console, NUL and pipes.
NodeKind kindOf(HANDLE h) {
  switch (GetFileType(h)) {
    case FILE_TYPE_CHAR:
    case FILE_TYPE_PIPE:
      return NodeKind::Stream;
    case FILE_TYPE_DISK: {
      BY_HANDLE_FILE_INFORMATION info;
      if (!GetFileInformationByHandle(h, &info)) return NodeKind::Other;
      return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? NodeKind::Directory
                                                                : NodeKind::Regular;
    }
    default:
      return NodeKind::Other;
  }
}

// The name of an open file with every link and junction on its way resolved.
bool finalName(HANDLE h, std::wstring& out) {
  DWORD n = GetFinalPathNameByHandleW(h, nullptr, 0, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n == 0) return false;
  out.assign(n, L'\0');
  n = GetFinalPathNameByHandleW(h, out.data(), n, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n == 0 || n >= out.size()) return false;
  out.resize(n);
  return true;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class WindowsFileSystem : public FileSystem {
 public:
  std::unique_ptr<File> openRead(const fs::path& path, uint64_t& length, Error& err) override {
    err = {};
    length = 0;
    // Others may go on reading and writing the source, as on POSIX.
    HANDLE h = CreateFileW(systemName(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      err = lastError();
      return nullptr;
    }
    LARGE_INTEGER size;
    if (kindOf(h) != NodeKind::Regular) {
      err = errorOf(ERROR_NOT_SUPPORTED);  // a device or a pipe is no source file
    } else if (!GetFileSizeEx(h, &size)) {
      err = lastError();
    }
    if (err) {
      CloseHandle(h);
      return nullptr;
    }
    length = static_cast<uint64_t>(size.QuadPart);
    return std::make_unique<PlainFile>(h, true);
  }

  Node inspect(const fs::path& path, Error& err) override {
    err = {};
    Node node;
    node.target = path;
    std::wstring name = systemName(path);
    if (isDeviceName(name)) {
      // Opening a pipe would connect to it and take the place of the real writer.
      if (startsWithNoCase(name, L"\\\\.\\pipe\\")) {
        node.kind = NodeKind::Stream;
        return node;
      }
      // A device opens with no access for its kind; the console wants a direction.
      HANDLE h = CreateFileW(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
      if (h == INVALID_HANDLE_VALUE)
        h = CreateFileW(name.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
      if (h == INVALID_HANDLE_VALUE) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND) err = lastError();
        return node;
      }
      NodeKind kind = kindOf(h);
      CloseHandle(h);
      // A disk in the device namespace (\\.\C:, \\.\PhysicalDrive0) is nothing to write to.
      node.kind = kind == NodeKind::Stream ? NodeKind::Stream : NodeKind::Other;
      return node;
    }
    // FILE_READ_ATTRIBUTES conflicts with no sharing mode; FILE_FLAG_BACKUP_SEMANTICS opens a
    // folder too. Links and junctions are followed.
    HANDLE h = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      // Not there in a folder that is: Missing. A missing folder or a bad name is an error.
      if (GetLastError() != ERROR_FILE_NOT_FOUND) err = lastError();
      return node;
    }
    node.kind = kindOf(h);
    std::wstring final;
    if (finalName(h, final) &&
        CompareStringOrdinal(final.c_str(), static_cast<int>(final.size()), name.c_str(),
                             static_cast<int>(name.size()), TRUE) != CSTR_EQUAL)
      node.target = plainPath(final);
    CloseHandle(h);
    return node;
  }

  size_t maxNameLength(const fs::path&) override { return kMaxNameLength; }

  std::unique_ptr<TempFile> createTemp(const fs::path& dest, Error& err) override {
    err = {};
    std::wstring destName = systemName(dest);
    fs::path destPath(destName);
    fs::path folder = destPath.parent_path();
    std::wstring base = destPath.filename().native();
    // Named for the destination where the name leaves room for it, like the POSIX one.
    std::wstring stem = L".~" + base + L".";
    if (base.empty() || stem.size() + 6 > kMaxNameLength) stem = L".~zam.";
    // The destination's hidden, system and index attributes carry over to its replacement; a
    // read-only destination is not replaced (MoveFileExW refuses it), as Windows means it.
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    DWORD old = GetFileAttributesW(destName.c_str());
    if (old != INVALID_FILE_ATTRIBUTES && !(old & FILE_ATTRIBUTE_DIRECTORY)) {
      DWORD kept = old & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
      if (kept) attributes = kept;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::wstring name = (folder / (stem + uniquePart())).native();
      // CREATE_NEW never opens an existing name, a link included. FILE_SHARE_DELETE lets
      // removeRunFilesNow() delete it while it is open.
      HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                             FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW, attributes,
                             nullptr);
      if (h != INVALID_HANDLE_VALUE) return std::make_unique<WindowsTempFile>(h, std::move(name));
      DWORD e = GetLastError();
      if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) {
        err = errorOf(e);
        return nullptr;
      }
    }
    err = errorOf(ERROR_FILE_EXISTS);
    return nullptr;
  }

  std::unique_ptr<File> openStream(const fs::path& path, Error& err) override {
    err = {};
    // OPEN_EXISTING neither creates nor truncates.
    HANDLE h = CreateFileW(systemName(path).c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      err = lastError();
      return nullptr;
    }
    if (kindOf(h) != NodeKind::Stream) {
      CloseHandle(h);
      err = errorOf(ERROR_NOT_SUPPORTED);
      return nullptr;
    }
    return std::make_unique<PlainFile>(h, false);
  }

  std::unique_ptr<File> openStandardOutput(Error& err) override {
    return standard(STD_OUTPUT_HANDLE, err);
  }
  std::unique_ptr<File> openStandardInput(Error& err) override {
    return standard(STD_INPUT_HANDLE, err);
  }

  std::unique_ptr<File> createWorkFile(const fs::path& folder, Error& err) override {
    err = {};
    fs::path where(systemName(folder.empty() ? fs::path(L".") : folder));
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::wstring name = (where / (L"~zam-" + uniquePart() + L".tmp")).native();
      // The system removes the file when its last handle goes, also when the process dies, so
      // it needs no entry for removeRunFilesNow(). No sharing: nobody else opens it.
      HANDLE h =
          CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
      if (h != INVALID_HANDLE_VALUE) return std::make_unique<PlainFile>(h, true);
      DWORD e = GetLastError();
      if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) {
        err = errorOf(e);
        return nullptr;
      }
    }
    err = errorOf(ERROR_FILE_EXISTS);
    return nullptr;
  }

  // A standard handle of the process, duplicated so that closing the file leaves it open; used
  // at its own position, as a stream.
  static std::unique_ptr<File> standard(DWORD which, Error& err) {
    err = {};
    HANDLE own = INVALID_HANDLE_VALUE;
    HANDLE h = GetStdHandle(which);
    if (h == nullptr || h == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &own, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
      err = h == nullptr ? errorOf(ERROR_INVALID_HANDLE) : lastError();
      return nullptr;
    }
    return std::make_unique<PlainFile>(own, false);
  }

  fs::path tempFolder() override {
    wchar_t buf[MAX_PATH + 2];
    DWORD n = GetTempPathW(static_cast<DWORD>(std::size(buf)), buf);
    if (n == 0 || n >= std::size(buf)) return fs::path(L".");
    fs::path p(std::wstring(buf, n));
    if (p.has_relative_path() && !p.has_filename()) p = p.parent_path();
    return p;
  }
};

}  // namespace

FileSystem& systemFileSystem() {
  static WindowsFileSystem system;
  return system;
}

void removeRunFilesNow() noexcept { runFiles().removeAll(); }

bool resultInPlace() noexcept { return runFiles().placed(); }

void forgetResultInPlace() noexcept { runFiles().forgetPlaced(); }

}  // namespace zam::os
