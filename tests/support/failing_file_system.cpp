/*
 * Wraps another file system so that tests can make chosen file operations fail. Each opening
 * method notes its call, asks the wrapped file system for the file and puts a decorator with a
 * role around it; the role decides which faults apply. Reads, writes and syncs then go through the
 * decorator, which either makes up an error or forwards to the real file. Sequential positions
 * belong to one open file, while the counters behind the n-th call faults sit in the file system
 * and run on across its files.
 */
#include "support/failing_file_system.h"

#include <cerrno>
#include <system_error>

namespace zam::test {

std::string reasonOf(int code) { return std::generic_category().message(code); }

namespace {

os::Error errorOf(int code) { return os::Error{code, reasonOf(code)}; }

// Set by the method that opens the file: standard input counts as a source, a stream or standard
// output as a destination.
enum class Role { Source, Dest, Work };

}  // namespace

// One file of the real file system behind the faults that concern its role.
class FailingFile : public os::TempFile {
 public:
  FailingFile(FailingFileSystem& owner, Role role, std::unique_ptr<os::File> file,
              os::TempFile* temp)
      : owner_(owner), role_(role), file_(std::move(file)), temp_(temp) {}

  // A read that would cross the fault position is cut short, and the next one fails. With readAt
  // 10 and requests of 8 bytes, the calls return 8, then 2, then -1.
  int64_t read(void* data, size_t n) override {
    const int64_t at = owner_.faults.readAt;
    if (role_ == Role::Source && at >= 0) {
      uint64_t stop = static_cast<uint64_t>(at);
      if (position_ >= stop) {
        fail(EIO);
        return -1;
      }
      if (stop - position_ < n) n = static_cast<size_t>(stop - position_);
    }
    int64_t r = file_->read(data, n);
    if (r > 0) position_ += static_cast<uint64_t>(r);
    return r;
  }

  bool write(const void* data, size_t n) override {
    const int64_t at = owner_.faults.writeAt;
    // A write ending exactly at the limit still passes, so position_ never exceeds it and the
    // subtraction below cannot wrap. With writeAt 10, position 8 and n 4, two bytes are written
    // before the failure.
    if (role_ == Role::Dest && at >= 0 && position_ + n > static_cast<uint64_t>(at)) {
      size_t part = static_cast<size_t>(static_cast<uint64_t>(at) - position_);
      file_->write(data, part);
      position_ += part;
      return fail(ENOSPC);
    }
    if (!file_->write(data, n)) return false;
    position_ += n;
    return true;
  }

  bool readAt(uint64_t offset, void* data, size_t n) override {
    // The role is tested first, so only calls on that role advance the counter. It starts at 0 and
    // so does not match the default of -1; a fault of 1 lets the first call pass and fails the
    // second.
    if (role_ == Role::Work && owner_.workReads_++ == owner_.faults.workRead) return fail(EIO);
    if (role_ == Role::Dest && owner_.destReadBacks_++ == owner_.faults.destReadBack)
      return fail(EIO);
    return file_->readAt(offset, data, n);
  }

  bool writeAt(uint64_t offset, const void* data, size_t n) override {
    if (role_ == Role::Work && owner_.workWrites_++ == owner_.faults.workWrite) return fail(ENOSPC);
    if (role_ == Role::Dest && owner_.destRewrites_++ == owner_.faults.destRewrite)
      return fail(ENOSPC);
    return file_->writeAt(offset, data, n);
  }

  // The real temporary file takes the real work file inside the decorator, where allowed.
  bool adopt(std::unique_ptr<os::File>& work, uint64_t length) override {
    // The real file system knows only its own files, so the work file is unwrapped first. On
    // refusal the caller keeps its work file, and no error is recorded here.
    auto* other = dynamic_cast<FailingFile*>(work.get());
    if (!owner_.faults.adopt || !temp_ || !other || other->role_ != Role::Work) return false;
    if (!temp_->adopt(other->file_, length)) return false;
    work.reset();
    return true;
  }

  bool sync() override {
    if (role_ == Role::Dest && owner_.faults.sync) return fail(EIO);
    return file_->sync();
  }

  // A made-up error takes precedence over the real file's. It also keeps this usable after a
  // failed place(), when file_ is null.
  const os::Error& error() const override { return error_ ? error_ : file_->error(); }

  bool place(const std::filesystem::path& dest) override {
    if (!temp_) return fail(EBADF);
    if (owner_.faults.place) {
      // The finished file is dropped unplaced, as after a failed rename.
      file_.reset();
      // temp_ pointed into the file just destroyed; clearing it makes a second place() fail
      // instead of using a dangling pointer.
      temp_ = nullptr;
      return fail(EACCES);
    }
    return temp_->place(dest);
  }

 private:
  // Keeps the first made-up error, and returns false so that callers can fail in one statement.
  bool fail(int code) {
    if (!error_) error_ = errorOf(code);
    return false;
  }

  // Faults are looked up here at each call, so a test may change them while a file is open; the
  // file system must outlive its files.
  FailingFileSystem& owner_;
  Role role_;
  std::unique_ptr<os::File> file_;
  os::TempFile* temp_;  // file_ as a temporary file, else null
  uint64_t position_ = 0;
  os::Error error_;
};

int FailingFileSystem::count(const std::string& kind) const {
  int n = 0;
  // The added space stops a kind from matching a longer name; the equality catches calls noted
  // without a path, such as "tempFolder".
  for (const auto& c : calls) n += c.compare(0, kind.size() + 1, kind + " ") == 0 || c == kind;
  return n;
}

std::unique_ptr<os::File> FailingFileSystem::openRead(const std::filesystem::path& path,
                                                      uint64_t& length, os::Error& err) {
  calls.push_back("openRead " + os::utf8(path));
  auto file = real_.openRead(path, length, err);
  if (!file) return nullptr;
  return std::make_unique<FailingFile>(*this, Role::Source, std::move(file), nullptr);
}

os::Node FailingFileSystem::inspect(const std::filesystem::path& path, os::Error& err) {
  calls.push_back("inspect " + os::utf8(path));
  return real_.inspect(path, err);
}

size_t FailingFileSystem::maxNameLength(const std::filesystem::path& folder) {
  calls.push_back("maxNameLength " + os::utf8(folder));
  return real_.maxNameLength(folder);
}

std::unique_ptr<os::TempFile> FailingFileSystem::createTemp(const std::filesystem::path& dest,
                                                            os::Error& err) {
  calls.push_back("createTemp " + os::utf8(dest));
  auto temp = real_.createTemp(dest, err);
  if (!temp) return nullptr;
  // Taken before the move empties temp; the decorator owns the file and uses this second pointer
  // for place() and adopt().
  os::TempFile* raw = temp.get();
  return std::make_unique<FailingFile>(*this, Role::Dest, std::move(temp), raw);
}

std::unique_ptr<os::File> FailingFileSystem::openStream(const std::filesystem::path& path,
                                                        os::Error& err) {
  calls.push_back("openStream " + os::utf8(path));
  auto file = real_.openStream(path, err);
  if (!file) return nullptr;
  return std::make_unique<FailingFile>(*this, Role::Dest, std::move(file), nullptr);
}

std::unique_ptr<os::File> FailingFileSystem::openStandardOutput(os::Error& err) {
  calls.push_back("openStandardOutput");
  auto file = real_.openStandardOutput(err);
  if (!file) return nullptr;
  return std::make_unique<FailingFile>(*this, Role::Dest, std::move(file), nullptr);
}

std::unique_ptr<os::File> FailingFileSystem::openStandardInput(os::Error& err) {
  calls.push_back("openStandardInput");
  auto file = real_.openStandardInput(err);
  if (!file) return nullptr;
  return std::make_unique<FailingFile>(*this, Role::Source, std::move(file), nullptr);
}

std::unique_ptr<os::File> FailingFileSystem::createWorkFile(const std::filesystem::path& folder,
                                                            os::Error& err) {
  calls.push_back("createWorkFile " + os::utf8(folder));
  // The attempt is already noted in calls, but the real file system is not asked, so nothing is
  // created.
  if (faults.workCreate) {
    err = errorOf(EACCES);
    return nullptr;
  }
  auto file = real_.createWorkFile(folder, err);
  if (!file) return nullptr;
  return std::make_unique<FailingFile>(*this, Role::Work, std::move(file), nullptr);
}

std::filesystem::path FailingFileSystem::tempFolder() {
  calls.push_back("tempFolder");
  return real_.tempFolder();
}

bool FailingFileSystem::sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  calls.push_back("sameFile " + os::utf8(a) + " " + os::utf8(b));
  return real_.sameFile(a, b);
}

}  // namespace zam::test
