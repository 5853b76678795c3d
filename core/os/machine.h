#pragma once

// The machine and the process's place on it, as the window meets them.
#include <filesystem>
#include <string>

namespace zam::os {

// This machine's host name (UTF-8), as file URLs that name this machine carry it; "" when the
// system gives none.
std::string hostName();

// Makes `folder` (relative to the current folder, or absolute) the process's current folder and
// gives it as an absolute path without "." and ".." parts; empty when it cannot be made current
// (it is missing, or no folder).
std::filesystem::path enterFolder(const std::filesystem::path& folder);

}  // namespace zam::os
