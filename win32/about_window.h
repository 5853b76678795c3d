#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "win32/controls.h"
#include "window/view.h"

namespace zam::win32 {

// The About window: modeless, owned by the main window (so it is not in the taskbar), with the
// program's icon on light grey, its title, version, description, formats and disclaimer, and an
// OK button that Enter and Esc press too.
class AboutWindow {
 public:
  // Opens it; `closed` is told when it has closed, whatever closed it.
  AboutWindow(HWND owner, const window::AboutTexts& texts, std::function<void()> closed);
  ~AboutWindow();
  AboutWindow(const AboutWindow&) = delete;
  AboutWindow& operator=(const AboutWindow&) = delete;

  // Null once it has closed.
  HWND handle() const { return window_; }
  void close();

 private:
  static INT_PTR CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void build();

  HWND window_ = nullptr;
  window::AboutTexts texts_;
  std::function<void()> closed_;
  std::unique_ptr<Metrics> metrics_;
  HBRUSH grey_ = nullptr;
  HICON icon_ = nullptr;
};

}  // namespace zam::win32
