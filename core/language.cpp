#include "core/language.h"

namespace zam {

bool namesEnglish(std::string_view locale) {
  // The language code is what stands before the territory, the code set and the modifier.
  const std::string_view code = locale.substr(0, locale.find_first_of("_.@-"));
  return code.size() == 2 && (code[0] == 'e' || code[0] == 'E') &&
         (code[1] == 'n' || code[1] == 'N');
}

Language languageOf(const LocaleVariables& locale) {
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
