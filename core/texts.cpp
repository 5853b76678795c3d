/*
 * Switches language by repointing one array, detail::current, which the text names refer into, so
 * every name changes at once.
 */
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

std::string recordErrorText(const std::string& name, int32_t record, const char* what,
                            const char* secondLine) {
  // In English, name a.hex, record 12 and kChecksumError give "a.hex record 12: checksum error.";
  // in Japanese kRecord is empty.
  return name + " " + kRecord + std::to_string(record) + what + "\r" + secondLine;
}

}  // namespace zam::text
