#include "core/file_slots.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace zam {

// ---- SourceSlot ----

SourceSlot::SourceSlot(os::FileSystem& fs) : fs_(&fs), buf_(new uint8_t[kBufferSize]) {
  cur_ = end_ = buf_.get();
}

SourceSlot::~SourceSlot() { close(); }

bool SourceSlot::open(const std::filesystem::path& path) {
  close();
  error_ = 0;
  openError_ = 0;
  bufferPos_ = 0;
  length_ = 0;
  cur_ = end_ = buf_.get();
  os::Error err;
  uint64_t length = 0;
  file_ = fs_->openRead(path, length, err);
  if (!file_) {
    openError_ = err.code ? err.code : EIO;
    return false;
  }
  length_ = length;
  return true;
}

void SourceSlot::close() {
  file_.reset();
  // Keep the position; nothing more can be read.
  bufferPos_ = position();
  cur_ = end_ = buf_.get();
}

bool SourceSlot::refill() {
  if (cur_ < end_) return true;
  if (!file_ || error_) return false;
  bufferPos_ += static_cast<uint64_t>(end_ - buf_.get());
  cur_ = end_ = buf_.get();
  int64_t r = file_->read(buf_.get(), kBufferSize);
  if (r < 0) {
    error_ = file_->error().code ? file_->error().code : EIO;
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

DestSlot::DestSlot(os::FileSystem& fs) : fs_(&fs), buf_(new char[kBufferSize]) {}

DestSlot::~DestSlot() { discard(); }

bool DestSlot::create(const std::filesystem::path& dest) {
  discard();
  error_ = 0;
  openError_ = 0;
  used_ = 0;
  written_ = 0;
  os::Error err;
  std::unique_ptr<os::TempFile> temp = fs_->createTemp(dest, err);
  if (!temp) {
    openError_ = err.code ? err.code : EIO;
    return false;
  }
  temp_ = temp.get();
  file_ = std::move(temp);
  return true;
}

bool DestSlot::openStream(const std::filesystem::path& dest) {
  discard();
  error_ = 0;
  openError_ = 0;
  used_ = 0;
  written_ = 0;
  os::Error err;
  file_ = fs_->openStream(dest, err);
  if (!file_) {
    openError_ = err.code ? err.code : EIO;
    return false;
  }
  return true;
}

bool DestSlot::writeOut(const char* data, size_t n) {
  if (error_) return false;
  if (!file_) {
    error_ = EBADF;
    return false;
  }
  if (!file_->write(data, n)) {
    error_ = file_->error().code ? file_->error().code : EIO;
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
  // A failed sync is a write error: what was written may not be on the disk.
  if (ok && file_ && !file_->sync()) {
    error_ = file_->error().code ? file_->error().code : EIO;
    ok = false;
  }
  if (ok && temp_ && !temp_->place(dest)) {
    openError_ = temp_->error().code ? temp_->error().code : EIO;
    ok = false;
  }
  temp_ = nullptr;
  file_.reset();
  used_ = 0;
  return ok;
}

void DestSlot::discard() {
  temp_ = nullptr;
  file_.reset();
  used_ = 0;
}

// ---- BankSlot ----

void BankSlot::begin(const std::filesystem::path& folder) {
  close();
  folder_ = folder;
  failure_ = Failure::None;
  error_ = os::Error{};
}

void BankSlot::close() {
  file_.reset();
  place_.clear();
  places_ = 0;
}

bool BankSlot::fail(Failure what, os::Error err) {
  failure_ = what;
  error_ = err.code ? std::move(err) : os::Error{EIO, std::generic_category().message(EIO)};
  return false;
}

bool BankSlot::save(int bank, const uint8_t* data, size_t n) {
  if (!file_) {
    os::Error err;
    file_ = fs_->createWorkFile(folder_, err);
    if (!file_) return fail(Failure::Create, err);
  }
  if (place_.size() <= static_cast<size_t>(bank)) place_.resize(static_cast<size_t>(bank) + 1, -1);
  int32_t& at = place_[static_cast<size_t>(bank)];
  if (at < 0) at = places_++;
  if (!file_->writeAt(static_cast<uint64_t>(at) * n, data, n)) {
    return fail(Failure::Write, file_->error());
  }
  return true;
}

bool BankSlot::load(int bank, uint8_t* data, size_t n) {
  if (!file_ || place_.size() <= static_cast<size_t>(bank) || place_[bank] < 0)
    return fail(Failure::Read, os::Error{});
  if (!file_->readAt(static_cast<uint64_t>(place_[bank]) * n, data, n))
    return fail(Failure::Read, file_->error());
  return true;
}

}  // namespace zam
