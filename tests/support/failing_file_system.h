#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/os/file_system.h"

namespace zam::test {

// The faults to make; -1 and false leave a call alone.
struct Faults {
  int64_t readAt = -1;      // reading the source's byte at this position fails (EIO)
  int64_t writeAt = -1;     // writing the destination's byte at this position fails (ENOSPC);
                            // the bytes before it are written
  int workWrite = -1;       // the n-th write into a work file (from 0) fails (ENOSPC)
  int workRead = -1;        // the n-th read from a work file (from 0) fails (EIO)
  bool workCreate = false;  // a work file cannot be created (EACCES)
  bool place = false;       // putting the finished destination in place fails (EACCES)
  bool sync = false;        // syncing the destination fails (EIO), as a disk that lost writes
  int destRewrite = -1;     // the n-th write at an offset into the destination (from 0) fails
                            // (ENOSPC)
  int destReadBack = -1;    // the n-th read back from the destination (from 0) fails (EIO)
  // The temporary destination may take a work file that holds the image (TempFile::adopt), as
  // the system's files can; while false it is refused, as where the system cannot.
  bool adopt = false;
};

// The system's reason for a code, as the system's file system words it.
std::string reasonOf(int code);

// A file system that passes every call to another one (the real one unless told) and fails
// the calls that `faults` names, as a broken disk would. It also notes every call that a run
// makes, so that a test sees what was opened or created and what was not.
class FailingFileSystem : public os::FileSystem {
 public:
  explicit FailingFileSystem(os::FileSystem& real = os::systemFileSystem()) : real_(real) {}

  Faults faults;
  // "openRead <path>", "inspect <path>", "maxNameLength <folder>", "createTemp <dest>",
  // "openStream <path>", "openStandardOutput", "openStandardInput", "createWorkFile <folder>",
  // "tempFolder", "sameFile <a> <b>", in order.
  std::vector<std::string> calls;
  // How many calls of a kind ("openRead", say) were made.
  int count(const std::string& kind) const;

  std::unique_ptr<os::File> openRead(const std::filesystem::path& path, uint64_t& length,
                                     os::Error& err) override;
  os::Node inspect(const std::filesystem::path& path, os::Error& err) override;
  size_t maxNameLength(const std::filesystem::path& folder) override;
  std::unique_ptr<os::TempFile> createTemp(const std::filesystem::path& dest,
                                           os::Error& err) override;
  std::unique_ptr<os::File> openStream(const std::filesystem::path& path, os::Error& err) override;
  std::unique_ptr<os::File> openStandardOutput(os::Error& err) override;
  std::unique_ptr<os::File> openStandardInput(os::Error& err) override;
  std::unique_ptr<os::File> createWorkFile(const std::filesystem::path& folder,
                                           os::Error& err) override;
  std::filesystem::path tempFolder() override;
  bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) override;

 private:
  friend class FailingFile;
  os::FileSystem& real_;
  int workWrites_ = 0;
  int workReads_ = 0;
  int destRewrites_ = 0;
  int destReadBacks_ = 0;
};

}  // namespace zam::test
