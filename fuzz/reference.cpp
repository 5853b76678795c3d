#include "fuzz/reference.h"

#include <algorithm>
#include <cstring>

namespace zam::fuzz {
namespace {

int nibble(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Plain byte-at-a-time reading of digit pairs; a pair cut off by the end is no pair.
struct Text {
  const uint8_t* p;
  const uint8_t* e;
  bool pair(unsigned& v) {
    if (e - p < 2) {
      p = e;
      return false;
    }
    int hi = nibble(p[0]), lo = nibble(p[1]);
    p += 2;
    if (hi < 0 || lo < 0) return false;
    v = static_cast<unsigned>(hi * 16 + lo);
    return true;
  }
  // The next mark: 0 found (consumed), 1 nothing left at all, 2 only other bytes left.
  int mark(uint8_t m) {
    if (p == e) return 1;
    const void* at = std::memchr(p, m, static_cast<size_t>(e - p));
    if (!at) return 2;
    p = static_cast<const uint8_t*>(at) + 1;
    return 0;
  }
};

Expected failAt(Expected x, Outcome o) {
  x.outcome = o;
  return x;
}

}  // namespace

Expected referenceHex(const uint8_t* data, size_t size) {
  Expected x;
  Text t{data, data + size};
  uint32_t segOffset = 0;
  for (;;) {
    int m = t.mark(':');
    if (m == 1) return failAt(x, Outcome::EndMissingM1);
    if (m == 2) return failAt(x, Outcome::EndMissingM2);
    ++x.line;
    unsigned count, hi, lo, type;
    if (!t.pair(count) || !t.pair(hi) || !t.pair(lo) || !t.pair(type))
      return failAt(x, Outcome::Checksum);
    unsigned sum = count + hi + lo + type, check;
    if (type == 0x00) {
      uint64_t bytes = 0;
      for (unsigned k = 0; k < count; ++k) {
        unsigned b;
        if (!t.pair(b)) return failAt(x, Outcome::Checksum);
        sum += b;
        bytes += b;
      }
      if (!t.pair(check) || (sum + check) % 256 != 0) return failAt(x, Outcome::Checksum);
      x.sum += bytes;
      uint32_t start = hi * 256 + lo + segOffset;
      if (count > 0 && start + count > 0x10000) x.carries += 2;
    } else if (type == 0x02 || type == 0x04) {
      unsigned v1, v2;
      if (!t.pair(v1) || !t.pair(v2) || !t.pair(check) || (sum + v1 + v2 + check) % 256 != 0)
        return failAt(x, Outcome::Checksum);
      unsigned value = v1 * 256 + v2;
      if (type == 0x02)
        segOffset = value % 4096 * 16;
      else
        x.maxLinearBank = std::max(x.maxLinearBank, static_cast<int>(value / 16));
    } else if (type == 0x01) {
      if (!t.pair(check) || (sum + check) % 256 != 0) return failAt(x, Outcome::Checksum);
      return x;
    } else {
      return failAt(x, Outcome::BadRecord);
    }
  }
}

Expected referenceMot(const uint8_t* data, size_t size) {
  Expected x;
  Text t{data, data + size};
  unsigned top = 0;
  for (;;) {
    int m = t.mark('S');
    if (m == 1) return failAt(x, Outcome::EndMissingM1);
    if (m == 2) return failAt(x, Outcome::EndMissingM2);
    ++x.line;
    if (t.p == t.e) return failAt(x, Outcome::Checksum);
    uint8_t type = *t.p++;
    if (type != '0' && !(type >= '1' && type <= '3') && !(type >= '7' && type <= '9'))
      return failAt(x, Outcome::BadRecord);
    unsigned count, check, b;
    if (!t.pair(count)) return failAt(x, Outcome::Checksum);
    unsigned sum = count;
    if (type >= '1' && type <= '3') {
      unsigned width = type - '0' + 1u;
      if (count < width + 1) return failAt(x, Outcome::BadRecord);
      unsigned n = count - width - 1;
      uint32_t address = 0;
      for (unsigned k = 0; k < width; ++k) {
        if (!t.pair(b)) return failAt(x, Outcome::Checksum);
        if (type == '3' && k == 0 && b != 0) return failAt(x, Outcome::S3TooHigh);
        address = address << 8 | b;
        sum += b;
      }
      if (n > 0 && address + n - 1 >= (1u << 24)) return failAt(x, Outcome::Past16M);
      top = std::max(top, address >> 16);
      if (n > 0) top = std::max(top, (address + n - 1) >> 16);
      uint64_t bytes = 0;
      for (unsigned k = 0; k < n; ++k) {
        if (!t.pair(b)) return failAt(x, Outcome::Checksum);
        sum += b;
        bytes += b;
      }
      if (!t.pair(check) || (sum + check) % 256 != 0xFF) return failAt(x, Outcome::Checksum);
      x.sum += bytes;
    } else if (type == '0') {
      unsigned n = 2 + (count > 3 ? count - 3 : 0);  // the address and the text
      for (unsigned k = 0; k < n; ++k) {
        if (!t.pair(b)) return failAt(x, Outcome::Checksum);
        sum += b;
      }
      if (!t.pair(check) || (sum + check) % 256 != 0xFF) return failAt(x, Outcome::Checksum);
    } else if (type >= '7' && type <= '9') {
      for (unsigned k = 0; k < 11u - (type - '0'); ++k) {
        if (!t.pair(b)) return failAt(x, Outcome::Checksum);
        sum += b;
      }
      if (!t.pair(check) || (sum + check) % 256 != 0xFF) return failAt(x, Outcome::Checksum);
      unsigned banks = top == 0   ? 1
                       : top == 1 ? 2
                       : top <= 3 ? 4
                       : top <= 7 ? 8
                                  : (top / 16 + 1) * 16;
      x.length = uint64_t{banks} * 65536;
      return x;
    }
  }
}

SourceFormat referenceDetect(const uint8_t* data, size_t size) {
  auto inRange = [](uint8_t c) { return c >= 0x30 && c <= 0x46; };
  bool hex = false, mot = false;
  {
    Text t{data, data + size};
    while (t.p < t.e && !inRange(*t.p)) ++t.p;
    if (t.p < t.e && *t.p == ':') {
      ++t.p;
      unsigned count, v, sum = 0;
      bool ok = t.pair(count);
      sum = count;
      for (unsigned k = 0; ok && k < count + 3; ++k) {
        ok = t.pair(v);
        sum += v;
      }
      hex = ok && t.pair(v) && (sum + v) % 256 == 0;
    }
  }
  {
    Text t{data, data + size};
    while (t.p < t.e && *t.p != 'S' && !inRange(*t.p)) ++t.p;
    if (t.e - t.p >= 2 && *t.p == 'S') {
      uint8_t type = t.p[1];
      t.p += 2;
      int width = 0;
      if (type == '0' || type == '1' || type == '9') width = 2;
      if (type == '2' || type == '8') width = 3;
      if (type == '3' || type == '7') width = 4;
      unsigned count, v, sum = 0;
      if (width > 0 && t.pair(count)) {
        sum = count;
        // The count - 1 bytes that the count covers, but at least the address bytes that come
        // before the count-dependent part (all of the address but one byte).
        int rest = std::max(static_cast<int>(count) - 1, width - 1);
        bool ok = true;
        for (int k = 0; ok && k < rest; ++k) {
          ok = t.pair(v);
          sum += v;
        }
        mot = ok && t.pair(v) && (sum + v) % 256 == 0xFF;
      }
    }
  }
  return mot ? SourceFormat::MotorolaS : hex ? SourceFormat::IntelHex : SourceFormat::Binary;
}

bool isRomSize(uint64_t n) {
  return n == 65536 || n == 131072 || n == 262144 || n == 524288 || (n > 0 && n % 1048576 == 0);
}

uint64_t romSizeOf(uint64_t n) {
  for (uint64_t rom : {65536, 131072, 262144, 524288})
    if (n <= rom) return rom;
  const uint64_t mib = 1048576;
  return (n + mib - 1) / mib * mib;
}

}  // namespace zam::fuzz
