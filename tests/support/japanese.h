#pragma once

#include <cstdint>
#include <string_view>

namespace zam::test {

// True when the UTF-8 text holds a Japanese character: kana, kanji, the CJK punctuation
// ("、。「」"), the full-width and half-width forms ("．", "，", "ﾊﾞ") or the circled numbers that
// Japanese texts use ("②"). Also true for a text that is not valid UTF-8, which no English form
// may be either.
inline bool hasJapanese(std::string_view utf8) {
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<uint8_t>(utf8[i]);
    uint32_t cp;
    size_t n;
    if (b < 0x80) {
      cp = b, n = 1;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F, n = 2;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F, n = 3;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07, n = 4;
    } else {
      return true;
    }
    if (i + n > utf8.size()) return true;
    for (size_t k = 1; k < n; ++k) {
      const auto c = static_cast<uint8_t>(utf8[i + k]);
      if ((c & 0xC0) != 0x80) return true;
      cp = cp << 6 | (c & 0x3F);
    }
    i += n;
    if ((cp >= 0x2460 && cp <= 0x24FF) || (cp >= 0x3000 && cp <= 0x30FF) ||
        (cp >= 0x31F0 && cp <= 0x31FF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
        (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
        (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x2FFFF))
      return true;
  }
  return false;
}

}  // namespace zam::test
