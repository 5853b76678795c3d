#pragma once

#include <string_view>

// The languages the program speaks, and how the user's locale chooses one.
namespace zam {

enum class Language { Japanese, English };

// The locale variables that name the user's language, as the host read them from its
// environment; null (or empty) when unset. The core never reads the environment itself.
struct LocaleVariables {
  const char* language = nullptr;    // LANGUAGE, a ':'-separated list
  const char* lcAll = nullptr;       // LC_ALL
  const char* lcMessages = nullptr;  // LC_MESSAGES
  const char* lang = nullptr;        // LANG
};

// True when a locale name names English: "en", "en_US.UTF-8", "en_GB@euro", "EN"...
inline bool namesEnglish(std::string_view locale) {
  // The language code is what stands before the territory, the code set and the modifier.
  const std::string_view code = locale.substr(0, locale.find_first_of("_.@-"));
  return code.size() == 2 && (code[0] == 'e' || code[0] == 'E') &&
         (code[1] == 'n' || code[1] == 'N');
}

// The first of LANGUAGE (its first entry), LC_ALL, LC_MESSAGES and LANG that is set decides:
// English when it names English, Japanese otherwise (C, POSIX and nothing set included). Inline,
// so that the OS library's choice of the user's language (core/os/user_language.h) uses it too.
inline Language languageOf(const LocaleVariables& locale) {
  std::string_view chosen;
  if (locale.language && *locale.language) {
    const std::string_view list = locale.language;
    chosen = list.substr(0, list.find(':'));
  }
  for (const char* v : {locale.lcAll, locale.lcMessages, locale.lang})
    if (chosen.empty() && v && *v) chosen = v;
  return namesEnglish(chosen) ? Language::English : Language::Japanese;
}

}  // namespace zam
