/*
 * Installs a seccomp filter that inspects the flags of open and openat and refuses those asking
 * for an unnamed file, letting other calls through. A filter cannot be removed once set, and it
 * covers the calling thread and what that thread starts later.
 */
#include "support/unnamed_files.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace zam::test {

bool refuseUnnamedFiles() {
#if defined(__x86_64__)
  constexpr uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
  return false;
#endif
  // O_TMPFILE includes the O_DIRECTORY bit; without it, the bit left over is one that plain
  // directory opens do not set.
  constexpr uint32_t kFlag = O_TMPFILE & ~O_DIRECTORY;
#ifdef __NR_open
  constexpr uint32_t kOpen = __NR_open;
#else
  // Some architectures have only openat; this number matches no system call.
  constexpr uint32_t kOpen = 0xFFFFFFFF;
#endif
  // Jump counts are relative to the next instruction, so adding or removing one means recounting
  // them. A foreign architecture skips 9, to the final allow, because its call numbers differ.
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 0, 9),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 2),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),  // openat's flags
      BPF_STMT(BPF_JMP | BPF_JA, 2),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kOpen, 0, 4),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])),  // open's flags
      BPF_STMT(BPF_ALU | BPF_AND | BPF_K, kFlag),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kFlag, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog prog = {static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
  // The kernel accepts a filter from an unprivileged process only after no_new_privs is set, so
  // the order matters.
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) == 0;
}

}  // namespace zam::test
