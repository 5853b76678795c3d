#include "cli/console_host.h"

#include <cstdio>

#include "core/os/process.h"

namespace zam {

ConsoleHost::ConsoleHost(bool progressBar) : progressBar_(progressBar) {}

void ConsoleHost::setProgressValue(double value) {
  value_ = value;
  if (!progressBar_) return;
  int percent = maximum_ > 0 ? static_cast<int>(100.0 * value_ / maximum_) : 0;
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  if (percent == drawn_) return;
  if (value_ <= 0 && drawn_ < 0) return;  // nothing to show yet, or the run has ended
  constexpr int kWidth = 40;
  char bar[kWidth + 1];
  int filled = percent * kWidth / 100;
  for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
  bar[kWidth] = 0;
  std::fprintf(stderr, "\r[%s] %3d%%", bar, percent);
  std::fflush(stderr);
  drawn_ = percent;
}

void ConsoleHost::pumpEvents() {
  os::notePoll();
  if (os::cancelRequested() && frame_) frame_->cancel();
}

void ConsoleHost::clearBar() {
  if (drawn_ < 0) return;
  std::fputs("\r\033[K", stderr);
  drawn_ = -1;
}

namespace {

// A box's lines on `out`, each after `prefix`.
void printLines(FILE* out, const char* prefix, const std::string& text) {
  size_t from = 0;
  for (;;) {
    const size_t end = text.find('\r', from);
    const std::string line = text.substr(from, end == std::string::npos ? end : end - from);
    std::fprintf(out, "%s%s\n", prefix, line.c_str());
    if (end == std::string::npos) break;
    from = end + 1;
  }
  std::fflush(out);
}

}  // namespace

void printError(const std::string& text) { printLines(stderr, "zam: ", text); }

void ConsoleHost::message(const std::string& text, Icon icon, const std::string&) {
  clearBar();
  if (icon == Icon::Error)
    printError(text);
  else
    printLines(stdout, "", text);
}

std::string ConsoleHost::settingName(Setting setting) {
  // The options that the run's hints name.
  switch (setting) {
    case Setting::AllRecords:
      return "-a";
    case Setting::Base:
      return "-b";
    default:
      return {};
  }
}

}  // namespace zam
