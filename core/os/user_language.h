#pragma once

#include "core/language.h"

namespace zam::os {

// The language of the user's interface: on Windows the user's display language
// (GetUserDefaultUILanguage), English when it is an English one; elsewhere the language that
// the locale variables name (languageOf).
Language userLanguage(const LocaleVariables& locale);

}  // namespace zam::os
