// zamverter: the window of the ROM writer source file converter.
#include <cstdlib>

#include "core/os/process.h"
#include "core/os/user_language.h"
#include "ui/application.h"
#include "ui/language.h"
#include "ui/look.h"
#include "ui/main_window.h"
#include "window/store.h"

int main(int argc, char* argv[]) {
  zam::ui::Application app(argc, argv);
  // The user's language, for the window, its boxes and Qt's dialogs alike.
  zam::ui::setLanguage(zam::os::userLanguage({std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                                              std::getenv("LC_MESSAGES"), std::getenv("LANG")}));
  QApplication::setApplicationName(QString::fromLatin1(zam::window::kStoreName));
  QApplication::setFont(zam::ui::uiFont());
  // Lets the desktop match the window to the installed desktop entry and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("zamverter"));
  zam::ui::MainWindow window;
  // SIGTERM and SIGHUP close the window as its close box does: a run is cancelled first.
  zam::os::installQuitRequests();
  window.show();
  // A file given on the command line (a desktop entry's %f) is taken as if it had been dropped.
  window.takeArguments(QApplication::arguments());
  return app.exec();
}
