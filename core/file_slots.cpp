#include "core/file_slots.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace zam {
namespace {

// read() and write() that go on after a signal and after a partial transfer.
ssize_t readFull(int fd, void* data, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::read(fd, static_cast<char*>(data) + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return static_cast<ssize_t>(done);
}

bool writeFull(int fd, const void* data, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t w = ::write(fd, static_cast<const char*>(data) + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(w);
  }
  return true;
}

mode_t newFileMode(const std::filesystem::path& dest) {
  struct stat st;
  if (::stat(dest.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

// ---- SourceSlot ----

SourceSlot::SourceSlot() : buf_(new uint8_t[kBufferSize]) { cur_ = end_ = buf_.get(); }

SourceSlot::~SourceSlot() { close(); }

bool SourceSlot::open(const std::filesystem::path& path, const IoFaults* faults) {
  close();
  error_ = 0;
  openError_ = 0;
  bufferPos_ = 0;
  length_ = 0;
  cur_ = end_ = buf_.get();
  faults_ = faults;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    openError_ = errno;
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    openError_ = errno ? errno : EISDIR;
    ::close(fd);
    return false;
  }
  fd_ = fd;
  length_ = static_cast<uint64_t>(st.st_size);
  return true;
}

void SourceSlot::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // Keep the position; nothing more can be read.
  bufferPos_ = position();
  cur_ = end_ = buf_.get();
}

bool SourceSlot::refill() {
  if (cur_ < end_) return true;
  if (fd_ < 0 || error_) return false;
  bufferPos_ += static_cast<uint64_t>(end_ - buf_.get());
  cur_ = end_ = buf_.get();
  size_t want = kBufferSize;
  bool injected = false;
  if (faults_ && faults_->failReadAt >= 0) {
    uint64_t at = static_cast<uint64_t>(faults_->failReadAt);
    if (bufferPos_ >= at) {
      injected = true;
      want = 0;
    } else if (at - bufferPos_ < want) {
      want = static_cast<size_t>(at - bufferPos_);
    }
  }
  if (injected) {
    error_ = EIO;
    return false;
  }
  ssize_t r = readFull(fd_, buf_.get(), want);
  if (r < 0) {
    error_ = errno;
    return false;
  }
  end_ = buf_.get() + r;
  return r > 0;
}

int SourceSlot::refillAndGet() {
  if (!refill()) return -1;
  return *cur_++;
}

size_t SourceSlot::read(uint8_t* dst, size_t n) {
  size_t done = 0;
  while (done < n) {
    if (cur_ == end_ && !refill()) break;
    size_t take = static_cast<size_t>(end_ - cur_);
    if (take > n - done) take = n - done;
    std::memcpy(dst + done, cur_, take);
    cur_ += take;
    done += take;
  }
  return done;
}

// ---- DestSlot ----

DestSlot::DestSlot() : buf_(new char[kBufferSize]) {}

DestSlot::~DestSlot() { discard(); }

bool DestSlot::create(const std::filesystem::path& dest, const IoFaults* faults) {
  discard();
  error_ = 0;
  openError_ = 0;
  used_ = 0;
  written_ = 0;
  faults_ = faults;
  std::filesystem::path folder = dest.parent_path();
  if (folder.empty()) folder = ".";
  // The temporary file is named for the destination where the name leaves room for it.
  std::string name = ".~" + dest.filename().string() + ".XXXXXX";
  if (name.size() > 255) name = ".~zam.XXXXXX";
  std::string pattern = (folder / name).string();
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    openError_ = errno;
    return false;
  }
  ::fchmod(fd, newFileMode(dest));
  fd_ = fd;
  temp_ = pattern;
  return true;
}

bool DestSlot::writeOut(const char* data, size_t n) {
  if (error_) return false;
  if (fd_ < 0) {
    error_ = EBADF;
    return false;
  }
  if (faults_ && faults_->failWriteAt >= 0 &&
      written_ + n > static_cast<uint64_t>(faults_->failWriteAt)) {
    size_t part = static_cast<size_t>(static_cast<uint64_t>(faults_->failWriteAt) - written_);
    writeFull(fd_, data, part);
    written_ += part;
    error_ = ENOSPC;
    return false;
  }
  if (!writeFull(fd_, data, n)) {
    error_ = errno;
    return false;
  }
  written_ += n;
  return true;
}

bool DestSlot::flush() {
  if (used_ == 0) return error_ == 0;
  size_t n = used_;
  used_ = 0;
  return writeOut(buf_.get(), n);
}

void DestSlot::write(const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  if (n >= kBufferSize) {
    flush();
    writeOut(p, n);
    return;
  }
  char* room = reserve(n);
  std::memcpy(room, p, n);
  commit(n);
}

bool DestSlot::commitTo(const std::filesystem::path& dest) {
  bool ok = flush();
  if (ok && fd_ >= 0 && ::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
    error_ = errno;
    ok = false;
  }
  if (fd_ >= 0) {
    if (::close(fd_) != 0 && ok) {
      error_ = errno;
      ok = false;
    }
    fd_ = -1;
  }
  if (ok && faults_ && faults_->failCommit) {
    openError_ = EACCES;
    ok = false;
  }
  if (ok && ::rename(temp_.c_str(), dest.c_str()) != 0) {
    openError_ = errno;
    ok = false;
  }
  if (!ok) {
    discard();
    return false;
  }
  temp_.clear();
  return true;
}

void DestSlot::close() {
  if (fd_ >= 0) {
    flush();
    ::close(fd_);
  }
  fd_ = -1;
  used_ = 0;
}

void DestSlot::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  used_ = 0;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

// ---- BankSlot ----

bool BankSlot::writeFile(const std::filesystem::path& path, const uint8_t* data, size_t n) {
  int index = writes_++;
  error_ = 0;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    error_ = errno;
    return false;
  }
  bool ok = true;
  if (faults_ && faults_->failBankWrite == index) {
    error_ = ENOSPC;
    ok = false;
  } else if (!writeFull(fd, data, n)) {
    error_ = errno;
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    error_ = errno;
    ok = false;
  }
  return ok;
}

bool BankSlot::readFile(const std::filesystem::path& path, uint8_t* data, size_t n) {
  int index = reads_++;
  error_ = 0;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error_ = errno;
    return false;
  }
  bool ok = true;
  if (faults_ && faults_->failBankRead == index) {
    error_ = EIO;
    ok = false;
  } else {
    ssize_t r = readFull(fd, data, n);
    if (r < 0) {
      error_ = errno;
      ok = false;
    } else if (static_cast<size_t>(r) != n) {
      error_ = EIO;  // a bank file shorter than a bank was changed behind the run's back
      ok = false;
    }
  }
  ::close(fd);
  return ok;
}

}  // namespace zam
