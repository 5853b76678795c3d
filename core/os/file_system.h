#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

// The operating system under the file slots. Every system call that a run makes on files goes
// through this interface; a POSIX and a Windows implementation stand behind it, and the tests
// wrap it in a decorator that fails chosen calls as a broken disk would.
namespace zam::os {

// Why a call failed: the system's code (errno, or GetLastError on Windows) and its own words.
struct Error {
  int code = 0;
  std::string reason;  // UTF-8, as the system words it ("No space left on device")
  explicit operator bool() const { return code != 0; }
};

// An open file. Reads and writes go on after interruptions and partial transfers.
class File {
 public:
  virtual ~File() = default;  // closes it; a work file or an unplaced temporary file goes too
  // Up to n bytes from the current position: the count, 0 at the end, -1 on failure.
  virtual int64_t read(void* data, size_t n) = 0;
  // All n bytes at the current position, or false.
  virtual bool write(const void* data, size_t n) = 0;
  // Exactly n bytes at offset, without moving the current position, or false (a read that
  // would end past the end of the file fails).
  virtual bool readAt(uint64_t offset, void* data, size_t n) = 0;
  virtual bool writeAt(uint64_t offset, const void* data, size_t n) = 0;
  // Makes what was written durable; true where the file cannot be synced (a pipe, a device).
  virtual bool sync() = 0;
  // The first failure of this file; code 0 while none.
  virtual const Error& error() const = 0;
};

// The file that becomes a destination once it is complete.
class TempFile : public File {
 public:
  // Syncs and closes the file and puts it in place over dest with one rename. False leaves an
  // earlier dest as it was, and the temporary file is gone.
  virtual bool place(const std::filesystem::path& dest) = 0;
  // Takes the content of `work`, a work file of the run that already holds the finished
  // destination, cut to `length` bytes, in place of this file's own (which must still be empty),
  // so that the image is not copied; `work` is then empty. False where the system cannot (the
  // work file lies on another file system or has a name, or the cut fails): both files can then
  // be used as before.
  virtual bool adopt(std::unique_ptr<File>& work, uint64_t length) {
    (void)work;
    (void)length;
    return false;
  }
};

// What a name stands for once every symbolic link in it is followed.
enum class NodeKind { Missing, Regular, Directory, Stream, Other };  // Stream: char device, FIFO

struct Node {
  NodeKind kind = NodeKind::Missing;
  std::filesystem::path target;  // the name with its symbolic links resolved (itself if none)
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens a regular file for reading and gives its length.
  virtual std::unique_ptr<File> openRead(const std::filesystem::path& path, uint64_t& length,
                                         Error& err) = 0;
  // What `path` is; a name whose folder exists but which is not there is Missing.
  virtual Node inspect(const std::filesystem::path& path, Error& err) = 0;
  // The longest file name that `folder` can hold, in the system's units (bytes on POSIX,
  // UTF-16 code units on Windows).
  virtual size_t maxNameLength(const std::filesystem::path& folder) = 0;
  // A new, empty file in dest's folder that will become dest: created exclusively (never an
  // existing name, never through a link), unnamed until placed where the system allows. It gets
  // the mode of dest when dest is a regular file, else the mode a new file gets.
  virtual std::unique_ptr<TempFile> createTemp(const std::filesystem::path& dest, Error& err) = 0;
  // Opens an existing character device or FIFO for writing, without creating or truncating.
  virtual std::unique_ptr<File> openStream(const std::filesystem::path& path, Error& err) = 0;
  // The process's standard output and standard input as they are (a pipe, a terminal, a file a
  // shell opened, at the place it stands): written into and read from where they stand.
  virtual std::unique_ptr<File> openStandardOutput(Error& err) = 0;
  virtual std::unique_ptr<File> openStandardInput(Error& err) = 0;
  // A scratch file of the run in `folder`: a new file of its own, unnamed where the system allows
  // (else inside a private folder of the run); removed with the object, and by
  // removeRunFilesNow().
  virtual std::unique_ptr<File> createWorkFile(const std::filesystem::path& folder, Error& err) = 0;
  // The system's folder for temporary files (TMPDIR, else /tmp; GetTempPathW on Windows).
  virtual std::filesystem::path tempFolder() = 0;
  // Whether both names lead to one file (the same name spelled otherwise, a hard link, a link to
  // it); false when `b` is missing. The same check on every system (its file identity), so it
  // has one implementation for all of them unless a decorator wants to see it.
  virtual bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);
};

// The real system.
FileSystem& systemFileSystem();

// Removes every named file and folder that systemFileSystem() created for a run and has not yet
// removed or put in place. Async-signal-safe: a signal handler may call it.
void removeRunFilesNow() noexcept;

// Whether a temporary file of systemFileSystem() has replaced its destination since the latest
// forgetResultInPlace(), the start of a run: that run's result is then in place, and a program
// that ends at once from then on ends as that successful run would, not as a run undone.
// Async-signal-safe; a rename under way on another thread is waited for.
bool resultInPlace() noexcept;
void forgetResultInPlace() noexcept;

// Paths from and to the UTF-8 texts that the run state and the messages hold (on Windows a
// path is UTF-16 inside; a narrow string() there is the ANSI code page, which loses Japanese).
std::filesystem::path pathFromUtf8(const std::string& text);
std::string utf8(const std::filesystem::path& path);

}  // namespace zam::os
