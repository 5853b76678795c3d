// zamverter.exe: the window of the ROM writer source file converter on Windows.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <filesystem>
#include <vector>

#include "core/os/process.h"
#include "core/os/user_language.h"
#include "win32/main_window.h"
#include "window/texts.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
  // The Open dialog's shell parts want a single-threaded apartment.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES |
                                                     ICC_PROGRESS_CLASS | ICC_UPDOWN_CLASS |
                                                     ICC_TAB_CLASSES};
  InitCommonControlsEx(&controls);
  // The user's display language, for the window and its boxes alike.
  zam::window::text::setLanguage(zam::os::userLanguage({}));

  zam::win32::MainWindow window;
  if (!window.create()) return 1;
  // The console's requests to end, when the program was started from a console.
  zam::os::installQuitRequests();
  window.show(show);
  // A file given on the command line ("Open with", a shortcut's %1) is taken as if dropped.
  std::vector<std::filesystem::path> arguments;
  for (const std::string& a : zam::os::programArguments(0, nullptr))
    arguments.push_back(zam::os::pathFromUtf8(a));
  window.takeArguments(arguments);
  const int status = window.run();
  CoUninitialize();
  return status;
}
