#pragma once

// Linux only: the system as one whose file systems have no unnamed files.
namespace zam::test {

// Makes the open() and openat() calls that ask for O_TMPFILE fail with EOPNOTSUPP, as a file
// system without unnamed files does (the run then names its temporary files), for this process
// and what it runs from then on, through a seccomp filter. False where the filter cannot be set.
bool refuseUnnamedFiles();

}  // namespace zam::test
