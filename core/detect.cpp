#include "core/detect.h"

#include "core/source_digits.h"

namespace zam {
namespace {

bool inDigitRange(int c) { return c >= 0x30 && c <= 0x46; }

// Reads n fields into the running sum; false as soon as one is not two hex digits.
bool addFields(SourceSlot& src, int n, unsigned& sum) {
  for (int i = 0; i < n; ++i) {
    uint8_t b;
    if (!bGet(src, b)) return false;
    sum += b;
  }
  return true;
}

}  // namespace

bool intelHexTest(SourceSlot& src) {
  int c;
  do {
    c = src.get();
  } while (c >= 0 && !inDigitRange(c));
  if (c != ':') return false;
  uint8_t count;
  if (!bGet(src, count)) return false;
  unsigned sum = count;
  if (!addFields(src, count + 3, sum)) return false;
  uint8_t check;
  if (!bGet(src, check)) return false;
  return check == ((256 - (sum & 0xFF)) & 0xFF);
}

bool motorolaTest(SourceSlot& src) {
  int c;
  do {
    c = src.get();
  } while (c >= 0 && c != 'S' && !inDigitRange(c));
  if (c != 'S') return false;
  int type = src.get();
  int first;  // address bytes read before the count-dependent part
  switch (type) {
    case '0':
    case '1':
    case '9':
      first = 1;
      break;
    case '2':
    case '8':
      first = 2;
      break;
    case '3':
    case '7':
      first = 3;
      break;
    default:
      // No record length is defined for any other type, so its first record cannot be checked
      // and the source is not taken for Motorola S.
      return false;
  }
  uint8_t count;
  if (!bGet(src, count)) return false;
  unsigned sum = count;
  if (!addFields(src, first, sum)) return false;
  int rest = count - (first + 1);
  if (rest >= 1 && !addFields(src, rest, sum)) return false;
  uint8_t check;
  if (!bGet(src, check)) return false;
  return check == 255 - (sum & 0xFF);
}

Detection detectFormat(const std::filesystem::path& path) {
  Detection d;
  SourceSlot src;
  if (!src.open(path)) return d;
  bool hex = intelHexTest(src);
  if (src.error()) return d;
  if (!src.open(path)) return d;
  bool mot = motorolaTest(src);
  if (src.error()) return d;
  d.readable = true;
  d.format = mot ? SourceFormat::MotorolaS : hex ? SourceFormat::IntelHex : SourceFormat::Binary;
  return d;
}

}  // namespace zam
