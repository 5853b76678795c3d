// Paths from and to UTF-8. POSIX names are bytes and pass through unchanged (a name that is not
// UTF-8 still opens); on Windows a path is UTF-16 and converts from and to UTF-8 here.
#include <string>

#include "core/os/file_system.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace zam::os {

#ifdef _WIN32

// The system's converters, which never throw: a byte that is no UTF-8, or a lone surrogate in a
// name, becomes U+FFFD (the conversions of std::filesystem throw on those).
std::filesystem::path pathFromUtf8(const std::string& text) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0)
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return std::filesystem::path(std::move(wide));
}

std::string utf8(const std::filesystem::path& path) {
  const std::wstring& wide = path.native();
  if (wide.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                        nullptr, nullptr);
  return out;
}

#else

std::filesystem::path pathFromUtf8(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string utf8(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

#endif

}  // namespace zam::os
