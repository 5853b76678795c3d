/*
 * Switches the core's texts and the window's own to one language in a single call.
 */
#include "window/texts.h"

namespace zam::window::text {

void setLanguage(Language language) {
  // The core's texts are switched separately from the window's catalog; without this call the two
  // could differ in language.
  zam::text::setLanguage(language);
  zam::text::chooseForms(kCatalog, detail::current, kTextCount, language);
}

}  // namespace zam::window::text
