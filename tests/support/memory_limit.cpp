#include "support/memory_limit.h"

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

#include <cstdlib>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define ZAM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZAM_ASAN 1
#endif
#endif

#if defined(ZAM_ASAN)
#define ZAM_STRING(x) #x
#define ZAM_MEGABYTES(x) ZAM_STRING(x)
// AddressSanitizer's options for this process, read before main(): its resident memory is
// watched and the process ends once it passes the limit. ASAN_OPTIONS adds to them.
extern "C" const char* __asan_default_options() { return "hard_rss_limit_mb=4096"; }
#endif

namespace zam::test {

void limitMemory() {
#if defined(ZAM_ASAN)
  static_assert(kTestMemoryLimit == uint64_t{4096} << 20, "the limit of __asan_default_options");
  // The programs this one starts read their options from the environment only.
  const char* given = std::getenv("ASAN_OPTIONS");
  std::string options = given && *given ? std::string(given) + ":" : std::string();
  ::setenv("ASAN_OPTIONS", (options + "hard_rss_limit_mb=4096").c_str(), 1);
#elif !defined(_WIN32)
  struct rlimit limit;
  if (::getrlimit(RLIMIT_DATA, &limit) != 0) return;
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > kTestMemoryLimit)
    limit.rlim_cur = kTestMemoryLimit;
  ::setrlimit(RLIMIT_DATA, &limit);
#endif
}

}  // namespace zam::test
