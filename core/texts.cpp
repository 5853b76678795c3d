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

std::string recordErrorText(const std::string& name, int32_t record, const char* what,
                            const char* secondLine) {
  return name + " " + kRecordNo + std::to_string(record) + what + "\r" + secondLine;
}

}  // namespace zam::text
