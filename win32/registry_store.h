#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "window/store.h"

namespace zam::win32 {

// The per-user store of the window on Windows: string values (REG_SZ) in
// HKEY_CURRENT_USER\Software\ZAM\ZAM\Settings, where QSettings puts the section "Settings" of
// application and organisation ZAM, so that a Qt build of the window on Windows reads and
// writes the same values. Names and values are UTF-8 here, UTF-16 in the registry.
class RegistryStore final : public window::Store {
 public:
  // The key below HKEY_CURRENT_USER; tests give another one.
  explicit RegistryStore(std::wstring key = L"Software\\ZAM\\ZAM\\Settings");

  // The value of `name`, or nothing when it is missing or of a kind that holds no text. A
  // number (REG_DWORD, REG_QWORD) is read as its decimal text, as QSettings reads it; a text
  // that QSettings marked as another type ("@Variant(...)") holds none.
  std::optional<std::string> read(const std::string& name) override;
  // Writes `value` as REG_SZ, creating the key when needed (a leading '@' doubled, as
  // QSettings writes it). A value that the registry refuses is lost, as with QSettings.
  void write(const std::string& name, const std::string& value) override { put(name, value); }
  // The registry keeps what was written; there is nothing to flush.
  void flush() override {}
  // write(), with whether the registry took the value.
  bool put(std::string_view name, std::string_view value);

 private:
  std::wstring key_;
};

// UTF-8 and UTF-16, for the texts that cross into the system.
std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);

}  // namespace zam::win32
