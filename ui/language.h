#pragma once

#include "core/language.h"

namespace zam::ui {

// Makes the program speak `language`: the core's texts (the run's boxes), the window's own
// texts (the program's translation, built from ui/translations/) and Qt's texts in its dialogs
// and context menus (Qt's translations, Debian's qt6-translations-l10n). Call it once the
// application object exists and before the windows are built; a later call replaces the
// translations, for windows built after it.
void setLanguage(Language language);

}  // namespace zam::ui
