/*
 * Copies standard input piece by piece into a work file and hands out readers that treat it as a
 * file of known length. Only after copy() returns Copied does reader() cover the whole input. The
 * readers share that one file, but each keeps its own position and its first error, and refuses
 * writes.
 */
#include "core/standard_input.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

namespace zam {
namespace {

os::Error errorOf(int code) { return os::Error{code, std::generic_category().message(code)}; }

// Reads the copy from its first byte, at a position of its own.
class CopyReader final : public os::File {
 public:
  CopyReader(os::File& copy, uint64_t length) : copy_(copy), length_(length) {}

  int64_t read(void* data, size_t n) override {
    // position_ never passes length_, so this cannot wrap; with 10 bytes left, asking for 64 gives
    // 10, then 0.
    if (n > length_ - position_) n = static_cast<size_t>(length_ - position_);
    if (n == 0) return 0;
    if (!readAt(position_, data, n)) return -1;
    position_ += n;
    return static_cast<int64_t>(n);
  }
  bool readAt(uint64_t offset, void* data, size_t n) override {
    // Testing offset first keeps the subtraction from wrapping; a range past the end fails whole,
    // where read() would shorten it.
    if (offset > length_ || n > length_ - offset) return fail(errorOf(EIO));
    return copy_.readAt(offset, data, n) || fail(copy_.error());
  }
  bool write(const void*, size_t) override { return fail(errorOf(EBADF)); }
  bool writeAt(uint64_t, const void*, size_t) override { return fail(errorOf(EBADF)); }
  bool sync() override { return true; }
  const os::Error& error() const override { return error_; }

 private:
  // Keeps the first failure; always false.
  bool fail(const os::Error& err) {
    if (!error_) error_ = err.code ? err : errorOf(EIO);
    return false;
  }

  os::File& copy_;
  const uint64_t length_;
  uint64_t position_ = 0;
  os::Error error_;
};

}  // namespace

StandardInput::Outcome StandardInput::fail(Outcome what, const os::Error& err) {
  error_ = err.code ? err : errorOf(EIO);
  return what;
}

StandardInput::Outcome StandardInput::copy(const std::function<bool()>& goOn) {
  // Destroys the file that earlier readers refer to, so none may be used after this.
  copy_.reset();
  length_ = 0;
  error_ = {};
  folder_ = fs_.tempFolder();
  os::Error err;
  std::unique_ptr<os::File> in = fs_.openStandardInput(err);
  if (!in) return fail(Outcome::ReadFailed, err);
  copy_ = fs_.createWorkFile(folder_, err);
  if (!copy_) return fail(Outcome::CreateFailed, err);
  std::vector<uint8_t> piece(kPiece);
  for (;;) {
    if (!goOn()) return Outcome::Stopped;
    const int64_t n = in->read(piece.data(), piece.size());
    if (n < 0) return fail(Outcome::ReadFailed, in->error());
    if (n == 0) return Outcome::Copied;
    if (!copy_->writeAt(length_, piece.data(), static_cast<size_t>(n)))
      return fail(Outcome::WriteFailed, copy_->error());
    // Counts written bytes only, so it is also the next offset: pieces of 65536 and 10 bytes give
    // 65546.
    length_ += static_cast<uint64_t>(n);
  }
}

std::unique_ptr<os::File> StandardInput::reader() const {
  if (!copy_) return nullptr;
  return std::make_unique<CopyReader>(*copy_, length_);
}

}  // namespace zam
