// The test processes run with their memory limited, the programs they start too: a reader that
// runs away fails its test at once.
#include "support/memory_limit.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <new>
#include <string>

namespace zam {
namespace {

TEST(TestProcesses, RunWithTheirMemoryLimited) {
#if defined(_WIN32)
  GTEST_SKIP() << "the Windows build's tests run under wine, which is started with the limit";
#else
  const char* asan = std::getenv("ASAN_OPTIONS");
  if (asan && std::string(asan).find("hard_rss_limit_mb=4096") != std::string::npos)
    GTEST_SKIP() << "AddressSanitizer watches the memory: " << asan;
  struct rlimit limit;
  ASSERT_EQ(::getrlimit(RLIMIT_DATA, &limit), 0);
  EXPECT_LE(limit.rlim_cur, test::kTestMemoryLimit);
  // More than the limit in one piece is refused at once, also in a child process.
  char* big = new (std::nothrow) char[test::kTestMemoryLimit + (uint64_t{1} << 30)];
  EXPECT_EQ(big, nullptr);
  delete[] big;
  pid_t pid = ::fork();
  if (pid == 0) {
    char* again = new (std::nothrow) char[test::kTestMemoryLimit + (uint64_t{1} << 30)];
    ::_exit(again == nullptr ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
#endif
}

}  // namespace
}  // namespace zam
