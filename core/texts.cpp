#include "core/texts.h"

namespace zam::text {
namespace {
Language chosen = Language::Japanese;
}  // namespace

void setLanguage(Language language) {
  chosen = language;
  for (std::size_t i = 0; i < kTextCount; ++i)
    detail::current[i] = language == Language::English ? kCatalog[i].english : kCatalog[i].japanese;
}

Language language() { return chosen; }

}  // namespace zam::text
