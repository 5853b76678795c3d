#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace zam::test {

// A byte sum as the summary shows it: ten upper-case hexadecimal digits, the carries of 2^24
// first.
inline std::string sumText(uint64_t sum) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04llX%06llX", static_cast<unsigned long long>(sum >> 24),
                static_cast<unsigned long long>(sum & 0xFFFFFF));
  return buf;
}

}  // namespace zam::test
