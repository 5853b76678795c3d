/*
 * Picks the interface language: Windows ignores the locale argument and gives English for any
 * regional variant of it, Japanese for every other display language.
 */
#include "core/os/user_language.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace zam::os {

#ifdef _WIN32
Language userLanguage(const LocaleVariables&) {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_ENGLISH ? Language::English
                                                                   : Language::Japanese;
}
#else
Language userLanguage(const LocaleVariables& locale) { return languageOf(locale); }
#endif

}  // namespace zam::os
