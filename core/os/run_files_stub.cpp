// Stands in for the file system's removeRunFilesNow() until the file slots create their files
// through the file system seam, which then defines it (and this file goes).
#include "core/os/file_system.h"

namespace zam::os {

void removeRunFilesNow() noexcept {}

}  // namespace zam::os
