#include "core/texts.h"

namespace zam::text {
namespace {
Language chosen = Language::Japanese;
}  // namespace

void chooseForms(const Entry* catalog, const char** current, std::size_t count, Language language) {
  for (std::size_t i = 0; i < count; ++i)
    current[i] = language == Language::English ? catalog[i].english : catalog[i].japanese;
}

void setLanguage(Language language) {
  chosen = language;
  chooseForms(kCatalog, detail::current, kTextCount, language);
}

Language language() { return chosen; }

}  // namespace zam::text
