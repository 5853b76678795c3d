#pragma once

// The machine and the process's place on it, as the window meets them.
#include <filesystem>
#include <string>

namespace zam::os {

// This machine's host name (UTF-8), as file URLs that name this machine carry it; "" when the
// system gives none.
std::string hostName();

// Makes `folder` (relative to the current folder, or absolute) the process's current folder and
// gives it as an absolute path without "." and ".." parts; empty when it cannot be made current
// (it is missing, or no folder).
std::filesystem::path enterFolder(const std::filesystem::path& folder);

// Clears the upper halves of the processor's wide vector registers (x86 with AVX; elsewhere it
// does nothing). A toolkit's drawing can leave them in use, and then every SSE instruction of a
// run's code after it pays for the mix of the two: the Intel HEX reader's decoding took half as
// long again after the window's progress bar had been painted. The window calls this whenever
// its drawing and its events hand the thread back to a run.
void clearWideVectorState();

}  // namespace zam::os
