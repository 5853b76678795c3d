/*
 * Shows a run on the console: a progress bar on standard error and the text of its boxes. The
 * methods share drawn_: setProgressValue redraws only when the whole percent differs from it, and
 * clearBar erases the line and resets it to -1. A message clears the bar first, so that its text
 * starts on an empty line.
 */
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
  // Integer division rounds down: 37 percent fills 37 * 40 / 100 = 14 cells, and only 100 percent
  // fills all 40.
  int filled = percent * kWidth / 100;
  for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
  bar[kWidth] = 0;
  std::fprintf(stderr, "\r[%s] %3d%%", bar, percent);
  std::fflush(stderr);
  drawn_ = percent;
}

void ConsoleHost::pumpEvents() {
  os::notePoll();
  deliverCancel();
}

void ConsoleHost::deliverCancel() {
  if (os::cancelRequested() && frame_) frame_->cancel();
}

std::unique_ptr<os::File> ConsoleHost::standardInput(uint64_t& length) {
  length = input_ ? input_->length() : 0;
  return input_ ? input_->reader() : nullptr;
}

void ConsoleHost::clearBar() {
  if (drawn_ < 0) return;
  std::fputs("\r\033[K", stderr);
  drawn_ = -1;
}

void printLines(std::FILE* out, const std::string& text) {
  std::string line;
  for (char c : text) {
    if (c == '\r') {
      std::fprintf(out, "%s\n", line.c_str());
      line.clear();
    } else {
      line += c;
    }
  }
  std::fprintf(out, "%s\n", line.c_str());
  std::fflush(out);
}

void ConsoleHost::message(const std::string& text, Icon icon, const std::string&) {
  clearBar();
  printLines(icon == Icon::Error ? stderr : infoOut_, text);
}

}  // namespace zam
