#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "core/run_frame.h"
#include "core/run_host.h"
#include "core/standard_input.h"

namespace zam {

// The console's RunHost: information boxes go to standard output (unless it takes the image) and
// error boxes to standard error, a line of text per line of the box; "-" names the standard
// streams; the event pump passes a Ctrl+C on to the run as its Cancel command, at every pump
// until the run ends (so that a run's start, which clears the request, does not lose it), and
// the progress bar is drawn on standard error when it is a terminal.
class ConsoleHost : public RunHost {
 public:
  explicit ConsoleHost(bool progressBar);

  // The frame whose Cancel command a Ctrl+C presses.
  void attach(RunFrame& frame) { frame_ = &frame; }
  // The source "-" is this copy of standard input.
  void readFrom(const StandardInput& input) { input_ = &input; }
  // Standard output takes the image: the information boxes (the summary, the cancel) go to
  // standard error too, so that standard output holds the image alone.
  void keepStandardOutputForTheImage() { infoOut_ = stderr; }

  double progressMaximum() override { return maximum_; }
  void setProgressMaximum(double maximum) override { maximum_ = maximum; }
  void setProgressValue(double value) override;
  void pumpEvents() override;
  void deliverCancel() override;
  void message(const std::string& text, Icon icon, const std::string& title) override;
  bool standardStreams() override { return true; }
  std::unique_ptr<os::File> standardInput(uint64_t& length) override;
  void setCancelEnabled(bool) override {}
  void setConvertEnabled(bool) override {}

 private:
  void clearBar();

  bool progressBar_;
  RunFrame* frame_ = nullptr;
  const StandardInput* input_ = nullptr;
  std::FILE* infoOut_ = stdout;
  double maximum_ = 1;
  double value_ = 0;
  int drawn_ = -1;  // percent last drawn, -1 when no bar is on the screen
};

// The text of a box as lines on `out`: its lines, separated by "\r", each ended by "\n".
void printLines(std::FILE* out, const std::string& text);

}  // namespace zam
