/*
 * Asks the system for the host name, clears the vector registers' upper halves and changes the
 * current folder, with a variant per platform where the calls differ. Failures come back as empty
 * values, not exceptions from the system calls.
 */
#include "core/os/machine.h"

#include <system_error>

#include "core/os/file_system.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <limits.h>
#include <unistd.h>
#endif
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#define ZAM_X86_VECTOR_STATE 1
#endif

namespace zam::os {
namespace fs = std::filesystem;

std::string hostName() {
#ifdef _WIN32
  wchar_t name[256];
  DWORD length = 256;
  if (!GetComputerNameExW(ComputerNameDnsHostname, name, &length)) return "";
  return utf8(fs::path(std::wstring(name, length)));
#else
  char name[HOST_NAME_MAX + 1] = {};
  // The last byte stays zero, so a name cut to fit still ends in a null.
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
#endif
}

#ifdef ZAM_X86_VECTOR_STATE
namespace {
// Compiled for AVX and called only where the processor has it.
__attribute__((target("avx"))) void zeroUpperHalves() { _mm256_zeroupper(); }
}  // namespace

void clearWideVectorState() {
  // Asked once, at the first call; later calls only test the flag.
  static const bool avx = __builtin_cpu_supports("avx");
  if (avx) zeroUpperHalves();
}
#else
void clearWideVectorState() {}
#endif

fs::path enterFolder(const fs::path& folder) {
  std::error_code ec;
  fs::path absolute = fs::absolute(folder.empty() ? fs::path(".") : folder, ec);
  if (ec) return {};
  // Works on the text alone: "a/link/.." becomes "a", even where link leads elsewhere.
  absolute = absolute.lexically_normal();
  // "a/b/" and "a/b/." are the folder a/b; a root keeps its separator.
  if (!absolute.has_filename() && absolute.has_relative_path()) absolute = absolute.parent_path();
  fs::current_path(absolute, ec);
  if (ec) return {};
  return absolute;
}

}  // namespace zam::os
