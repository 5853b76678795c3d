#pragma once

#include <windows.h>

#include <memory>
#include <optional>

#include "core/settings.h"
#include "win32/controls.h"
#include "window/settings_form.h"

namespace zam::win32 {

// The settings dialog: the six settings of the conversions and the ROM set (chips, byte swap), a
// button that puts the defaults into the fields, OK and Cancel. Modal; OK has the model's rules check what was typed
// (window::checkEntry) and keeps the dialog open, with the faulty field selected, while a value
// is wrong.
class SettingsDialog {
 public:
  // Shows the dialog over `owner` with `current`; the settings that OK took, or none.
  static std::optional<ConversionSettings> ask(HWND owner, const ConversionSettings& current);

 private:
  explicit SettingsDialog(const ConversionSettings& current) : current_(current) {}
  static INT_PTR CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void build();
  void show(const window::SettingsEntry& entry);
  window::SettingsEntry entry() const;
  void ok();

  HWND window_ = nullptr;
  HWND tooltips_ = nullptr;
  std::unique_ptr<Metrics> metrics_;
  ConversionSettings current_;
  ConversionSettings chosen_;
};

}  // namespace zam::win32
