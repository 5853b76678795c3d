#include "core/file_slots.h"

#include <cassert>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace zam {
namespace {

// The code of a file's last failure; EIO where the system gave none.
int failureCode(const os::File& file) { return file.error().code ? file.error().code : EIO; }

// An open's failure as the system gave it; EIO where it gave no code.
os::Error openFailureOf(const os::Error& err) {
  return err.code ? err : os::Error{EIO, std::generic_category().message(EIO)};
}

}  // namespace

// ---- SourceSlot ----

SourceSlot::SourceSlot(os::FileSystem& fs) : fs_(&fs) {
  block_ = cur_ = end_ = ahead_.firstBlock();
}

SourceSlot::~SourceSlot() { close(); }

bool SourceSlot::open(const std::filesystem::path& path) {
  os::Error err;
  uint64_t length = 0;
  std::unique_ptr<os::File> file = fs_->openRead(path, length, err);
  open(std::move(file), length);
  if (!file_) openError_ = openFailureOf(err);
  return file_ != nullptr;
}

void SourceSlot::open(std::unique_ptr<os::File> file, uint64_t length) {
  close();
  error_ = 0;
  openError_ = {};
  bufferPos_ = 0;
  length_ = 0;
  readAhead_ = false;
  block_ = cur_ = end_ = ahead_.firstBlock();
  file_ = std::move(file);
  if (!file_) return;
  length_ = length;
  read_ = [f = file_.get()](uint8_t* dst, size_t n, int& error) -> int64_t {
    int64_t r = f->read(dst, n);
    if (r < 0) error = failureCode(*f);
    return r;
  };
}

void SourceSlot::openMemory(const uint8_t* data, uint64_t n) {
  close();
  error_ = 0;
  openError_ = {};
  bufferPos_ = 0;
  length_ = n;
  readAhead_ = false;
  block_ = cur_ = data;
  end_ = data + n;
}

void SourceSlot::close() {
  ahead_.stop();  // before the file goes: the thread may be reading it
  read_ = nullptr;
  file_.reset();
  // Keep the position; nothing more can be read.
  bufferPos_ = position();
  block_ = cur_ = end_ = ahead_.firstBlock();
}

bool SourceSlot::refill() {
  if (cur_ < end_) return true;
  if (!file_ || error_) return false;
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
  // A source of more than one block is read ahead from here on, where the run asked for it.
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

DestSlot::DestSlot(os::FileSystem& fs) : fs_(&fs) {
  block_ = reinterpret_cast<char*>(behind_.current());
}

DestSlot::~DestSlot() { discard(); }

void DestSlot::begin() {
  error_ = 0;
  completedAt_ = UINT64_MAX;
  used_ = 0;
  room_ = kBlockSize;
  handed_ = 0;
  // The blocks go to the file in order, on the thread once there is more than one.
  behind_.begin([file = file_.get()](const uint8_t* data, size_t n, int& error) {
    if (file->write(data, n)) return true;
    error = failureCode(*file);
    return false;
  });
  block_ = reinterpret_cast<char*>(behind_.current());
}

bool DestSlot::create(const std::filesystem::path& dest) {
  discard();
  error_ = 0;
  openError_ = {};
  os::Error err;
  std::unique_ptr<os::TempFile> temp = fs_->createTemp(dest, err);
  if (!temp) {
    openError_ = openFailureOf(err);
    return false;
  }
  temp_ = temp.get();
  file_ = std::move(temp);
  begin();
  return true;
}

bool DestSlot::openStream(const std::filesystem::path& dest) {
  discard();
  os::Error err;
  return opened(fs_->openStream(dest, err), err);
}

bool DestSlot::openStandardOutput() {
  discard();
  os::Error err;
  return opened(fs_->openStandardOutput(err), err);
}

bool DestSlot::opened(std::unique_ptr<os::File> file, const os::Error& err) {
  error_ = 0;
  openError_ = {};
  file_ = std::move(file);
  if (!file_) {
    openError_ = openFailureOf(err);
    return false;
  }
  begin();
  return true;
}

bool DestSlot::flush() {
  if (used_ == 0) {
    // Nothing taken of a whole-memory reservation: the current block is the ring's again.
    if (room_ > kBlockSize) {
      room_ = kBlockSize;
      block_ = reinterpret_cast<char*>(behind_.current());
    }
    return error_ == 0;
  }
  if (!file_) {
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
  if (!file_ || room_ > kBlockSize) flush();
  if (!file_) return error_ == 0;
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
  // A block or more is written from the caller's memory at once: a copy into the blocks would
  // cost more than the thread saves, since the bytes are in this core's cache.
  if (n >= kBlockSize) {
    writeNow(data, n);
    return;
  }
  char* room = reserve(n);
  std::memcpy(room, data, n);
  commit(n);
}

void DestSlot::writeNow(const void* data, size_t n) {
  settle();
  if (!file_) {
    if (error_ == 0) error_ = EBADF;
    return;
  }
  int e = behind_.writeNow(static_cast<const uint8_t*>(data), n);
  if (e != 0 && error_ == 0) error_ = e;
  handed_ += n;
}

uint64_t DestSlot::writeAhead(const void* data, size_t n) {
  if (used_ > 0) flush();
  if (!file_ || n == 0) return 0;
  // The outcome is learnt here but left for the next flush, write or commit to report.
  behind_.handOverMemory(static_cast<const uint8_t*>(data), n);
  handed_ += n;
  block_ = reinterpret_cast<char*>(behind_.current());
  return behind_.handedOver();
}

void DestSlot::writeAt(uint64_t offset, const void* data, size_t n) {
  if (!settle() || !file_) return;
  if (!file_->writeAt(offset, data, n) && error_ == 0) error_ = failureCode(*file_);
}

bool DestSlot::readBack(uint64_t offset, void* data, size_t n) {
  if (used_ > 0) flush();
  waitAhead();
  if (!file_) return false;
  if (file_->readAt(offset, data, n)) return true;
  // Told with the failures of the writes ahead, where the run writes its output.
  behind_.noteFailure(failureCode(*file_));
  return false;
}

bool DestSlot::complete() {
  completedAt_ = UINT64_MAX;
  bool ok = settle();
  // A failed sync is a write error: what was written may not be on the disk.
  if (ok && file_ && !file_->sync()) {
    if (error_ == 0) error_ = failureCode(*file_);
    ok = false;
  }
  if (ok) completedAt_ = position();
  return ok;
}

bool DestSlot::commitTo(const std::filesystem::path& dest) {
  // Nothing written since complete(): the file is not synced again.
  bool ok = completedAt_ == position() || complete();
  completedAt_ = UINT64_MAX;
  if (ok && temp_ && !temp_->place(dest)) {
    openError_ = openFailureOf(temp_->error());
    ok = false;
  }
  temp_ = nullptr;
  file_.reset();
  used_ = 0;
  room_ = kBlockSize;
  return ok;
}

bool DestSlot::adopt(std::unique_ptr<os::File>& work, uint64_t length) {
  if (!temp_ || !work || position() != 0 || error_ != 0) return false;
  if (!temp_->adopt(work, length)) return false;
  handed_ = length;
  return true;
}

void DestSlot::discard() {
  behind_.abandon();  // before the file goes: the thread may be writing it
  completedAt_ = UINT64_MAX;
  temp_ = nullptr;
  file_.reset();
  used_ = 0;
  room_ = kBlockSize;
  block_ = reinterpret_cast<char*>(behind_.current());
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

bool BankSlot::holdsInOrder(int first, int count) const {
  if (!file_ || first < 0 || count <= 0 || place_.size() < static_cast<size_t>(first + count))
    return false;
  for (int i = 0; i < count; ++i)
    if (place_[static_cast<size_t>(first + i)] != i) return false;
  return true;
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
