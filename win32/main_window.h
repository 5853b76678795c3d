#pragma once

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "win32/controls.h"
#include "win32/registry_store.h"
#include "window/model.h"
#include "window/view.h"

namespace zam::win32 {

class AboutWindow;

// The main window on Windows: Win32 controls that show what the window model decides
// (window::View) and pass the user's events to it. The controls stand at their places in twips,
// scaled by the monitor's DPI and grown with the font's room; the window has a fixed size, no
// minimize or maximize button, a menu bar, a toolbar, and takes files dropped from Explorer.
class MainWindow final : public window::View {
 public:
  MainWindow();
  ~MainWindow() override;

  // Makes the window (not yet shown) and its model, which places it at the stored position.
  bool create();
  void show(int how);
  // The program's arguments after its name: a file named first is taken as if dropped.
  void takeArguments(const std::vector<std::filesystem::path>& arguments);
  // Runs the window until it has closed; the program's exit status.
  int run();

  HWND handle() const { return window_; }
  window::Model& model() { return *model_; }

  // window::View.
  void render(const window::Screen& screen) override;
  void selectDestination() override;
  void placeWindow(int left, int top) override;
  window::WindowPlace place() override;
  void pumpEvents() override;
  void message(const std::string& text, Icon icon, const std::string& title) override;
  std::filesystem::path askSourceFile() override;
  std::optional<ConversionSettings> askSettings(const ConversionSettings& current) override;
  void openAbout(const window::AboutTexts& texts) override;
  void raiseAbout() override;
  void closeAbout() override;
  void dismissDialogs() override;
  void closeWindow() override;

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK settingsLabelProcedure(HWND window, UINT message, WPARAM wParam,
                                                 LPARAM lParam, UINT_PTR, DWORD_PTR self);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  void command(int id, int code);
  void dropped(HDROP drop);
  void sessionEnds(bool ending);
  // Delivers one message as the window's keys want it: Ctrl+O, then the dialog keys (Enter,
  // Esc, Tab) of the About window or of this one.
  void deliver(MSG& msg);

  void buildMenu();
  void buildControls();
  void buildToolbar();
  // Places every control for the window's DPI and font, and sizes the window to them.
  void layOut();
  void paintSettingsLabel(HDC dc);
  HWND control(int id) const { return GetDlgItem(window_, id); }

  HWND window_ = nullptr;
  HWND toolbar_ = nullptr;
  HWND settingsLabel_ = nullptr;
  HWND tooltips_ = nullptr;
  HMENU menu_ = nullptr;
  HACCEL keys_ = nullptr;
  HIMAGELIST pictures_ = nullptr;
  std::unique_ptr<Metrics> metrics_;
  std::unique_ptr<AboutWindow> about_;
  RegistryStore store_;
  std::unique_ptr<window::Model> model_;
  window::Screen shown_;        // what the controls show now
  bool rendered_ = false;       // whether shown_ has been drawn once
  bool sessionEnding_ = false;  // the session ends: no box waits for the user any more
};

}  // namespace zam::win32
