#pragma once

#include "core/language.h"

namespace zam::ui {

// Makes the program speak `language`: the window's texts and the core's (window::text's
// catalogs) and Qt's own texts in its dialogs and context menus (Qt's translations, Debian's
// qt6-translations-l10n). Call it once the application object exists and before the windows are
// built; a later call replaces the translations, for windows built after it.
void setLanguage(Language language);

}  // namespace zam::ui
