/*
 * Stores text settings under one key of the current user's registry hive and reads them back,
 * converting between the program's UTF-8 and the registry's UTF-16. Reads and writes each open the
 * key by its path and close it again, so the only state held between calls is that path. The two
 * directions agree on the '@' rule: put() doubles a leading '@' and read() takes one off.
 */
#include "win32/registry_store.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace zam::win32 {

std::wstring widen(std::string_view text) {
  // The conversion call fails on a length of zero, so empty text is answered before it.
  if (text.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  // The length was passed explicitly, so n counts no terminating NUL: the two UTF-8 bytes of "é"
  // give n = 1. A failed conversion gives an empty string.
  std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0)
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
  return out;
}

RegistryStore::RegistryStore(std::wstring key) : key_(std::move(key)) {}

std::optional<std::string> RegistryStore::read(const std::string& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return std::nullopt;
  const std::wstring value = widen(name);
  DWORD type = 0;
  DWORD size = 0;
  std::optional<std::string> out;
  // The value may change between asking its size and reading it: ask again while it grows.
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (RegQueryValueExW(key, value.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
      break;
    // The spare wide character keeps the buffer non-empty even for a value of zero bytes; got,
    // passed as the capacity, leaves it out.
    std::vector<BYTE> data(size + sizeof(wchar_t));
    DWORD got = size;
    const LONG rc = RegQueryValueExW(key, value.c_str(), nullptr, &type, data.data(), &got);
    // The value grew after its size was asked. After four such rounds the result is nothing, as
    // for a missing value.
    if (rc == ERROR_MORE_DATA) continue;
    if (rc != ERROR_SUCCESS) break;
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
      // The registry counts bytes, so 6 bytes make 3 characters; an odd last byte is dropped.
      std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), got / sizeof(wchar_t));
      // A stored string may or may not carry its terminating NUL.
      while (!text.empty() && text.back() == L'\0') text.pop_back();
      // QSettings marks its typed values with '@' ("@Variant(...)", "@ByteArray(...)") and
      // doubles the '@' of a string that starts with one.
      if (text.rfind(L"@@", 0) == 0)
        out = narrow(std::wstring_view(text).substr(1));
      else if (text.empty() || text.front() != L'@')
        out = narrow(text);
    } else if (type == REG_DWORD && got == sizeof(uint32_t)) {
      uint32_t n = 0;
      memcpy(&n, data.data(), sizeof n);
      // The number is read as signed: 0xFFFFFFFF gives "-1".
      out = std::to_string(static_cast<int32_t>(n));
    } else if (type == REG_QWORD && got == sizeof(uint64_t)) {
      uint64_t n = 0;
      memcpy(&n, data.data(), sizeof n);
      out = std::to_string(static_cast<int64_t>(n));
    }
    break;
  }
  RegCloseKey(key);
  return out;
}

bool RegistryStore::put(std::string_view name, std::string_view value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  std::wstring text = widen(value);
  if (!text.empty() && text.front() == L'@') text.insert(text.begin(), L'@');  // as QSettings
  // The size is in bytes and includes the terminating NUL, so "ab" is written as 6 bytes. An empty
  // value is stored as a lone NUL and reads back as empty text, not as missing.
  const LONG rc = RegSetValueExW(key, widen(name).c_str(), 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

}  // namespace zam::win32
