#include "cli/console_host.h"

#include <algorithm>
#include <cstdio>

#include "core/os/process.h"

namespace zam {

namespace {

// The bar's room in a line of `columns`: "\r[", the bar, "] 100%", and the last column left free
// so that the cursor never moves to a next line; 40 where the terminal does not say.
constexpr int kWidestBar = 40;
constexpr int kAroundBar = 7;  // "[", "] " and "100%"

}  // namespace

ConsoleHost::ConsoleHost(bool progressBar) : progressBar_(progressBar) {
  if (!progressBar_) return;
  os::watchTerminalSize();
  columns_ = os::terminalColumns();
}

void ConsoleHost::setProgressValue(double value) {
  value_ = value;
  if (!progressBar_) return;
  redrawAfterResize();
  int percent = maximum_ > 0 ? static_cast<int>(100.0 * value_ / maximum_) : 0;
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  if (percent == drawn_) return;
  if (value_ <= 0 && drawn_ < 0) return;  // nothing to show yet, or the run has ended
  drawBar(percent);
}

void ConsoleHost::drawBar(int percent) {
  int width = kWidestBar;
  if (columns_ > 0) width = std::min(kWidestBar, columns_ - 1 - kAroundBar);
  if (width >= 1) {
    char bar[kWidestBar + 1];
    const int filled = percent * width / 100;
    for (int i = 0; i < width; ++i) bar[i] = i < filled ? '#' : '.';
    bar[width] = 0;
    std::fprintf(stderr, "\r[%s] %3d%%", bar, percent);
  } else if (columns_ > 4) {
    std::fprintf(stderr, "\r%3d%%", percent);  // no room for a bar: the percentage alone
  }
  std::fflush(stderr);
  drawn_ = percent;
}

void ConsoleHost::pumpEvents() {
  os::notePoll();
  deliverCancel();
  if (progressBar_) redrawAfterResize();
}

void ConsoleHost::deliverCancel() {
  if (os::cancelRequested() && frame_) frame_->cancel();
}

// After a resize the bar is drawn again in the new width, over a clean line.
void ConsoleHost::redrawAfterResize() {
  if (!os::takeTerminalResize()) return;
  columns_ = os::terminalColumns();
  if (drawn_ < 0) return;
  std::fputs("\r\033[K", stderr);
  drawBar(drawn_);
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

namespace {

// A box's lines on `out`, each after `prefix`.
void printLines(std::FILE* out, const char* prefix, const std::string& text) {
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

void printLines(std::FILE* out, const std::string& text) { printLines(out, "", text); }

void printError(const std::string& text) { printLines(stderr, "zam: ", text); }

void ConsoleHost::message(const std::string& text, Icon icon, const std::string&) {
  clearBar();
  if (icon == Icon::Error)
    printError(text);
  else
    printLines(infoOut_, text);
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
