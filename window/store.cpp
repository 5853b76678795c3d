#include "window/store.h"

#include <cstdint>

namespace zam::window {
namespace {

bool isSpace(uint32_t c) {
  return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

constexpr uint32_t kNoCodePoint = 0xFFFFFFFF;

// The code point of the UTF-8 sequence of `length` bytes at p; kNoCodePoint when it is not one.
uint32_t codePoint(const unsigned char* p, size_t length) {
  if (length == 1) return p[0];
  uint32_t c = p[0] & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return kNoCodePoint;
    c = c << 6 | (p[i] & 0x3F);
  }
  return c;
}

size_t sequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::string trimmed(const std::string& text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t begin = 0, end = text.size();
  while (begin < end) {
    size_t n = sequenceLength(s[begin]);
    if (begin + n > end || !isSpace(codePoint(s + begin, n))) break;
    begin += n;
  }
  while (end > begin) {
    // The start of the last sequence: back over its continuation bytes.
    size_t start = end - 1;
    while (start > begin && end - start < 4 && (s[start] & 0xC0) == 0x80) --start;
    if (sequenceLength(s[start]) != end - start || !isSpace(codePoint(s + start, end - start)))
      break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string storedText(Store& store, const std::string& key) {
  return trimmed(store.read(key).value_or(""));
}

}  // namespace zam::window
