#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/os/file_system.h"

namespace zam {

// Standard input as a source: its bytes copied, as they come, into a work file of the run in the
// system's temporary folder, which the detection and a run then read from its start like any
// source, its length known. The work file goes with the object (and with a program ended at
// once, as every work file does).
class StandardInput {
 public:
  enum class Outcome { Copied, Stopped, ReadFailed, CreateFailed, WriteFailed };
  static constexpr size_t kPiece = 64 << 10;

  explicit StandardInput(os::FileSystem& fs = os::systemFileSystem()) : fs_(fs) {}

  // Copies standard input to its end. `goOn` is asked before every piece of kPiece bytes; the
  // copy stops (Stopped) when it says no. error() and folder() tell a failure's reason.
  Outcome copy(const std::function<bool()>& goOn);

  uint64_t length() const { return length_; }
  // A new reader of the copy from its first byte; it needs this object to live on.
  std::unique_ptr<os::File> reader() const;

  const os::Error& error() const { return error_; }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  Outcome fail(Outcome what, const os::Error& err);

  os::FileSystem& fs_;
  std::unique_ptr<os::File> copy_;
  uint64_t length_ = 0;
  std::filesystem::path folder_;
  os::Error error_;
};

}  // namespace zam
