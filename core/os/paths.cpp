#include <string>
#include <system_error>

#include "core/os/file_system.h"

namespace zam::os {

// Through char8_t both ways: on POSIX the bytes pass unchanged, on Windows they become UTF-16
// and back.
std::filesystem::path pathFromUtf8(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

bool FileSystem::sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  return std::filesystem::exists(b, ec) && std::filesystem::equivalent(a, b, ec);
}

std::string utf8(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace zam::os
