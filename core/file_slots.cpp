#include "core/file_slots.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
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

SourceSlot::SourceSlot() { block_ = cur_ = end_ = ahead_.firstBlock(); }

SourceSlot::~SourceSlot() { close(); }

bool SourceSlot::open(const std::filesystem::path& path, const IoFaults* faults) {
  close();
  error_ = 0;
  openError_ = 0;
  bufferPos_ = 0;
  length_ = 0;
  block_ = cur_ = end_ = ahead_.firstBlock();
  faults_ = faults;
  readAhead_ = false;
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
  // Reads the file from its start; a read error injected at a position fails the read that
  // would reach it, after the bytes before it.
  read_ = [fd, faults, at = uint64_t{0}](uint8_t* dst, size_t n, int& error) mutable -> int64_t {
    if (faults && faults->failReadAt >= 0) {
      uint64_t failAt = static_cast<uint64_t>(faults->failReadAt);
      if (at >= failAt) {
        error = EIO;
        return -1;
      }
      if (failAt - at < n) n = static_cast<size_t>(failAt - at);
    }
    ssize_t r = readFull(fd, dst, n);
    if (r < 0) {
      error = errno;
      return -1;
    }
    at += static_cast<uint64_t>(r);
    return r;
  };
  return true;
}

void SourceSlot::close() {
  ahead_.stop();
  read_ = nullptr;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // Keep the position; nothing more can be read.
  bufferPos_ = position();
  block_ = cur_ = end_ = ahead_.firstBlock();
}

bool SourceSlot::refill() {
  if (cur_ < end_) return true;
  if (fd_ < 0 || error_) return false;
  bufferPos_ += static_cast<uint64_t>(end_ - block_);
  if (ahead_.running()) {
    ReadAhead::Block b = ahead_.next();
    block_ = cur_ = b.data;
    end_ = b.data + b.size;
    error_ = b.error;
    return b.size > 0;
  }
  block_ = cur_ = end_ = ahead_.firstBlock();
  int error = 0;
  int64_t r = read_(ahead_.firstBlock(), kBlockSize, error);
  if (r < 0) {
    error_ = error;
    return false;
  }
  end_ = cur_ + r;
  // A source of more than one block is read ahead from here on.
  if (readAhead_ && static_cast<size_t>(r) == kBlockSize && bufferPos_ + kBlockSize < length_)
    ahead_.start(read_);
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

DestSlot::DestSlot() { block_ = reinterpret_cast<char*>(behind_.current()); }

DestSlot::~DestSlot() { discard(); }

bool DestSlot::create(const std::filesystem::path& dest, const IoFaults* faults) {
  discard();
  error_ = 0;
  openError_ = 0;
  used_ = 0;
  room_ = kBlockSize;
  handed_ = 0;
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
  // Writes the blocks in order; a full disk injected at a position takes the bytes before it.
  behind_.begin([fd, faults, at = uint64_t{0}](const uint8_t* data, size_t n, int& error) mutable {
    if (faults && faults->failWriteAt >= 0 && at + n > static_cast<uint64_t>(faults->failWriteAt)) {
      size_t part = static_cast<size_t>(static_cast<uint64_t>(faults->failWriteAt) - at);
      writeFull(fd, data, part);
      at += part;
      error = ENOSPC;
      return false;
    }
    if (!writeFull(fd, data, n)) {
      error = errno;
      return false;
    }
    at += n;
    return true;
  });
  block_ = reinterpret_cast<char*>(behind_.current());
  return true;
}

bool DestSlot::flush() {
  if (used_ == 0) return error_ == 0;
  if (fd_ < 0) {
    if (error_ == 0) error_ = EBADF;
    used_ = 0;
    return false;
  }
  if (room_ > kBlockSize) {
    // The memory of all blocks as one: written here, the thread having finished before.
    int e = behind_.writeNow(reinterpret_cast<const uint8_t*>(block_), used_);
    if (e != 0 && error_ == 0) error_ = e;
    room_ = kBlockSize;
  } else {
    int e = behind_.handOver(used_);
    if (e != 0 && error_ == 0) error_ = e;
  }
  handed_ += used_;
  used_ = 0;
  block_ = reinterpret_cast<char*>(behind_.current());
  return error_ == 0;
}

bool DestSlot::settle() {
  if (fd_ < 0 || room_ > kBlockSize) flush();
  if (fd_ < 0) return error_ == 0;
  int e = behind_.finish(used_);
  if (e != 0 && error_ == 0) error_ = e;
  handed_ += used_;
  used_ = 0;
  block_ = reinterpret_cast<char*>(behind_.current());
  return error_ == 0;
}

char* DestSlot::reserveWhole(size_t n) {
  assert(n <= kRoom);
  (void)n;
  settle();
  block_ = reinterpret_cast<char*>(behind_.memory());
  room_ = kRoom;
  return block_;
}

void DestSlot::write(const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  if (n >= kBlockSize) {
    // Written from the caller's memory at once, after what waits before it: a copy into the
    // blocks would cost more than the thread saves, since the bytes are in this core's cache.
    settle();
    if (fd_ < 0) {
      if (error_ == 0) error_ = EBADF;
      return;
    }
    int e = behind_.writeNow(reinterpret_cast<const uint8_t*>(p), n);
    if (e != 0 && error_ == 0) error_ = e;
    handed_ += n;
    return;
  }
  char* room = reserve(n);
  std::memcpy(room, p, n);
  commit(n);
}

bool DestSlot::commitTo(const std::filesystem::path& dest) {
  bool ok = settle();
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
    settle();
    ::close(fd_);
  }
  fd_ = -1;
  used_ = 0;
}

void DestSlot::discard() {
  behind_.abandon();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  used_ = 0;
  room_ = kBlockSize;
  block_ = reinterpret_cast<char*>(behind_.current());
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
