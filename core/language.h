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
bool namesEnglish(std::string_view locale);

// The first of LANGUAGE (its first entry), LC_ALL, LC_MESSAGES and LANG that is set decides:
// English when it names English, Japanese otherwise (C, POSIX and nothing set included).
Language languageOf(const LocaleVariables& locale);

}  // namespace zam
